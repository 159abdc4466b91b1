#pragma once
// What a file's bytes are before any encoding is decided: compressed text, which is
// read through its decompressor, a binary file, which is not text at all, or UTF-16
// and UTF-32 text that announces itself by the pattern of its zero bytes rather
// than by a byte order mark.

#include "platform/FileName.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

// The compressed formats read as the text they hold, told by their magic bytes.
enum TCompression : std::uint8_t {
  czNone = 0,
  czGzip,
  czBzip2,
  czXz,
  czZstd,
  czLzip,
};
// The bytes a file must begin with to be told apart: the longest magic.
constexpr std::size_t CompressionMagicLength = 6;
TCompression DetectCompression(std::string_view head);
// "gzip", "bzip2", ...; empty for czNone.
QString CompressionName(TCompression compression);

// Decompresses a file front to back through a bounded buffer. The bytes it gives
// are the text inside; a corrupt or truncated stream gives what decompressed before
// the fault and then reports it.
class TDecompressor {
public:
  // fd is read from its current position and stays open; it must outlive this.
  TDecompressor(int fd, TCompression compression);
  ~TDecompressor();
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;

  // Up to n bytes of the text; 0 at its end or after a fault.
  std::int64_t Read(char* buffer, std::int64_t n);
  // Why the stream ended early (the library's words); empty when it did not.
  const QString& Fault() const { return FFault; }

private:
  struct TImpl;
  TImpl* FImpl;
  QString FFault;
};

// How much of a file decides whether it is binary and which encoding it is in.
constexpr std::int64_t InputHeadSize = 64 * 1024;

// A file is binary when its head holds at least BinaryNulCount zero bytes that are
// not the high halves of UTF-16 or UTF-32 text, or when more than one byte in
// BinaryControlShare is a control character that text does not hold (anything below
// 0x20 but tab, line feed, vertical tab, form feed, carriage return, backspace and
// escape; and 0x7F). A stray zero byte or two in a text file does not make it
// binary: each prints as a mark.
constexpr int BinaryNulCount = 4;
constexpr int BinaryControlShare = 20;
bool LooksBinary(std::string_view head);

// UTF-16 or UTF-32 without a byte order mark: the head decodes as such (no unpaired
// surrogate, no code point beyond U+10FFFF, no U+0000) and its zero bytes fall in
// the pattern of the encoding, as they do whenever the text holds Latin letters,
// digits, blanks or line ends.
enum TUnitPattern : std::uint8_t { upNone = 0, upUtf16LE, upUtf16BE, upUtf32LE, upUtf32BE };
TUnitPattern DetectUnitPattern(std::string_view head);

// The first bytes of a file as it is printed: decompressed when it is compressed.
struct TInputHead {
  std::string Bytes;
  TCompression Compression = czNone;
  int Error = 0; // errno when the file could not be opened or read
  QString Fault; // a compressed stream that broke off within the head
  // The file as it was opened, and whether Bytes hold all of it (a file shorter
  // than the head, not compressed): then nothing more need be read of it.
  TFileStamp Stamp;
  bool Whole = false;
};
TInputHead ReadInputHead(const QString& path, std::int64_t size = InputHeadSize);
// The heads of many files, in their order, read on up to threads threads at once:
// small files cost an open, a read and a close each, which wait on the system more
// than on one another.
std::vector<TInputHead> ReadInputHeads(const QStringList& paths, std::int64_t size, int threads);
