#include "platform/Codepage.h"
#include "support/FakeDeviceContext.h"
#include "engine/PrintDocument.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

namespace {

// Single bytes 10 pixels wide, double-byte characters 20.
class LineBreak : public ::testing::Test {
protected:
  LineBreak() {
    FDc.FixedSingleWidth = 10;
    FDc.FixedDoubleWidth = 20;
    FDc.SelectFont(TFont{});
  }
  void Configure(bool wordWrap, bool kinsoku, TWrapStyle style = wsLeft) {
    TPrintOptions o;
    o.WordWrap = wordWrap;
    o.Kinsoku = kinsoku;
    o.WrapStyle = style;
    FDoc.SetOptions(o);
  }
  // (draw, advance) of the CP932 text on a row of the given width, counted in the
  // text's CP932 bytes.
  std::pair<int, int> Fit(const std::string& text, int limit) const {
    int draw = -1;
    int advance = -1;
    const QString s = Cp932ToQString(text);
    FDoc.FitText(FDc, s, limit, draw, advance);
    auto bytes = [&](int units) { return static_cast<int>(QStringToCp932(s.left(units)).size()); };
    return {draw < 0 ? draw : bytes(draw), advance < 0 ? advance : bytes(advance)};
  }

  TFakeDeviceContext FDc{72};
  TPrintDocument FDoc;
};

using FitResult = std::pair<int, int>;

} // namespace

TEST_F(LineBreak, WordWrapAndClosers) {
  struct Case {
    const char* text;
    int limit;
    bool wordWrap;
    FitResult expected;
  } cases[] = {
      // The rest fits: taken whole, trailing blanks kept.
      {"ab  ", 100, true, {4, 4}},
      // The limit falls inside the second word: the blank stays on the row.
      {"hello world", 80, true, {6, 6}},
      // The limit falls right after the blank: the row ends before it and swallows it.
      {"hello world", 60, true, {5, 6}},
      // One long word is cut at the limit.
      {"abcdefghij", 50, true, {5, 5}},
      // No break before a closer that follows a letter...
      {"x ab.c", 50, true, {2, 2}},
      {"x ab.c", 50, false, {4, 4}},
      // ...nor between "(" and the letter after it; a break before "(" after a blank.
      {"x (ab", 40, true, {2, 2}},
      // Blanks at a break are swallowed with word wrap, kept without it.
      {"ab   cd", 40, true, {3, 5}},
      {"ab   cd", 40, false, {3, 3}},
      // The position after the last fitting character is no break: nFit - 1.
      {"abcdef", 40, false, {3, 3}},
      // Nothing fits: nothing drawn, only blanks are skipped.
      {"abc", 5, true, {0, 0}},
      {" abc", 5, true, {0, 1}},
      // A double-byte character is never split.
      {"a\x82\xa0", 25, true, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.limit));
    Configure(c.wordWrap, true);
    EXPECT_EQ(Fit(c.text, c.limit), c.expected);
  }
}

TEST_F(LineBreak, Kinsoku) {
  struct Case {
    const char* utf8;
    int limit;
    bool kinsoku;
    FitResult expected;
  } cases[] = {
      // No row begins with "。": the break moves before "い".
      {"あい。う", 70, true, {2, 2}},
      {"あい。う", 70, false, {4, 4}},
      // No row ends with "「" before a Japanese character.
      {"あ「いう", 70, true, {2, 2}},
      {"あ「いう", 70, false, {4, 4}},
      // A run of characters that may not begin a row, longer than the row: cut at the limit.
      {"ーーーーー", 50, true, {4, 4}},
      // Half-width katakana are single bytes that the kinsoku list names too.
      {"ｱｲ｡ｳ", 35, true, {1, 1}},
      {"ｱｲ｡ｳ", 35, false, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.utf8) + " @" + std::to_string(c.limit) + (c.kinsoku ? " kinsoku" : ""));
    Configure(true, c.kinsoku);
    EXPECT_EQ(Fit(Sjis(c.utf8), c.limit), c.expected);
  }
}

TEST_F(LineBreak, OpenerHoldsTheWordAfterItEvenWithoutKinsoku) {
  // "「" opens for ASCII words too: with word wrap no row ends between it and "a".
  Configure(true, false);
  EXPECT_EQ(Fit(Sjis("あ「abc"), 50), (FitResult{2, 2}));
  Configure(false, false);
  EXPECT_EQ(Fit(Sjis("あ「abc"), 50), (FitResult{4, 4}));
}

TEST_F(LineBreak, NoWrapTurnsTheRulesOff) {
  Configure(true, true, wsNoWrap);
  EXPECT_EQ(Fit("hello world", 60), (FitResult{5, 5}));
  EXPECT_EQ(Fit(Sjis("あい。う"), 70), (FitResult{4, 4}));
}

TEST_F(LineBreak, FailedMeasureDrawsNothing) {
  Configure(true, true);
  FDc.DeselectFont();
  EXPECT_EQ(Fit("abc", 100), (FitResult{0, 0}));
}
