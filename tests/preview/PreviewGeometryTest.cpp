#include "preview/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A4 on a 600 dpi printer without unprintable strips, shown on a 96 dpi screen:
// 4961 x 7016 printer pixels; at 100 % a printer pixel is 96 / 600 = 0.16 screen pixels.
TPreviewMetrics A4At600() {
  TPreviewMetrics m;
  m.PhysicalWidth = m.PageWidth = 4961;
  m.PhysicalHeight = m.PageHeight = 7016;
  m.LogPixelsX = m.LogPixelsY = 600;
  m.ScreenPpi = 96;
  return m;
}

TEST(PreviewGeometryTest, PageSizeForEachZoomType) {
  struct TCase {
    TZoomType Type;
    int Rate;
    QSize Client;
    QSize Expected;
  };
  const std::vector<TCase> cases = {
      // 4961 * 0.16 = 793.76, 7016 * 0.16 = 1122.56: rounded to the nearest.
      {ztNormal, 100, {800, 600}, {794, 1123}},
      {ztNormal, 50, {800, 600}, {397, 561}},
      {ztNormal, 200, {800, 600}, {1588, 2245}},
      // The width fills the client; 7016 * 800 / 4961 = 1131.39.
      {ztFitWidth, 100, {800, 600}, {800, 1131}},
      // The height fills the client; 4961 * 600 / 7016 = 424.26.
      {ztFitHeight, 100, {800, 600}, {424, 600}},
      // A client wider than the sheet fits the height, a narrower one the width.
      {ztFitBoth, 100, {800, 600}, {424, 600}},
      {ztFitBoth, 100, {300, 600}, {300, 424}},
      // The rate does not matter to a fitted zoom.
      {ztFitWidth, 7, {800, 600}, {800, 1131}},
  };
  const TPreviewMetrics m = A4At600();
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " rate " << c.Rate << " client "
                                    << c.Client.width() << "x" << c.Client.height());
    EXPECT_EQ(m.PageSize(c.Type, c.Rate, c.Client), c.Expected);
  }
}

TEST(PreviewGeometryTest, NormalZoomShowsThePrintableAreaNotTheSheet) {
  TPreviewMetrics m = A4At600();
  m.PageWidth = 4961 - 200;
  m.PageHeight = 7016 - 200;
  // (4761 * 0.16 = 761.76, 6816 * 0.16 = 1090.56)
  EXPECT_EQ(m.PageSize(ztNormal, 100, {800, 600}), QSize(762, 1091));
}

TEST(PreviewGeometryTest, LargeRatesOnFinePrintersDoNotOverflow) {
  TPreviewMetrics m = A4At600();
  m.PhysicalWidth = m.PageWidth = 9922; // A4 at 1200 dpi
  m.PhysicalHeight = m.PageHeight = 14032;
  m.LogPixelsX = m.LogPixelsY = 1200;
  m.ScreenPpi = 9600; // 14032 * 9600 * 1000 exceeds 32 bits
  EXPECT_EQ(m.PageSize(ztNormal, 1000, {800, 600}), QSize(793760, 1122560));
}

TEST(PreviewGeometryTest, RatesBelowOnePercentShowAsOnePercent) {
  const TPreviewMetrics m = A4At600();
  const QSize one = m.PageSize(ztNormal, 1, {800, 600});
  EXPECT_EQ(m.PageSize(ztNormal, 0, {800, 600}), one);
  EXPECT_EQ(m.PageSize(ztNormal, -50, {800, 600}), one);
  EXPECT_EQ(m.CurrentZoomRate(ztNormal, -50, {800, 600}), 1);
}

TEST(PreviewGeometryTest, APrinterWithoutMetricsShowsNothing) {
  const TPreviewMetrics m; // all zero
  for (TZoomType t : {ztNormal, ztFitWidth, ztFitHeight, ztFitBoth}) {
    const QSize s = m.PageSize(t, 100, {800, 600});
    EXPECT_TRUE(s.width() == 0 || s.height() == 0) << int(t);
    EXPECT_GE(m.CurrentZoomRate(t, 100, {800, 600}), 0);
  }
}

TEST(PreviewGeometryTest, CurrentZoomRateIsTheRateNormalZoomWouldNeed) {
  const TPreviewMetrics m = A4At600();
  // Width: 800 / 4961 * 600 / 96 = 1.0079; height: 600 / 7016 * 600 / 96 = 0.5345.
  EXPECT_EQ(m.CurrentZoomRate(ztNormal, 150, {800, 600}), 150);
  EXPECT_EQ(m.CurrentZoomRate(ztFitWidth, 150, {800, 600}), 100);
  EXPECT_EQ(m.CurrentZoomRate(ztFitHeight, 150, {800, 600}), 53);
  // Fit both: the smaller of the two, truncated.
  EXPECT_EQ(m.CurrentZoomRate(ztFitBoth, 150, {800, 600}), 53);
  // A tall client: width 300 / 4961 * 6.25 = 0.3779 is the smaller.
  EXPECT_EQ(m.CurrentZoomRate(ztFitBoth, 150, {300, 2000}), 37);
}

