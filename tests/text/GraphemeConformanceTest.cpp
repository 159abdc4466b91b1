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
    // Next reports only boundaries after its argument, so the one at the start is set by hand.
    found[0] = true;
    for (qsizetype b = 0; b < c.Text.size();) {
      b = graphemes.Next(b);
      found[static_cast<std::size_t>(b)] = true;
    }
    bool agrees = found == c.Break;
    // At must give the same answers as the walk, also for positions inside a cluster, which the
    // walk jumps over.
    for (qsizetype i = 0; i <= c.Text.size(); ++i)
      agrees = agrees && graphemes.At(i) == c.Break[static_cast<std::size_t>(i)];
    if (!agrees) {
      ++wrong;
      ADD_FAILURE() << "GraphemeBreakTest.txt line " << c.LineNo;
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << cases->size() << " cases";
}

// Where a pair of characters settles a boundary without ICU, ICU agrees: every
// character of the BMP beside characters of each kind the pair rules know.
TEST(GraphemeConformanceTest, PairsSettledWithoutIcuAgreeWithIcu) {
  const char16_t partners[] = {u'a',   u'\r',  u'\n',  0x0001, 0x00AD, 0x0416, 0x1100, 0x1161,
                               0x11A8, 0xAC00, 0xAC01, 0x4E00, 0x3042, 0xFF71, 0x2028, 0x00A9};
  long settled = 0;
  int wrong = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    for (const char16_t partner : partners) {
      // Both orders are tried because the rules are not symmetric: a carriage return before a line
      // feed is one cluster, the reverse is two.
      for (const bool first : {false, true}) {
        const char16_t text[2] = {first ? static_cast<char16_t>(c) : partner,
                                  first ? partner : static_cast<char16_t>(c)};
        const TClusterPair pair = ClusterPair(text[0], text[1]);
        // The pair alone does not decide here, so there is no answer to compare.
        if (pair == TClusterPair::Ask) continue;
        ++settled;
        TGraphemes graphemes(QStringView(text, 2));
        // The count rises only on a disagreement, and the first 19 are reported one by one; the
        // rest still show in the final count.
        if (graphemes.At(1) != (pair == TClusterPair::Boundary) && ++wrong < 20)
          ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(text[0]) << " U+"
                        << static_cast<unsigned>(text[1]);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The loops try 65536 x 16 x 2 = 2097152 pairs. Without this floor, a ClusterPair that answered
  // Ask every time would pass with nothing compared.
  EXPECT_GT(settled, 1000000);
}
