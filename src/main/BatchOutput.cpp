#include "main/BatchOutput.h"

#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "platform/SignalCleanup.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
  int fd = -1;
  {
    // From its making on a signal that ends the program removes the file too.
    const TSignalsHeld held;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) CannotStart(FTarget, errno);
    FWorkGuard = std::make_unique<TRemoveOnSignal>(pattern);
  }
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
}

TBatchOutput::~TBatchOutput() {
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
  FWorkGuard.reset();
  // The rename itself on storage; a file system without directory sync has it already.
  const int dir = ::open(DirOf(FFinal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
