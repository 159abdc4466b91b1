#include "main/BatchOutput.h"

#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr long ProcSuperMagic = 0x9fa0;
// Links followed before the target counts as a loop, as the system counts them.
constexpr int MaxLinks = 40;
// Room for the temporary name's dot and suffix within a name's 255 bytes.
constexpr qsizetype MaxTempBase = 200;

QByteArray DirOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

QByteArray NameOf(const QByteArray& path) {
  return path.mid(path.lastIndexOf('/') + 1);
}

bool OnProcFs(const QByteArray& dir) {
  struct statfs fs {};
  return ::statfs(dir.constData(), &fs) == 0 && static_cast<long>(fs.f_type) == ProcSuperMagic;
}

[[noreturn]] void CannotStart(const QString& target, int code) {
  throw Exception(Format(Str::PrintCannotStart(), {PathWithReason(target, code)}));
}

[[noreturn]] void CannotFinish(const QString& target, int code) {
  throw Exception(Format(Str::PrintCannotFinish(), {PathWithReason(target, code)}));
}

// A termination signal (Ctrl-C, kill, a closed terminal) removes the work file
// before the program ends, as the destructor would have. The handler may only use
// what is ready beforehand: the path waits in a fixed buffer.
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
char SignalWorkPath[4096];
struct sigaction FormerActions[std::size(CleanupSignals)];
bool Guarded = false;

extern "C" void RemoveWorkFileAndEnd(int signal) {
  ::unlink(SignalWorkPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void GuardWorkFile(const QByteArray& path) {
  if (Guarded || path.size() >= static_cast<qsizetype>(sizeof SignalWorkPath)) return;
  std::memcpy(SignalWorkPath, path.constData(), static_cast<std::size_t>(path.size()) + 1);
  for (std::size_t i = 0; i < std::size(CleanupSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = RemoveWorkFileAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(CleanupSignals[i], &action, &FormerActions[i]);
    // A signal that the caller ignores (nohup) stays ignored.
    if (FormerActions[i].sa_handler == SIG_IGN) ::sigaction(CleanupSignals[i], &FormerActions[i], nullptr);
  }
  Guarded = true;
}

void UnguardWorkFile() {
  if (!Guarded) return;
  for (std::size_t i = 0; i < std::size(CleanupSignals); ++i)
    ::sigaction(CleanupSignals[i], &FormerActions[i], nullptr);
  Guarded = false;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

} // namespace

std::optional<TFileIdentity> FileIdentity(const QString& path) {
  struct stat st {};
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return std::nullopt;
  return TFileIdentity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
}

bool IsCompletePdf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  const qint64 tailSize = std::min<qint64>(size, 1024);
  if (!file.seek(size - tailSize)) return false;
  const QByteArray tail = file.read(tailSize).trimmed();
  const QByteArray eof = QByteArrayLiteral("%%EOF");
  const QByteArray startxref = QByteArrayLiteral("startxref");
  if (!tail.endsWith(eof)) return false;
  const qsizetype at = tail.lastIndexOf(startxref);
  if (at < 0) return false;
  const qsizetype numberAt = at + startxref.size();
  bool ok = false;
  const qint64 offset = tail.mid(numberAt, tail.size() - eof.size() - numberAt).trimmed().toLongLong(&ok);
  if (!ok || offset < 0 || offset >= size || !file.seek(offset)) return false;
  // A cross-reference table, or a cross-reference stream's object.
  const QByteArray head = file.read(32);
  return head.startsWith("xref") ||
         (!head.isEmpty() && head.at(0) >= '0' && head.at(0) <= '9' && head.contains(" obj"));
}

TBatchOutput::TBatchOutput(QString target) : FTarget(std::move(target)) {
  QByteArray path = EncodeFileName(FTarget);
  bool stream = false;
  bool exists = false;
  struct stat st {};
  for (int links = 0;; ++links) {
    if (::lstat(path.constData(), &st) != 0) {
      if (errno != ENOENT) CannotStart(FTarget, errno);
      break; // a new file, or a link to one
    }
    if (!S_ISLNK(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) CannotStart(FTarget, EISDIR);
      exists = true;
      stream = !S_ISREG(st.st_mode);
      // The rename would replace a file that the user may not write to.
      if (!stream && ::access(path.constData(), W_OK) != 0) CannotStart(FTarget, errno);
      break;
    }
    // A link in /proc (/dev/stdout leads to /proc/self/fd/1) stands for an open
    // file, whatever its text says; only opening it reaches that file.
    if (OnProcFs(DirOf(path))) {
      stream = true;
      break;
    }
    if (links >= MaxLinks) CannotStart(FTarget, ELOOP);
    QByteArray next(static_cast<qsizetype>(std::max<off_t>(st.st_size, 255)) + 1, '\0');
    const ssize_t n = ::readlink(path.constData(), next.data(), static_cast<std::size_t>(next.size()));
    if (n < 0) CannotStart(FTarget, errno);
    next.truncate(n);
    path = next.startsWith('/') ? next : DirOf(path) + '/' + next;
  }

  QByteArray pattern;
  if (stream) {
    FStream = std::make_unique<TOutputFile>(FTarget);
    if (!FStream->OpenExisting()) CannotStart(FTarget, FStream->ErrorCode());
    pattern = EncodeFileName(QDir::tempPath()) + "/Tessaline-XXXXXX";
  } else {
    FFinal = path;
    // Hidden, so that a listing of the target's folder never takes it for an input.
    pattern = DirOf(path) + "/." + NameOf(path).left(MaxTempBase) + ".XXXXXX";
  }
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) CannotStart(FTarget, errno);
  // The new file gets the old one's permissions, or those a newly created file gets.
  const mode_t mode = exists && !stream ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  const bool modeSet = ::fchmod(fd, mode) == 0;
  const int modeError = errno;
  ::close(fd);
  if (!modeSet) {
    ::unlink(pattern.constData());
    CannotStart(FTarget, modeError);
  }
  FWorkBytes = pattern;
  FWork = DecodeFileName(pattern);
  GuardWorkFile(pattern);
}

TBatchOutput::~TBatchOutput() {
  UnguardWorkFile();
  if (!FWorkBytes.isEmpty() && !(FCommitted && !FStream)) ::unlink(FWorkBytes.constData());
}

void TBatchOutput::Commit() {
  if (!IsCompletePdf(FWork))
    throw Exception(
        Format(Str::PrintCannotFinish(), {Format(Str::PathWithReason(), {FTarget, Str::PdfIncomplete()})}));
  if (FStream) {
    if (!FStream->CopyFrom(FWork) || !FStream->Finish()) CannotFinish(FTarget, FStream->ErrorCode());
    FCommitted = true;
    return;
  }
  if (::rename(FWorkBytes.constData(), FFinal.constData()) != 0) CannotFinish(FTarget, errno);
  FCommitted = true;
  UnguardWorkFile();
  // The rename itself on storage; a file system without directory sync has it already.
  const int dir = ::open(DirOf(FFinal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
