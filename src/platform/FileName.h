#pragma once
// File names as the system keeps them are bytes, most often UTF-8 but not always
// (a name written by another system may hold Latin-1 or Shift_JIS bytes). A path
// travels through the program as a QString that maps those bytes losslessly: valid
// UTF-8 is decoded as usual and every byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC80..U+DCFF (U+DC00 plus the byte), which no decoded text
// can hold. Every path that goes back to the system goes through EncodeFileName,
// never through Qt's own path classes, which would replace such bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// The name or path of bytes as the program keeps it.
QString DecodeFileName(QByteArrayView bytes);
// The bytes of a name or path from DecodeFileName, exactly as they were.
QByteArray EncodeFileName(const QString& name);
// Whether name holds a byte that is not valid UTF-8 (an escaped byte).
bool HasEscapedBytes(const QString& name);
// The name as people read it: every escaped byte shown as \xNN (two lower-case hex
// digits); everything else as it is. Also prints readably in a page header.
QString DisplayFileName(const QString& name);

// ---- The system's view of a path, without Qt's lossy path classes ----

// Opens path for reading when it is a regular file: the descriptor, with its
// status in st; -1 with the reason in error otherwise (errno's code; EISDIR for a
// directory, EINVAL for any other file that is not a regular one). The open does
// not block, so a FIFO in a file's place cannot hold the program up; flags adds
// O_NOFOLLOW or O_NOCTTY where they are wanted.
int OpenRegularFile(const QString& path, struct stat& st, int& error, int flags = 0);
// How many descriptors OpenRegularFile has handed out in this process: what the
// tests count to see how often a job opens its files.
std::uint64_t RegularFileOpens();

// A file as it was found, to tell it from what lies under its name later.
struct TFileStamp {
  bool Known = false;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const struct stat& st);

// True when path names a directory (links followed).
bool DirectoryExists(const QString& path);
// The current directory; empty when it cannot be found.
QString CurrentDirectory();
// path made absolute against the current directory, with "." and ".." and repeated
// delimiters resolved in the text (links are not looked at).
QString AbsolutePath(const QString& path);
