#include "conv/UnicodeText.h"

#include "platform/Codepage.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

// The mark of a wide character that CP932 lacks; the conversion kit prints the same
// for what it cannot convert.
constexpr char WideMark[] = "\x81\xAC"; // 〓
constexpr char NarrowMark = '?';

constexpr std::uint16_t NoForm = 0xFFFF;

// CP932 form of every BMP character: a byte below 0x100, a lead/trail pair above,
// NoForm when there is none. Made once from the program's own encoder, so that a
// character shared by several codes gets the code it gets everywhere else.
struct TCp932Map {
  std::array<std::uint16_t, 0x10000> Form{};

  TCp932Map() {
    QString all(0x10000, Qt::Uninitialized);
    for (int c = 0; c < 0x10000; ++c)
      all[c] = QChar(static_cast<char16_t>(c));
    const std::string bytes = QStringToCp932(all);
    std::size_t i = 0;
    for (int c = 0; c < 0x10000; ++c) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (IsDBCSLeadByte(b)) {
        Form[c] = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(bytes[i + 1]));
        i += 2;
      } else {
        // The encoder writes "?" for what it cannot encode.
        Form[c] = (b == '?' && c != '?') ? NoForm : b;
        i += 1;
      }
    }
    // Text that came from EUC-JP or ISO-2022-JP through the JIS mapping carries these
    // for the characters that CP932 keeps at the same places.
    const std::pair<char16_t, std::uint16_t> jisForms[] = {
        {0x301C, 0x8160}, // wave dash
        {0x2016, 0x8161}, // double vertical line
        {0x2212, 0x817C}, // minus sign
        {0x2014, 0x815C}, // em dash
    };
    for (const auto& [c, form] : jisForms)
      if (Form[c] == NoForm) Form[c] = form;
  }
};

const TCp932Map& Map() {
  static const TCp932Map map;
  return map;
}

// Ranges of East Asian Width W and F (Unicode 14), with the unassigned code points
// of the ideograph planes counted as wide.
constexpr std::pair<char32_t, char32_t> WideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4C6},   {0xA960, 0xA97C},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6B},   {0xFF01, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAF6},
    {0x20000, 0x3FFFD}};

// Writes the CP932 form of c, or its mark, at dst and returns the bytes written:
// never more than c took in UTF-8 or UTF-16, so a buffer of the input's size holds
// the whole line.
int PutChar(char* dst, const TCp932Map& map, char32_t c, std::int64_t* replaced) {
  const std::uint16_t form = c < 0x10000 ? map.Form[c] : NoForm;
  if (form == NoForm) {
    if (replaced) ++*replaced;
    if (!IsWideChar(c)) {
      *dst = NarrowMark;
      return 1;
    }
    dst[0] = WideMark[0];
    dst[1] = WideMark[1];
    return 2;
  }
  if (form > 0xFF) {
    dst[0] = static_cast<char>(form >> 8);
    dst[1] = static_cast<char>(form & 0xFF);
    return 2;
  }
  *dst = static_cast<char>(form);
  return 1;
}

int PutBad(char* dst, std::int64_t* replaced) {
  if (replaced) ++*replaced;
  *dst = NarrowMark;
  return 1;
}

// The sequence that starts at s[i]: its length and code point, or 0 when it is not
// valid UTF-8 (overlong forms, surrogates and code points above U+10FFFF included).
int DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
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
char32_t Combine(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

TByteOrderMark DetectByteOrderMark(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF") return {teUtf8, 3};
  if (head.substr(0, 2) == "\xFF\xFE") return {teUtf16LE, 2};
  if (head.substr(0, 2) == "\xFE\xFF") return {teUtf16BE, 2};
  return {};
}

bool HasCp932Form(char32_t c) {
  return c < 0x10000 && Map().Form[c] != NoForm;
}

bool IsWideChar(char32_t c) {
  if (c < WideRanges[0].first) return false;
  const auto it = std::upper_bound(std::begin(WideRanges), std::end(WideRanges), c,
                                   [](char32_t v, const auto& range) { return v < range.first; });
  return it != std::begin(WideRanges) && c <= std::prev(it)->second;
}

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
    FTailMarks = Marks();
  }
  ++FInvalid;
}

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
          ++p;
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

void TUtf8Checker::Finish() {
  if (FPending > 0 && !FStopped) Abandon();
}

bool IsUtf8Decided(const TUtf8Checker& checker) {
  return checker.WindowValid() > 0 && checker.WindowInvalid() <= Utf8FaultAllowance(checker.WindowValid());
}

bool Utf8StopsAfterWindow(const TUtf8Checker& checker) {
  return checker.FirstInvalidAfterWindow() >= 0 && checker.Invalid() > Utf8FaultAllowance(checker.Valid());
}

std::string Utf8ToCp932(std::string_view line, std::int64_t* replaced) {
  const TCp932Map& map = Map();
  std::string out(line.size(), '\0');
  char* const dst = out.data();
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      dst[n++] = static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t c = 0;
    const int len = DecodeUtf8(line, i, c);
    if (len == 0) {
      // Each stray byte shows as one mark.
      n += static_cast<std::size_t>(PutBad(dst + n, replaced));
      ++i;
    } else {
      n += static_cast<std::size_t>(PutChar(dst + n, map, c, replaced));
      i += static_cast<std::size_t>(len);
    }
  }
  out.resize(n);
  return out;
}

std::string Utf16ToCp932(std::string_view line, bool bigEndian, std::int64_t* replaced) {
  const TCp932Map& map = Map();
  std::string out(line.size(), '\0');
  char* const dst = out.data();
  std::size_t n = 0;
  const std::size_t units = line.size() / 2;
  auto unit = [&](std::size_t k) {
    const auto a = static_cast<unsigned char>(line[2 * k]), b = static_cast<unsigned char>(line[2 * k + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit(k);
    int written;
    if (IsHighSurrogate(u) && k + 1 < units && IsLowSurrogate(unit(k + 1))) {
      written = PutChar(dst + n, map, Combine(u, unit(k + 1)), replaced);
      ++k;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      written = PutBad(dst + n, replaced);
    } else {
      written = PutChar(dst + n, map, u, replaced);
    }
    n += static_cast<std::size_t>(written);
  }
  if (line.size() % 2 != 0) n += static_cast<std::size_t>(PutBad(dst + n, replaced));
  out.resize(n);
  return out;
}

void TUtf16Counter::Unit(char16_t u) {
  if (FHigh != 0) {
    const char16_t high = FHigh;
    FHigh = 0;
    if (IsLowSurrogate(u)) {
      if (!HasCp932Form(Combine(high, u))) ++FMissing;
      return;
    }
    ++FMissing;
  }
  if (IsHighSurrogate(u))
    FHigh = u;
  else if (IsLowSurrogate(u) || !HasCp932Form(u))
    ++FMissing;
}

void TUtf16Counter::Break() {
  if (FHigh != 0) ++FMissing;
  FHigh = 0;
}
