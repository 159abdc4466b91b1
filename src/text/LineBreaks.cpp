#include "text/LineBreaks.h"

#include "text/BreakIterators.h"

#include <cstdint>

TLineBreaks::TLineBreaks(QStringView text)
    : FIterator(TakeBreakIterator(UBRK_LINE, text)), FSize(text.size()) {}

TLineBreaks::~TLineBreaks() {
  GiveBreakIterator(UBRK_LINE, FIterator);
}

TTextOffset TLineBreaks::AtOrBefore(TTextOffset pos) {
  if (pos >= FSize) return FSize;
  if (FIterator && pos > 0 && ubrk_isBoundary(FIterator, static_cast<int32_t>(pos))) return pos;
  return Before(pos);
}

TTextOffset TLineBreaks::Before(TTextOffset pos) {
  if (!FIterator || pos <= 0) return 0;
  if (pos > FSize) return FSize;
  const int32_t b = ubrk_preceding(FIterator, static_cast<int32_t>(pos));
  return b == UBRK_DONE || b < 0 ? 0 : b;
}

TTextOffset TLineBreaks::After(TTextOffset pos) {
  if (!FIterator || pos >= FSize) return FSize;
  const int32_t b = ubrk_following(FIterator, static_cast<int32_t>(pos));
  return b == UBRK_DONE || b <= pos || b > FSize ? FSize : b;
}
