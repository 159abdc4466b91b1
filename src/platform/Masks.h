#pragma once
// Wildcard masks for file names, with the rules the desktop's file filters use:
// "*" any run of characters (also none), "?" exactly one character, letters
// compared without regard to case, "*.*" every name (also one without a dot), and
// several masks in one text separated by ";", of which any may match.

#include <QString>

#include <vector>

// A mask text prepared once for matching many names.
class TMask {
public:
  explicit TMask(const QString& mask);
  bool Matches(const QString& name) const;
  // Matches a name that has already been case-folded (QString::toCaseFolded).
  bool MatchesFolded(const QString& foldedName) const;

private:
  std::vector<QString> FPatterns; // case-folded, trimmed alternatives
  bool FMatchAll = false;
};

bool MatchesMask(const QString& name, const QString& mask);
