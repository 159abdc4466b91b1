#include "platform/Codepage.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// One table for every single byte and every lead/trail pair, built once from the
// system's CP932 decoder. Decoding then costs one lookup per character and keeps
// exact byte positions, whatever the text holds.
struct TCp932Table {
  std::array<char16_t, 256> Single{};
  // Index: (lead slot) * 256 + trail, lead slots in the order of the lead bytes.
  std::array<char16_t, 60 * 256> Double{};
  QHash<char16_t, std::uint16_t> Reverse;

  static int LeadSlot(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

  TCp932Table() {
    // One decoder for the pairs, made anew only after a pair it could not decode
    // (its error stays set): opening one per pair took a tenth of a batch run.
    QStringDecoder dec("windows-31j", QStringDecoder::Flag::Stateless);
    const bool useQt = dec.isValid();
    auto decode = [&](const char* bytes, int n) -> char16_t {
      QString s;
      if (useQt) {
        s = dec.decode(QByteArrayView(bytes, n));
        if (dec.hasError()) {
          dec = QStringDecoder("windows-31j", QStringDecoder::Flag::Stateless);
          return kReplacement;
        }
      }
      if (s.size() != 1) return kReplacement;
      return s.at(0).unicode();
    };
    for (int b = 0; b < 256; ++b) {
      if (b < 0x80) {
        Single[b] = static_cast<char16_t>(b);
      } else if (b >= 0xA1 && b <= 0xDF) {
        Single[b] = static_cast<char16_t>(0xFF61 + (b - 0xA1));
      } else {
        Single[b] = kReplacement; // 0x80, 0xA0, 0xFD..0xFF and lone lead bytes
      }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        char16_t c = kReplacement;
        if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
          const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
          c = decode(bytes, 2);
        }
        Double[LeadSlot(static_cast<unsigned char>(lead)) * 256 + trail] = c;
      }
    }
    // Encoding picks the code Windows picks where several share one character: the
    // lowest, except that the NEC-selected IBM extensions (lead 0xED, 0xEE) yield to
    // the IBM extensions (0xFA..0xFC).
    for (int pass = 0; pass < 2; ++pass) {
      for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
        if ((lead == 0xED || lead == 0xEE) != (pass == 1)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
          const char16_t c = Double[LeadSlot(static_cast<unsigned char>(lead)) * 256 + trail];
          if (c != kReplacement && !Reverse.contains(c))
            Reverse.insert(c, static_cast<std::uint16_t>(lead << 8 | trail));
        }
      }
    }
    for (int b = 0; b < 256; ++b)
      if (Single[b] != kReplacement) Reverse.insert(Single[b], static_cast<std::uint16_t>(b));
  }
};

const TCp932Table& Table() {
  static const TCp932Table table;
  return table;
}

} // namespace

QString Cp932ToQString(const char* s, std::size_t n) {
  const TCp932Table& t = Table();
  QString out(static_cast<qsizetype>(n), Qt::Uninitialized);
  char16_t* dst = reinterpret_cast<char16_t*>(out.data());
  qsizetype len = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  for (std::size_t i = 0; i < n;) {
    // Runs of ASCII, most of any text, widen eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080u) break;
      for (int k = 0; k < 8; ++k)
        dst[len + k] = p[i + k];
      len += 8;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char b = p[i];
    // A lead byte takes the byte after it unless that byte can never be a trail byte
    // (a tab, a digit, a control byte): such a byte is text of its own, and a tab
    // after a stray lead byte still moves to its stop.
    if (IsDBCSLeadByte(b) && i + 1 < n && p[i + 1] >= 0x40) {
      dst[len++] = t.Double[TCp932Table::LeadSlot(b) * 256 + p[i + 1]];
      i += 2;
    } else {
      dst[len++] = t.Single[b];
      i += 1;
    }
  }
  out.truncate(len);
  return out;
}

