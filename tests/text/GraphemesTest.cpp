/*
 * Checks cluster boundaries on short texts whose answers are written out by hand. Each text is
 * walked with Next and then asked position by position with At, so the two ways of finding a
 * boundary are held to the same list.
 */
#include "text/Graphemes.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <vector>

namespace {

// Every boundary Next() walks through, from 0 to the end.
std::vector<qsizetype> Walk(QStringView text) {
  TGraphemes graphemes(text);
  std::vector<qsizetype> out{0};
  for (qsizetype b = 0; b < text.size();) {
    b = graphemes.Next(b);
    out.push_back(b);
  }
  return out;
}

} // namespace

TEST(GraphemesTest, ClustersHoldTheirMarksJoinersAndPairs) {
  const struct {
    const char* Name;
    const char16_t* Text;
    // Offsets count UTF-16 units: the joined emoji takes 2 + 1 + 2, so its cluster ends at 5 and
    // the letter after it at 6.
    std::vector<qsizetype> Boundaries;
  } cases[] = {
      {"plain letters", u"ab", {0, 1, 2}},
      {"a base and its combining mark", u"e\u0301x", {0, 2, 3}},
      {"a surrogate pair", u"\U0001F600a", {0, 2, 3}},
      {"an emoji joined by a zero-width joiner", u"\U0001F469\u200D\U0001F4BBa", {0, 5, 6}},
      {"Hangul jamo of one syllable", u"\u1100\u1161\u11A8k", {0, 3, 4}},
      {"a carriage return and line feed", u"\r\nz", {0, 2, 3}},
      {"a Devanagari letter with its vowel sign", u"\u0915\u093Fa", {0, 2, 3}},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    EXPECT_EQ(Walk(text), c.Boundaries) << c.Name;
    TGraphemes graphemes(text);
    for (qsizetype i = 0; i <= text.size(); ++i) {
      const bool expected = std::find(c.Boundaries.begin(), c.Boundaries.end(), i) != c.Boundaries.end();
      EXPECT_EQ(graphemes.At(i), expected) << c.Name << " at " << i;
    }
  }
}

TEST(GraphemesTest, NextFromInsideAClusterEndsIt) {
  const QString text = QStringLiteral("e\u0301\u0302x");
  TGraphemes graphemes(text);
  // The letter and its two marks fill units 0 to 2, so from 1 the next boundary is 3, where x
  // begins.
  EXPECT_EQ(graphemes.Next(1), 3);
  EXPECT_EQ(graphemes.Next(3), 4);
  EXPECT_EQ(graphemes.Next(4), 4); // at the end it stays there
}
