#pragma once
// UTF-8 and UTF-16 input. A file announces UTF-16 or UTF-8 with a byte order mark,
// or shows itself UTF-8 by holding valid multibyte sequences; its lines are then
// decoded straight to the Unicode text that the rest of the program prints. A byte
// that is not part of valid text prints as U+FFFD, so nothing disappears without a
// trace.

#include "platform/Codepage.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum TTextEncoding : std::uint8_t {
  teLegacy = 0, // Shift_JIS, or whatever the current converter makes of it
  teUtf8 = 1,
  teUtf16LE = 2,
  teUtf16BE = 3,
  teUtf32LE = 4,
  teUtf32BE = 5,
  teCharset = 6, // a legacy encoding of another country, decoded by its charset converter
};

// The encoding that a file's first bytes announce with a byte order mark, and the
// mark's length; teLegacy and 0 when they announce none.
struct TByteOrderMark {
  TTextEncoding Encoding = teLegacy;
  int Length = 0;
};
TByteOrderMark DetectByteOrderMark(std::string_view head);

// How a file without a byte order mark is found to be UTF-8. Within the window of
// bytes that starts at its first byte above 0x7F, it must hold valid multibyte
// characters and at most one invalid byte per 1,000 of them (one in all when it has
// at least Utf8MinValidForFault of them): a file saved as UTF-8 with a stray byte
// or two stays UTF-8, while Shift_JIS and EUC-JP text, in which most double-byte
// characters break UTF-8, never comes near. Before that first byte the file is
// ASCII, the same in every code.
constexpr std::int64_t Utf8DecisionWindow = 64 * 1024;
constexpr std::int64_t Utf8ValidPerFault = 1000;
constexpr std::int64_t Utf8MinValidForFault = 16;
// The invalid bytes that so many valid multibyte characters tolerate.
std::int64_t Utf8FaultAllowance(std::int64_t valid);

// Follows a file's bytes front to back, as a scan reads them, and counts what the
// line decoder will make of them: valid multibyte characters, the characters
// among them that CP932 lacks, and invalid bytes (each of which prints as one mark),
// in the decision window and in the whole file. Once it is plain that the file is
// not UTF-8 it looks at nothing more, and its counts stop there.
class TUtf8Checker {
public:
  explicit TUtf8Checker(std::int64_t window = Utf8DecisionWindow) : FWindow(window) {}

  // The bytes that follow those fed so far; offset is the file offset of data[0].
  void Feed(const char* data, std::size_t n, std::int64_t offset);
  // The end of the file: a sequence cut short there is one invalid byte, which
  // CutAtEnd tells apart from the others.
  void Finish();

  bool Failed() const { return FFirstInvalid >= 0; }
  // -1 when there is none.
  std::int64_t FirstNonAscii() const { return FFirstNonAscii; }
  std::int64_t FirstInvalid() const { return FFirstInvalid; }
  // Valid multibyte characters and invalid bytes, in the whole file and in the window.
  std::int64_t Valid() const { return FValid; }
  std::int64_t Invalid() const { return FInvalid; }
  std::int64_t WindowValid() const { return FWindowValid; }
  std::int64_t WindowInvalid() const { return FWindowInvalid; }
  // Characters without a CP932 form among the valid ones.
  std::int64_t Missing() const { return FMissing; }
  // What prints as marks: the invalid bytes.
  std::int64_t Marks() const { return FInvalid; }
  // The first invalid byte beyond the window (-1 when there is none), and the marks
  // counted before it.
  std::int64_t FirstInvalidAfterWindow() const { return FTailFault; }
  std::int64_t MarksBeforeFirstInvalidAfterWindow() const { return FTailMarks; }
  // The file's last character was cut short after at least two of its bytes: 1
  // within the window, 2 after it, 0 not.
  int CutAtEnd() const { return FCutAtEnd; }

private:
  std::int64_t WindowEnd() const { return FFirstNonAscii + FWindow; }
  void Good(std::int64_t at, char32_t c);
  void Bad(std::int64_t at);
  // The sequence in progress breaks off: its first byte and the continuation bytes
  // taken so far are each invalid on their own.
  void Abandon();
  // The sequence in progress is cut short by the end of its line: one invalid byte.
  void AbandonAsOne();

  std::int64_t FWindow;
  std::int64_t FFirstNonAscii = -1;
  std::int64_t FFirstInvalid = -1;
  std::int64_t FValid = 0, FInvalid = 0;
  std::int64_t FWindowValid = 0, FWindowInvalid = 0;
  std::int64_t FMissing = 0;
  std::int64_t FTailFault = -1, FTailMarks = 0;
  bool FStopped = false;
  int FCutAtEnd = 0;
  // The sequence in progress: its offset, code point so far, continuation bytes
  // taken and still due.
  std::int64_t FSeqStart = 0;
  char32_t FCode = 0;
  int FTaken = 0;
  int FPending = 0;
  // The range the next continuation byte must lie in (tighter after E0, ED, F0, F4).
  unsigned char FLow = 0x80, FHigh = 0xBF;
};

// Whether a file without a byte order mark whose bytes the checker saw is UTF-8.
bool IsUtf8Decided(const TUtf8Checker& checker);
// Whether a file found to be UTF-8 changes its code after the window: beyond it,
// invalid bytes come in numbers that its valid characters do not tolerate (text of
// another code appended). Its lines from the first fault after the window on then
// go the legacy way.
bool Utf8StopsAfterWindow(const TUtf8Checker& checker);

// The code unit of UTF-16 or UTF-32 text at p, in the text's byte order.
inline char16_t Utf16Unit(const unsigned char* p, bool bigEndian) {
  return static_cast<char16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}
inline char32_t Utf32Unit(const unsigned char* p, bool bigEndian) {
  return bigEndian ? (char32_t(p[0]) << 24 | char32_t(p[1]) << 16 | char32_t(p[2]) << 8 | p[3])
                   : (char32_t(p[3]) << 24 | char32_t(p[2]) << 16 | char32_t(p[1]) << 8 | p[0]);
}
// Whether a UTF-32 unit is a character: not a surrogate, not beyond U+10FFFF.
inline bool IsScalarValue(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The line's text. Every byte that does not belong to a valid sequence (an unpaired
// surrogate, a lone last byte of UTF-16) becomes U+FFFD; replaced (when given) grows
// by the number of them.
QString Utf8ToUnicode(std::string_view line, std::int64_t* replaced = nullptr);
QString Utf16ToUnicode(std::string_view line, bool bigEndian, std::int64_t* replaced = nullptr);
// A unit beyond U+10FFFF, a surrogate or a lone last byte becomes U+FFFD.
QString Utf32ToUnicode(std::string_view line, bool bigEndian, std::int64_t* replaced = nullptr);
// A zero character prints as a mark, as an invalid byte does, and never cuts its
// line short; marks (when given) grows by the number of them.
void MarkNulChars(QString& text, std::int64_t* marks = nullptr);

// Counts the code units of UTF-16 text that come out as marks (unpaired surrogates),
// across reads: a surrogate pair may be split between two of them.
class TUtf16Counter {
public:
  // One code unit.
  void Unit(char16_t u);
  // The end of the text, or a line end: a high surrogate still waiting is a mark.
  void Break();
  // A lone byte at the end of the file.
  void OddByte() { ++FMissing; }
  std::int64_t Missing() const { return FMissing; }

private:
  char16_t FHigh = 0;
  std::int64_t FMissing = 0;
};
