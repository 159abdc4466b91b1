#include "platform/Masks.h"

#include <QStringList>

namespace {

// The length in code units of the character at s[i]: a surrogate pair is one
// character to "?".
qsizetype CharLen(const QString& s, qsizetype i) {
  return (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

// Glob match with backtracking to the last "*" only, so that a pattern of many
// stars never costs more than name length times pattern length.
bool GlobMatch(const QString& pat, const QString& name) {
  qsizetype p = 0, n = 0;
  qsizetype starP = -1, starN = 0;
  const qsizetype pn = pat.size(), nn = name.size();
  while (n < nn) {
    if (p < pn && pat.at(p) == u'*') {
      starP = ++p;
      starN = n;
    } else if (p < pn && pat.at(p) == u'?') {
      ++p;
      n += CharLen(name, n);
    } else if (p < pn && pat.at(p) == name.at(n)) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP;
      starN += CharLen(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pn && pat.at(p) == u'*')
    ++p;
  return p == pn;
}

} // namespace

TMask::TMask(const QString& mask) {
  const QStringList parts = mask.split(u';');
  for (const QString& part : parts) {
    const QString pattern = part.trimmed().toCaseFolded();
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) FMatchAll = true;
    FPatterns.push_back(pattern);
  }
}

bool TMask::MatchesFolded(const QString& foldedName) const {
  if (FMatchAll) return true;
  for (const QString& pattern : FPatterns)
    if (GlobMatch(pattern, foldedName)) return true;
  return false;
}

bool TMask::Matches(const QString& name) const {
  return FMatchAll || MatchesFolded(name.toCaseFolded());
}

bool MatchesMask(const QString& name, const QString& mask) {
  return TMask(mask).Matches(name);
}
