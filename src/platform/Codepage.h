#pragma once
// Code page 932 (Shift_JIS as Windows has it): lead bytes and the lenient decoder
// through which file text becomes QString for measuring and drawing.

#include <QString>

#include <cstddef>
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