TEST(PreviewGeometryTest, SmallPagesAreCentredWithTheOddPixelRightOrBelow) {
  // 99 pixels to spare: 49 before the page, 50 after it.
  EXPECT_EQ(PageOrigin(701, 800, 0), 49);
  EXPECT_EQ(PageOrigin(700, 800, 0), 50);
  EXPECT_EQ(PageOrigin(800, 800, 0), 0);
  // The scroll position is ignored while the page fits.
  EXPECT_EQ(PageOrigin(701, 800, 30), 49);
  // A larger page scrolls.
  EXPECT_EQ(PageOrigin(900, 800, 37), -37);
}

TEST(PreviewGeometryTest, FittedAxesHaveNoScrollBar) {
  struct TCase {
    TZoomType Type;
    bool Horizontal, Vertical;
  };
  for (const TCase& c : {TCase{ztNormal, true, true}, TCase{ztFitWidth, false, true},
                         TCase{ztFitHeight, true, false}, TCase{ztFitBoth, false, false}}) {
    const TScrollBarsShown s = ScrollBarsShown(c.Type);
    EXPECT_EQ(s.Horizontal, c.Horizontal) << int(c.Type);
    EXPECT_EQ(s.Vertical, c.Vertical) << int(c.Type);
  }
}

TEST(PreviewGeometryTest, ScrollStepsAndPageTurns) {
  struct TCase {
    const char* Name;
    int Pos;
    int Code;
    int Thumb;
    bool Vertical;
    bool Answer; // what the owner answers when asked to turn the page
    int ExpectedPos;
    int ExpectedAsk; // the code the owner is asked for, -1 when not asked
    bool ExpectedMoved;
  };
  // Positions 0..500, a page of 300, lines of 16.
  const std::vector<TCase> cases = {
      {"line down", 100, SB_LINEDOWN, 0, true, true, 116, -1, false},
      {"line up", 100, SB_LINEUP, 0, true, true, 84, -1, false},
      {"page down clamps", 400, SB_PAGEDOWN, 0, true, true, 500, -1, false},
      {"page up clamps", 100, SB_PAGEUP, 0, true, true, 0, -1, false},
      {"top", 300, SB_TOP, 0, true, true, 0, -1, false},
      {"bottom", 300, SB_BOTTOM, 0, true, true, 500, -1, false},
      {"page down at the bottom turns to the top", 500, SB_PAGEDOWN, 0, true, true, 0, SB_PAGEDOWN, true},
      {"line down at the bottom turns", 500, SB_LINEDOWN, 0, true, true, 0, SB_PAGEDOWN, true},
      {"page up at the top turns to the bottom", 0, SB_PAGEUP, 0, true, true, 500, SB_PAGEUP, true},
      {"line up at the top turns", 0, SB_LINEUP, 0, true, true, 500, SB_PAGEUP, true},
      {"no previous page: the view stays", 0, SB_PAGEUP, 0, true, false, 0, SB_PAGEUP, false},
      {"no next page: the view stays", 500, SB_PAGEDOWN, 0, true, false, 500, SB_PAGEDOWN, false},
      {"thumb track past the bottom", 500, SB_THUMBTRACK, 900, true, true, 500, -1, false},
      {"thumb position past the top", 0, SB_THUMBPOSITION, -5, true, true, 0, -1, false},
      {"thumb track", 0, SB_THUMBTRACK, 250, true, true, 250, -1, false},
      {"bottom at the bottom", 500, SB_BOTTOM, 0, true, true, 500, -1, false},
      {"top at the top", 0, SB_TOP, 0, true, true, 0, -1, false},
      {"the horizontal bar never turns", 500, SB_PAGEDOWN, 0, false, true, 500, -1, false},
      {"unknown codes keep the position", 200, 8, 0, true, true, 200, -1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int asked = -1;
    const TScrollResult r = ScrollStep({0, 500, 300, c.Pos}, c.Code, c.Thumb, 16, c.Vertical, [&](int code) {
      asked = code;
      return c.Answer;
    });
    EXPECT_EQ(r.Pos, c.ExpectedPos);
    EXPECT_EQ(asked, c.ExpectedAsk);
    EXPECT_EQ(r.Moved, c.ExpectedMoved);
  }
}

TEST(PreviewGeometryTest, ScrollStepCopesWithDegenerateBars) {
  // A page shorter than a line steps by the line; a range below its minimum is empty.
  EXPECT_EQ(ScrollStep({0, 500, 2, 100}, SB_PAGEDOWN, 0, 16, false, {}).Pos, 116);
  EXPECT_EQ(ScrollStep({10, 0, 300, 10}, SB_LINEDOWN, 0, 16, false, {}).Pos, 10);
  // Without an owner nothing turns.
  EXPECT_FALSE(ScrollStep({0, 500, 300, 500}, SB_PAGEDOWN, 0, 16, true, {}).Moved);
}

} // namespace
