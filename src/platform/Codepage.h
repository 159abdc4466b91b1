#pragma once
// Code page 932 (Shift_JIS as Windows has it): lead bytes and the lenient decoder
// through which file text becomes QString for measuring and drawing.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// 0x81..0x9F and 0xE0..0xFC begin a two-byte character.
inline bool IsDBCSLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length in bytes of the character that starts at s[pos] (1 or 2); a lead byte at
// the end of the text counts as one byte.
inline std::size_t CharLength(std::string_view s, std::size_t pos) {
  return (IsDBCSLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) ? 2 : 1;
}

// Decodes CP932 bytes. Every invalid or truncated sequence becomes U+FFFD; nothing
// is dropped and nothing reads past n.
QString Cp932ToQString(const char* s, std::size_t n);
inline QString Cp932ToQString(std::string_view s) {
  return Cp932ToQString(s.data(), s.size());
}

// Encodes into CP932; a character that has no CP932 form becomes "?".
std::string QStringToCp932(const QString& s);

// ---- Characters of Unicode text, as the layout counts them ----

// The CP932 form of a character: a byte below 0x100, a lead/trail pair above it,
// NoCp932Form when there is none. The JIS forms of a few characters that other
// Japanese codes map differently (U+301C wave dash and the like) count as theirs.
constexpr std::uint16_t NoCp932Form = 0xFFFF;
std::uint16_t Cp932Form(char32_t c);
// Whether CP932 has a form for the character.
bool HasCp932Form(char32_t c);
// East Asian Width W or F: the character takes two columns.
bool IsWideChar(char32_t c);

// What the layout needs to know of a character, in one lookup. A character with a
// CP932 form counts as its CP932 bytes do (one column per byte; not a word
// character unless it is ASCII); one without counts by East Asian width.
enum TCharFlag : std::uint8_t {
  cfColumns = 3,      // mask: tab columns, 0 (combining, format), 1 or 2
  cfCp932 = 4,        // has a CP932 form
  cfDoubleByte = 8,   // a double-byte character: two CP932 bytes, or wide without a form
  cfWordLetter = 16,  // a letter, digit or mark of an alphabetic script without a CP932 form
  cfGreekCyrillic = 32, // a Greek or Cyrillic letter (which has CP932 forms)
};
std::uint8_t CharFlags(char32_t c);
inline int CharColumns(char32_t c) {
  return CharFlags(c) & cfColumns;
}

inline bool IsHighSurrogateUnit(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogateUnit(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
// The code point at s[i] and its length in UTF-16 units (2 for a surrogate pair,
// 1 otherwise; a lone surrogate is a character of its own).
inline char32_t CodePointAt(const char16_t* s, std::size_t n, std::size_t i, int& len) {
  const char16_t u = s[i];
  if (IsHighSurrogateUnit(u) && i + 1 < n && IsLowSurrogateUnit(s[i + 1])) {
    len = 2;
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  len = 1;
  return u;
}
