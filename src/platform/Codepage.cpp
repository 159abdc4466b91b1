#include "platform/Codepage.h"

#include <QHash>
#include <QStringDecoder>

#include <array>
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
    QStringDecoder probe("windows-31j");
    const bool useQt = probe.isValid();
    auto decode = [&](const char* bytes, int n) -> char16_t {
      QString s;
      if (useQt) {
        QStringDecoder dec("windows-31j", QStringDecoder::Flag::Stateless);
        s = dec.decode(QByteArrayView(bytes, n));
        if (dec.hasError()) return kReplacement;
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
    const unsigned char b = p[i];
    // A lead byte always takes the byte after it, as measuring does, so that a
    // character is never split between what is measured and what is drawn.
    if (IsDBCSLeadByte(b) && i + 1 < n) {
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
