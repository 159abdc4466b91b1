#include "conv/UnicodeText.h"

#include "platform/Codepage.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

// What a byte that is not text in the file's encoding prints as.
constexpr char16_t ReplacementChar = 0xFFFD;

// The sequence that starts at s[i]: its length and code point, or 0 when it is not
// valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF included).
int DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len;
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only encode values below 0x80, which already have a
  // one-byte form.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
    // After E0 a second byte below A0 would give a value under U+0800, an overlong form; after ED
    // one above 9F would give a surrogate, U+D800 or higher.
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - i < static_cast<std::size_t>(len)) return 0;
  for (int k = 1; k < len; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if (t < low || t > high) return 0;
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    low = 0x80;
    high = 0xBF;
    c = c << 6 | (t & 0x3F);
  }
  return len;
}

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

TByteOrderMark DetectByteOrderMark(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF") return {teUtf8, 3};
  // UTF-32's little-endian mark begins like UTF-16's.
  if (head.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return {teUtf32LE, 4};
  if (head.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return {teUtf32BE, 4};
  if (head.substr(0, 2) == "\xFF\xFE") return {teUtf16LE, 2};
  if (head.substr(0, 2) == "\xFE\xFF") return {teUtf16BE, 2};
  return {};
}

namespace {

bool IsLineBreakByte(unsigned char b) {
  return b == 0x0A || b == 0x0D || b == 0x0C;
}

// How many of the n bytes at p begin a valid sequence that they do not complete
// (1 to 3); 0 when p[0] begins none or the bytes go wrong before they run out.
int CutPrefixLength(const unsigned char* p, std::size_t n) {
  if (n == 0) return 0;
  const unsigned char b = p[0];
  int need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  int k = 1;
  while (k <= need && static_cast<std::size_t>(k) < n) {
    if (p[k] < low || p[k] > high) return k;
    low = 0x80;
    high = 0xBF;
    ++k;
  }
  return k <= need ? k : 0;
}

} // namespace

// Integer division with a floor of one: 15 valid characters allow 0 faults, 16 to 1999 allow 1,
// and 2000 allow 2.
std::int64_t Utf8FaultAllowance(std::int64_t valid) {
  const std::int64_t allowed = valid / Utf8ValidPerFault;
  return allowed == 0 && valid >= Utf8MinValidForFault ? 1 : allowed;
}

void TUtf8Checker::Good(std::int64_t at, char32_t c) {
  ++FValid;
  if (at < WindowEnd()) ++FWindowValid;
  if (!HasCp932Form(c)) ++FMissing;
}

void TUtf8Checker::Bad(std::int64_t at) {
  if (FFirstInvalid < 0) FFirstInvalid = at;
  if (at < WindowEnd()) {
    ++FWindowInvalid;
    // More than even a window full of valid characters would tolerate: the file is
    // not UTF-8, and its other bytes need no look.
    if (FWindowInvalid > Utf8FaultAllowance(FWindow / 2)) FStopped = true;
  } else if (FTailFault < 0) {
    FTailFault = at;
    // Taken before FInvalid grows below, so this fault itself is not included.
    FTailMarks = Marks();
  }
  ++FInvalid;
}

// For E3 81 41, FTaken is 1 when 41 arrives, so E3 and 81 become two faults, and 41 is then read
// as ASCII.
void TUtf8Checker::Abandon() {
  for (int k = 0; k <= FTaken && !FStopped; ++k)
    Bad(FSeqStart + k);
  FPending = 0;
  FTaken = 0;
}

void TUtf8Checker::Feed(const char* data, std::size_t n, std::int64_t offset) {
  const auto* const start = reinterpret_cast<const unsigned char*>(data);
  const auto* const end = start + n;
  const auto* p = start;
  while (p < end && !FStopped) {
    if (FPending == 0) {
      // Most text is ASCII: skip it a word at a time.
      while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) break;
        p += 8;
      }
      while (p < end && *p < 0x80)
        ++p;
      if (p == end) break;
      const unsigned char b = *p;
      const std::int64_t at = offset + (p - start);
      if (FFirstNonAscii < 0) FFirstNonAscii = at;
      if (at >= WindowEnd() && !IsUtf8Decided(*this)) {
        FStopped = true; // the window has decided against UTF-8
        break;
      }
      if (end - p >= 4) {
        // The whole sequence is at hand: decode it at once. A byte that starts no
        // valid sequence is one mark, and the bytes after it are looked at afresh,
        // as the line converter does.
        char32_t c = 0;
        const int len = DecodeUtf8({reinterpret_cast<const char*>(p), 4}, 0, c);
        if (len == 0) {
          Bad(at);
          // A character cut short by the end of its line is one mark, as the line
          // decoder prints it.
          const int cut = CutPrefixLength(p, 4);
          p += cut > 0 && cut < 4 && IsLineBreakByte(p[cut]) ? cut : 1;
        } else {
          Good(at, c);
          p += len;
        }
        continue;
      }
      FSeqStart = at;
      FTaken = 0;
      FLow = 0x80;
      FHigh = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) {
        FCode = b & 0x1F;
        FPending = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        FCode = b & 0x0F;
        FPending = 2;
        if (b == 0xE0) FLow = 0xA0;
        if (b == 0xED) FHigh = 0x9F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        FCode = b & 0x07;
        FPending = 3;
        if (b == 0xF0) FLow = 0x90;
        if (b == 0xF4) FHigh = 0x8F;
      } else {
        Bad(at);
      }
      ++p;
    } else {
      const unsigned char b = *p;
      if (b < FLow || b > FHigh) {
        if (IsLineBreakByte(b))
          AbandonAsOne();
        else
          Abandon(); // b itself is looked at afresh
        continue;
      }
      FLow = 0x80;
      FHigh = 0xBF;
      FCode = FCode << 6 | (b & 0x3F);
      ++FTaken;
      ++p;
      if (--FPending == 0) {
        FTaken = 0;
        Good(FSeqStart, FCode);
      }
    }
  }
}

