// The clusters against Unicode's own cases, counted: every boundary and every
// non-boundary of GraphemeBreakTest.
#include "UnicodeTestData.h"
#include "text/Graphemes.h"

#include <gtest/gtest.h>

TEST(GraphemeConformanceTest, EveryCaseOfGraphemeBreakTestAgrees) {
  const auto cases = ReadUnicodeBreakTest("GraphemeBreakTest.txt");
  if (!cases) GTEST_SKIP() << "GraphemeBreakTest.txt is not installed (Debian package unicode-data)";
  ASSERT_GT(cases->size(), 500u);
  int wrong = 0;
  for (const TUnicodeBreakCase& c : *cases) {
    TGraphemes graphemes(c.Text);
    std::vector<bool> found(c.Break.size(), false);
    found[0] = true;
    for (qsizetype b = 0; b < c.Text.size();) {
      b = graphemes.Next(b);
      found[static_cast<std::size_t>(b)] = true;
    }
    bool agrees = found == c.Break;
    for (qsizetype i = 0; i <= c.Text.size(); ++i)
      agrees = agrees && graphemes.At(i) == c.Break[static_cast<std::size_t>(i)];
    if (!agrees) {
      ++wrong;
      ADD_FAILURE() << "GraphemeBreakTest.txt line " << c.LineNo;
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << cases->size() << " cases";
}