std::string QStringToCp932(const QString& s) {
  const TCp932Table& t = Table();
  std::string out;
  out.reserve(static_cast<std::size_t>(s.size()) * 2);
  for (QChar ch : s) {
    auto it = t.Reverse.constFind(ch.unicode());
    if (it == t.Reverse.cend()) {
      out.push_back('?');
    } else if (it.value() > 0xFF) {
      out.push_back(static_cast<char>(it.value() >> 8));
      out.push_back(static_cast<char>(it.value() & 0xFF));
    } else {
      out.push_back(static_cast<char>(it.value()));
    }
  }
  return out;
}

// ---- Characters of Unicode text ----

namespace {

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

// The CP932 form and the layout's flags of every BMP character, made once from the
// program's own encoder, so that a character shared by several codes gets the code
// it gets everywhere else.
struct TCharTable {
  std::array<std::uint16_t, 0x10000> Form{};
  std::array<std::uint8_t, 0x10000> Flags{};

  TCharTable() {
    const TCp932Table& t = Table();
    Form.fill(NoCp932Form);
    for (auto it = t.Reverse.cbegin(); it != t.Reverse.cend(); ++it)
      Form[it.key()] = it.value();
    // Text that came from EUC-JP or ISO-2022-JP through the JIS mapping carries these
    // for the characters that CP932 keeps at the same places.
    const std::pair<char16_t, std::uint16_t> jisForms[] = {
        {0x301C, 0x8160}, // wave dash
        {0x2016, 0x8161}, // double vertical line
        {0x2212, 0x817C}, // minus sign
        {0x2014, 0x815C}, // em dash
    };
    for (const auto& [c, form] : jisForms)
      if (Form[c] == NoCp932Form) Form[c] = form;
    for (char32_t c = 0; c < 0x10000; ++c)
      Flags[c] = Compute(c, Form[c]);
  }

  static std::uint8_t Compute(char32_t c, std::uint16_t form) {
    const QChar::Category cat = QChar::category(c);
    const bool letter = cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase ||
                        cat == QChar::Letter_Titlecase || cat == QChar::Letter_Modifier ||
                        cat == QChar::Letter_Other;
    const bool mark =
        cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
    const bool greekOrCyrillic = (c >= 0x0370 && c <= 0x052F) || (c >= 0x1F00 && c <= 0x1FFF);
    std::uint8_t flags = 0;
    if ((letter || mark) && greekOrCyrillic) flags |= cfGreekCyrillic;
    if (form != NoCp932Form) {
      flags |= cfCp932 | (form > 0xFF ? (cfDoubleByte | 2) : 1);
      return flags;
    }
    if (IsWideChar(c)) return flags | cfDoubleByte | 2;
    if (letter || mark || cat == QChar::Number_DecimalDigit) flags |= cfWordLetter;
    const bool zeroWidth = cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing ||
                           cat == QChar::Other_Format || (c >= 0x1160 && c <= 0x11FF);
    return flags | (zeroWidth ? 0 : 1);
  }
};

const TCharTable& Chars() {
  static const TCharTable table;
  return table;
}

} // namespace

std::uint16_t Cp932Form(char32_t c) {
  return c < 0x10000 ? Chars().Form[c] : NoCp932Form;
}

bool HasCp932Form(char32_t c) {
  return Cp932Form(c) != NoCp932Form;
}

bool IsWideChar(char32_t c) {
  if (c < WideRanges[0].first) return false;
  const auto it = std::upper_bound(std::begin(WideRanges), std::end(WideRanges), c,
                                   [](char32_t v, const auto& range) { return v < range.first; });
  return it != std::begin(WideRanges) && c <= std::prev(it)->second;
}

std::uint8_t CharFlags(char32_t c) {
  if (c < 0x10000) return Chars().Flags[c];
  // Beyond the BMP: ideographs and emoji are wide, the rest by their category.
  static thread_local char32_t lastCode = 0;
  static thread_local std::uint8_t lastFlags = 0;
  if (c != lastCode || lastCode == 0) {
    lastFlags = TCharTable::Compute(c, NoCp932Form);
    lastCode = c;
  }
  return lastFlags;
}