void TUtf8Checker::AbandonAsOne() {
  if (!FStopped) Bad(FSeqStart);
  FPending = 0;
  FTaken = 0;
}

void TUtf8Checker::Finish() {
  if (FPending == 0 || FStopped) return;
  // The last character cut short (by head -c, or a pipe that stopped) after a byte
  // that only UTF-8 puts there: one mark, and no sign that the file is in another
  // code. A lone first byte there may as well be a stray byte of another code.
  if (FTaken > 0) FCutAtEnd = FSeqStart < WindowEnd() ? 1 : 2;
  AbandonAsOne();
}

bool IsUtf8Decided(const TUtf8Checker& checker) {
  const std::int64_t invalid = checker.WindowInvalid() - (checker.CutAtEnd() == 1 ? 1 : 0);
  return checker.WindowValid() > 0 && invalid <= Utf8FaultAllowance(checker.WindowValid());
}

bool Utf8StopsAfterWindow(const TUtf8Checker& checker) {
  const std::int64_t invalid = checker.Invalid() - (checker.CutAtEnd() != 0 ? 1 : 0);
  return checker.FirstInvalidAfterWindow() >= 0 && invalid > Utf8FaultAllowance(checker.Valid());
}

QString Utf8ToUnicode(std::string_view line, std::int64_t* replaced) {
  QString out(static_cast<qsizetype>(line.size()), Qt::Uninitialized);
  char16_t* const dst = reinterpret_cast<char16_t*>(out.data());
  qsizetype n = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      dst[n++] = b;
      ++i;
      continue;
    }
    char32_t c = 0;
    const int len = DecodeUtf8(line, i, c);
    if (len == 0) {
      // Each stray byte shows as one mark; so does a character cut short by the end
      // of its line, whatever number of its bytes are there.
      if (replaced) ++*replaced;
      dst[n++] = ReplacementChar;
      const std::size_t rest = line.size() - i;
      const int cut = CutPrefixLength(reinterpret_cast<const unsigned char*>(line.data() + i), rest);
      i += cut > 0 && static_cast<std::size_t>(cut) == rest ? rest : 1;
    } else if (c >= 0x10000) {
      dst[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      dst[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      i += static_cast<std::size_t>(len);
    } else {
      dst[n++] = static_cast<char16_t>(c);
      i += static_cast<std::size_t>(len);
    }
  }
  out.truncate(n);
  return out;
}

QString Utf16ToUnicode(std::string_view line, bool bigEndian, std::int64_t* replaced) {
  const std::size_t units = line.size() / 2;
  QString out(static_cast<qsizetype>(units + line.size() % 2), Qt::Uninitialized);
  char16_t* const dst = reinterpret_cast<char16_t*>(out.data());
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  auto unit = [&](std::size_t k) { return Utf16Unit(p + 2 * k, bigEndian); };
  qsizetype n = 0;
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit(k);
    if (IsHighSurrogate(u) && k + 1 < units && IsLowSurrogate(unit(k + 1))) {
      dst[n++] = u;
      dst[n++] = unit(++k);
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      if (replaced) ++*replaced;
      dst[n++] = ReplacementChar;
    } else {
      dst[n++] = u;
    }
  }
  if (line.size() % 2 != 0) {
    if (replaced) ++*replaced;
    dst[n++] = ReplacementChar;
  }
  out.truncate(n);
  return out;
}

void TUtf16Counter::Unit(char16_t u) {
  // Zero can mean that nothing is waiting, since no high surrogate is zero. When a second high
  // surrogate follows the first, the first counts as a mark and the second waits in its place.
  if (FHigh != 0) {
    FHigh = 0;
    if (IsLowSurrogate(u)) return;
    ++FMissing;
  }
  if (IsHighSurrogate(u))
    FHigh = u;
  else if (IsLowSurrogate(u))
    ++FMissing;
}

// Lines are decoded separately, so a pair must not be joined across a line end.
void TUtf16Counter::Break() {
  if (FHigh != 0) ++FMissing;
  FHigh = 0;
}

QString Utf32ToUnicode(std::string_view line, bool bigEndian, std::int64_t* replaced) {
  const std::size_t units = line.size() / 4;
  QString out;
  out.reserve(static_cast<qsizetype>(units + 1));
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t c = Utf32Unit(p + 4 * k, bigEndian);
    if (!IsScalarValue(c)) {
      if (replaced) ++*replaced;
      out.append(QChar(ReplacementChar));
    } else if (c >= 0x10000) {
      out.append(QChar(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10))));
      out.append(QChar(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))));
    } else {
      out.append(QChar(static_cast<char16_t>(c)));
    }
  }
  if (line.size() % 4 != 0) {
    if (replaced) ++*replaced;
    out.append(QChar(ReplacementChar));
  }
  return out;
}

void MarkNulChars(QString& text, std::int64_t* marks) {
  if (!text.contains(QChar(0))) return;
  for (QChar& c : text)
    if (c.unicode() == 0) {
      c = QChar(ReplacementChar);
      if (marks) ++*marks;
    }
}
