#include "text/Graphemes.h"

TGraphemes::TGraphemes(QStringView text) : FFinder(QTextBoundaryFinder::Grapheme, text), FSize(text.size()) {}

TTextOffset TGraphemes::Next(TTextOffset pos) {
  FFinder.setPosition(pos);
  const TTextOffset b = FFinder.toNextBoundary();
  return b <= pos || b > FSize ? FSize : b;
}

bool TGraphemes::At(TTextOffset pos) {
  FFinder.setPosition(pos);
  return FFinder.isAtBoundary();
}
