#include "text/Graphemes.h"

#include "text/BreakIterators.h"

#include <cstdint>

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
  return b == UBRK_DONE || b <= pos || b > FSize ? FSize : b;
}

bool TGraphemes::At(TTextOffset pos) {
  if (pos <= 0 || pos >= FSize || !FIterator) return true;
  return ubrk_isBoundary(FIterator, static_cast<int32_t>(pos)) != 0;
}
