#include "text/LineBreaks.h"

#include "text/BreakIterators.h"

#include <algorithm>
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

namespace {

// How far beyond what a row asks the walked text must go, when it does not reach the
// line's end, for the opportunities asked to be those of the whole line: the rules
// look ahead a few characters, the dictionaries over a word or a phrase.
constexpr std::int64_t LookAhead = 256;

} // namespace

TLineBreakCache::~TLineBreakCache() {
  Release();
}

void TLineBreakCache::Release() {
  GiveBreakIterator(UBRK_LINE, FIterator);
  FIterator = nullptr;
}

bool TLineBreakCache::Covers(std::int64_t at, qsizetype reach) {
  if (!FIterator || at < FStart) return false;
  const std::int64_t end = FStart + FText.size();
  if (end < FLength ? at + reach + LookAhead > end : at + reach > end) return false;
  return at == FStart || ubrk_isBoundary(FIterator, static_cast<int32_t>(at - FStart));
}

bool TLineBreakCache::Prepare(QStringView piece, std::int64_t at, qsizetype reach) {
  if (!Covers(at, reach)) {
    Release();
    FText = piece.toString();
    FStart = at;
    FIterator = TakeBreakIterator(UBRK_LINE, FText);
    if (!FIterator) return false;
  }
  FBase = at - FStart;
  return true;
}

TTextOffset TLineBreakCache::AtOrBefore(TTextOffset pos) {
  const TTextOffset p = FBase + pos;
  if (p >= FText.size()) return FText.size() - FBase;
  if (pos > 0 && ubrk_isBoundary(FIterator, static_cast<int32_t>(p))) return pos;
  return Before(pos);
}

TTextOffset TLineBreakCache::Before(TTextOffset pos) {
  if (pos <= 0) return 0;
  const TTextOffset p = FBase + pos;
  if (p > FText.size()) return FText.size() - FBase;
  const int32_t b = ubrk_preceding(FIterator, static_cast<int32_t>(p));
  return b == UBRK_DONE || b <= FBase ? 0 : b - FBase;
}
