#pragma once
// UTF-8 and UTF-16 input. A file announces UTF-16 or UTF-8 with a byte order mark,
// or shows itself UTF-8 by holding valid multibyte sequences; its lines are then
// turned into the CP932 text that the rest of the program prints. A character that
// CP932 lacks becomes a mark of the same width ("〓" when wide, "?" when narrow), so
// the columns stay right and nothing disappears without a trace.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum TTextEncoding : std::uint8_t {
  teLegacy = 0, // Shift_JIS, or whatever the current converter makes of it
  teUtf8 = 1,
  teUtf16LE = 2,
  teUtf16BE = 3,
};

// The encoding that a file's first bytes announce with a byte order mark, and the
// mark's length; teLegacy and 0 when they announce none.
struct TByteOrderMark {
  TTextEncoding Encoding = teLegacy;
  int Length = 0;
};
TByteOrderMark DetectByteOrderMark(std::string_view head);

// Whether CP932 has a form for the code point (the JIS forms of a few characters
// that other Japanese codes map differently count as such).
bool HasCp932Form(char32_t c);
// East Asian Width W or F: the character takes two columns.
bool IsWideChar(char32_t c);

// Follows a file's bytes front to back, as a scan reads them, and tells whether
// they are UTF-8: where the first byte above 0x7F stands, where the first byte that
// breaks UTF-8 stands, and how many characters CP932 lacks before it. After the
// first fault it looks at nothing more.
class TUtf8Checker {
public:
  // The bytes that follow those fed so far; offset is the file offset of data[0].
  void Feed(const char* data, std::size_t n, std::int64_t offset);
  // The end of the file: a sequence cut short there is a fault.
  void Finish();

  bool Failed() const { return FFirstInvalid >= 0; }
  // -1 when there is none.
  std::int64_t FirstNonAscii() const { return FFirstNonAscii; }
  std::int64_t FirstInvalid() const { return FFirstInvalid; }
  // Characters without a CP932 form among the valid ones.
  std::int64_t Missing() const { return FMissing; }

private:
  void Fail(std::int64_t offset) { FFirstInvalid = offset; }

  std::int64_t FFirstNonAscii = -1;
  std::int64_t FFirstInvalid = -1;
  std::int64_t FMissing = 0;
  // The sequence in progress: its offset, code point so far and bytes still due.
  std::int64_t FSeqStart = 0;
  char32_t FCode = 0;
  int FPending = 0;
  // The range the next continuation byte must lie in (tighter after E0, ED, F0, F4).
  unsigned char FLow = 0x80, FHigh = 0xBF;
};

// Whether a file whose bytes the checker saw is read as UTF-8: it holds a byte above
// 0x7F, and the bytes from the first of them on stay valid UTF-8 for at least
// window bytes (or to the end of the file). Before that byte the file is ASCII,
// the same in every code.
constexpr std::int64_t Utf8DecisionWindow = 64 * 1024;
bool IsUtf8Decided(const TUtf8Checker& checker, std::int64_t window = Utf8DecisionWindow);

// The line's text in CP932. A character that CP932 lacks, and every byte that does
// not belong to a valid sequence, becomes a mark; replaced (when given) grows by
// the number of marks.
std::string Utf8ToCp932(std::string_view line, std::int64_t* replaced = nullptr);
std::string Utf16ToCp932(std::string_view line, bool bigEndian, std::int64_t* replaced = nullptr);

// Counts the characters of UTF-16 text that come out as marks, across reads: a
// surrogate pair may be split between two of them.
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
