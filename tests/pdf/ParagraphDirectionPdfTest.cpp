// A Hebrew line printed to PDF is right-aligned, its full stop at the reader's end
// (the left), as a right-to-left paragraph orders it; forced left to right, the
// line starts at the left margin with the full stop at its right.
#include "PdfTestUtil.h"

#include "text/FontFaces.h"

namespace {

class ParagraphDirectionPdf : public TPdfFileTest {};

// The ink of a page: its left and right ends, and how tall the ink is in the few
// columns at either end.
struct TInk {
  int Left = -1, Right = -1, LeftHeight = 0, RightHeight = 0, Height = 0;
};
TInk InkOf(const QImage& page) {
  TInk ink;
  int top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.constScanLine(y)[x] < 128) {
        if (ink.Left < 0 || x < ink.Left) ink.Left = x;
        ink.Right = std::max(ink.Right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ink.Height = bottom - top + 1;
  const auto heightWithin = [&](int from, int to) {
    int a = page.height(), b = -1;
    for (int y = 0; y < page.height(); ++y)
      for (int x = from; x <= to; ++x)
        if (page.constScanLine(y)[x] < 128) {
          a = std::min(a, y);
          b = std::max(b, y);
        }
    return b - a + 1;
  };
  ink.LeftHeight = heightWithin(ink.Left, ink.Left + 3);
  ink.RightHeight = heightWithin(ink.Right - 3, ink.Right);
  return ink;
}

TEST_F(ParagraphDirectionPdf, AHebrewLineIsRightAlignedWithItsFullStopAtTheLeft) {
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = {};
  TFont body = *options.GetFont(BodyFont);
  body.Size = 48;
  options.SetFont(BodyFont, &body);
  if (TFontFaces::For(body).Missing(0x05E9)) GTEST_SKIP() << "no face has Hebrew";
  const QString file = Write("he.txt", "שלום.\n");
  Print(Path("auto.pdf"), {file}, options, NewWriter);
  options.ParagraphDirection = pdLeftToRight;
  Print(Path("ltr.pdf"), {file}, options, NewWriter);
  const QImage autoPage = Raster(Path("auto.pdf"), 1, 100);
  const TInk rtl = InkOf(autoPage);
  const TInk ltr = InkOf(Raster(Path("ltr.pdf"), 1, 100));
  ASSERT_GT(rtl.Right, rtl.Left);
  // Right-aligned: it ends where the body does (1 cm from the page's right edge),
  // the left-to-right line begins 1 cm from the left.
  const int cm = 100 * 100 / 254;
  EXPECT_NEAR(rtl.Right, autoPage.width() - cm, cm / 2);
  EXPECT_NEAR(ltr.Left, cm, cm / 2);
  // The full stop is a dot among letters: at the left end of the right-to-left line,
  // at the right end of the other.
  EXPECT_LT(rtl.LeftHeight * 3, rtl.Height);
  EXPECT_GT(rtl.RightHeight * 3, rtl.Height);
  EXPECT_LT(ltr.RightHeight * 3, ltr.Height);
  EXPECT_GT(ltr.LeftHeight * 3, ltr.Height);
  EXPECT_TRUE(PdfText(Path("auto.pdf")).contains(QStringLiteral("שלום")));
}

} // namespace
