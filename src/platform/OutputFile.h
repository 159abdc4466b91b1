#pragma once
// A file written with every write checked. Qt's PDF engine ignores what its device
// reports, so the device keeps the first failure itself: a full disk, a file size
// limit or a device that takes nothing is then reported with the system's reason
// instead of leaving a short file behind as if all were well.

#include <QByteArray>
#include <QIODevice>
#include <QString>

class TOutputFile : public QIODevice {
public:
  explicit TOutputFile(QString path);
  // Closes without checks (a file that was not finished is incomplete anyway).
  ~TOutputFile() override;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  const QString& Path() const { return FPath; }

  // Creates or truncates a file. False with the reason in ErrorCode.
  bool Create();
  // Opens what is already there (a device, a FIFO, an inherited descriptor's file)
  // for writing, without creating anything. False with the reason in ErrorCode.
  bool OpenExisting();
  // Writes out what is held in the buffer; false after any failure.
  bool Flush();
  // Writes the whole of another file (into a regular file: in place of what it
  // held); false at the first failure.
  bool CopyFrom(const QString& source);
  // Puts a regular file's data on storage (where a full disk may still show),
  // closes, and tells whether every byte since the opening arrived.
  bool Finish();

  bool Failed() const { return FError != 0; }
  // The errno of the first failure; 0 when none.
  int ErrorCode() const { return FError; }

  bool isSequential() const override { return true; }

protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

private:
  static constexpr qint64 BufferSize = 65536;

  bool OpenFd(int flags);
  void Fail(int code);
  bool WriteOut(const char* data, qint64 size);

  QString FPath;
  int FFd = -1;
  int FError = 0;
  QByteArray FBuffer;
};

// The system's text for an errno value ("No space left on device").
QString SystemErrorText(int code);
// "path (reason)": how a message names a file that failed.
QString PathWithReason(const QString& path, int code);

// Whether the file ends as a whole PDF does: "%%EOF" after a "startxref" whose
// offset points at the cross-reference section.
bool IsCompletePdf(const QString& path);
