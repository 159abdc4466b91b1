#include "text/Graphemes.h"

TGraphemes::TGraphemes(QStringView text) : FFinder(QTextBoundaryFinder::Grapheme, text), FSize(text.size()) {}

qsizetype TGraphemes::Next(qsizetype pos) {
  FFinder.setPosition(pos);
  const qsizetype b = FFinder.toNextBoundary();
  return b <= pos || b > FSize ? FSize : b;
}

bool TGraphemes::At(qsizetype pos) {
  FFinder.setPosition(pos);
  return FFinder.isAtBoundary();
}
