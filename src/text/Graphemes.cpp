/*
 * Finds grapheme cluster boundaries in two ways: TGraphemes walks a whole text with an ICU
 * character iterator, held from construction to destruction, while ClusterPair judges two adjacent
 * UTF-16 units from a table of their break classes alone. A pair that the table cannot settle
 * gives Ask, and needs the iterator.
 */
#include "text/Graphemes.h"

#include "text/BreakIterators.h"

#include <memory>
#include <cstdint>

#include <unicode/uchar.h>

TGraphemes::TGraphemes(QStringView text)
    : FIterator(TakeBreakIterator(UBRK_CHARACTER, text)), FSize(text.size()) {}

TGraphemes::~TGraphemes() {
  GiveBreakIterator(UBRK_CHARACTER, FIterator);
}

TTextOffset TGraphemes::Next(TTextOffset pos) {
  if (pos >= FSize) return FSize;
  // Without an iterator every unit is a cluster of its own, as in plain text.
  if (!FIterator) return pos + 1;
  const int32_t b = ubrk_following(FIterator, static_cast<int32_t>(pos));
  // A result that would not move forward becomes the text's end, so a loop stepping by Next always
  // terminates.
  return b == UBRK_DONE || b <= pos || b > FSize ? FSize : b;
}

bool TGraphemes::At(TTextOffset pos) {
  // Without an iterator every position is a boundary, in keeping with Next's steps of one unit.
  if (pos <= 0 || pos >= FSize || !FIterator) return true;
  return ubrk_isBoundary(FIterator, static_cast<int32_t>(pos)) != 0;
}

namespace {

enum TPairKind : std::uint8_t { pkOther, pkControl, pkCr, pkLf, pkL, pkV, pkT, pkLv, pkLvt, pkAsk };

TPairKind PairKind(char16_t unit) {
  // Built once, on the first call; 0x10000 entries cover every char16_t, so the lookup needs no
  // range check.
  static const auto kinds = [] {
    auto table = std::make_unique<std::uint8_t[]>(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c) {
      TPairKind kind = pkAsk;
      // A surrogate is half a character and has no class of its own to go by, so it stays pkAsk.
      if (c < 0xD800 || c > 0xDFFF) {
        switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
          kind = pkOther;
          break;
        case U_GCB_CONTROL:
          kind = pkControl;
          break;
        case U_GCB_CR:
          kind = pkCr;
          break;
        case U_GCB_LF:
          kind = pkLf;
          break;
        case U_GCB_L:
          kind = pkL;
          break;
        case U_GCB_V:
          kind = pkV;
          break;
        case U_GCB_T:
          kind = pkT;
          break;
        case U_GCB_LV:
          kind = pkLv;
          break;
        case U_GCB_LVT:
          kind = pkLvt;
          break;
        default:
          break;
        }
      }
      table[c] = kind;
    }
    return table;
  }();
  return static_cast<TPairKind>(kinds[unit]);
}

} // namespace

TClusterPair ClusterPair(char16_t before, char16_t after) {
  const TPairKind a = PairKind(before);
  const TPairKind b = PairKind(after);
  if (a == pkAsk || b == pkAsk) return TClusterPair::Ask;
  if (a == pkCr && b == pkLf) return TClusterPair::Joined;
  bool joined = false;
  // Hangul: U+1100 (L) before U+1161 (V) is joined, but U+AC01 (LVT) before U+1161 is a boundary,
  // since only a T may follow.
  switch (a) {
  case pkL:
    joined = b == pkL || b == pkV || b == pkLv || b == pkLvt;
    break;
  case pkLv:
  case pkV:
    joined = b == pkV || b == pkT;
    break;
  case pkLvt:
  case pkT:
    joined = b == pkT;
    break;
  default:
    break;
  }
  return joined ? TClusterPair::Joined : TClusterPair::Boundary;
}
