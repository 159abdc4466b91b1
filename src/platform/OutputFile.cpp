#include "platform/OutputFile.h"

#include "platform/FileName.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QStringDecoder>

#include <langinfo.h>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TOutputFile::TOutputFile(QString path) : FPath(std::move(path)) {}

TOutputFile::~TOutputFile() {
  if (FFd >= 0) ::close(FFd);
}

// Clearing FError first lets the object be opened again after a failure. QIODevice is set to
// Unbuffered because FBuffer already does the collecting. O_NOCTTY keeps a terminal given as the
// path from becoming the controlling terminal.
bool TOutputFile::OpenFd(int flags) {
  FError = 0;
  FFd = ::open(EncodeFileName(FPath).constData(), flags | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
  if (FFd < 0) {
    FError = errno;
    return false;
  }
  setOpenMode(QIODevice::WriteOnly | QIODevice::Unbuffered);
  return true;
}

bool TOutputFile::Create() {
  return OpenFd(O_CREAT | O_TRUNC);
}

bool TOutputFile::OpenExisting() {
  return OpenFd(0);
}

// Later errors are often only consequences, so the first code stays. A code of 0 becomes EIO,
// since Failed() would otherwise read it as success.
void TOutputFile::Fail(int code) {
  if (FError == 0) FError = code != 0 ? code : EIO;
}

qint64 TOutputFile::readData(char*, qint64) {
  return -1;
}

qint64 TOutputFile::writeData(const char* data, qint64 size) {
  // After a failure nothing more is written: what follows would not make the file whole.
  if (FFd < 0 || Failed()) return -1;
  // The PDF engine writes in many small pieces; they go out in blocks.
  if (FBuffer.size() + size > BufferSize && !Flush()) return -1;
  // Anything held was flushed just above, so writing a large piece directly keeps the byte order.
  // With 65000 bytes held, a piece of 600 would make 65600, over 65536: the held bytes go out and
  // the 600 start a new block.
  if (size >= BufferSize) return WriteOut(data, size) ? size : -1;
  FBuffer.append(data, size);
  return size;
}

bool TOutputFile::Flush() {
  if (FFd < 0 || Failed()) return false;
  const bool ok = WriteOut(FBuffer.constData(), FBuffer.size());
  FBuffer.clear();
  return ok;
}

// ::write may take only part of the data, so the loop goes on from done. A result of 0 counts as a
// full disk; without that the loop could spin forever.
bool TOutputFile::WriteOut(const char* data, qint64 size) {
  qint64 done = 0;
  while (done < size && !Failed()) {
    const ssize_t n = ::write(FFd, data + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      Fail(n < 0 ? errno : ENOSPC);
    else
      done += n;
  }
  return !Failed();
}

bool TOutputFile::CopyFrom(const QString& source) {
  if (FFd < 0 || Failed() || !Flush()) return false;
  const int in = ::open(EncodeFileName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Fail(errno);
    return false;
  }
  // A regular file reached through a link to an inherited descriptor ("> out.pdf"
  // and /dev/stdout) is opened afresh at its start: older content must not trail.
  struct stat st {};
  if (::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(FFd, 0) != 0) Fail(errno);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    // End of input (n is 0) and a failure both leave the loop; the Failed() test after the close
    // tells them apart.
    if (n <= 0 || !WriteOut(buffer, n)) break;
  }
  ::close(in);
  return !Failed();
}

bool TOutputFile::Finish() {
  // With no open descriptor only the recorded state is reported, so a second call does no harm and
  // repeats the first result.
  if (FFd < 0) return !Failed();
  if (!Failed()) Flush();
  struct stat st {};
  // Devices and pipes have nothing to put on storage (and refuse fsync).
  if (!Failed() && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(FFd) != 0) Fail(errno);
  if (::close(FFd) != 0 && errno != EINTR) Fail(errno);
  FFd = -1;
  setOpenMode(QIODevice::NotOpen);
  return !Failed();
}

QString SystemErrorText(int code) {
  const char* text = std::strerror(code);
  // The reason is in the encoding of the locale's characters (EUC-JP under ja_JP.eucJP).
  QStringDecoder decoder(nl_langinfo(CODESET));
  return decoder.isValid() ? decoder.decode(QByteArrayView(text)) : QString::fromLocal8Bit(text);
}

QString PathWithReason(const QString& path, int code) {
  return Format(Str::PathWithReason(), {path, SystemErrorText(code)});
}

// For a tail of "startxref 1234 %%EOF" the text between the two words gives 1234, and the bytes at
// that offset must begin with "xref" or look like "12 0 obj". Only the last 1024 bytes are
// searched, or the whole of a shorter file.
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
