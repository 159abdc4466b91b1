#include "preview/PreviewBox.h"

#include "platform/Canvas.h"
#include "platform/QtPrinter.h"

#include "TestUtil.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ink of the page area of a shot: the bounding box of dark pixels, leaving out
// the sheet's outline.
QRect InkBox(const QImage& shot, QRect sheet) {
  QRect box;
  const QRect inner = sheet.adjusted(2, 2, -2, -2);
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x)
      if (qGray(shot.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

// Text is recorded in printer pixels with pixel-size fonts, so the replay shows it
// at the sheet's scale on any zoom: an inch-high font on a 600 dpi PDF printer is
// about a screen inch high at 100 % and twice that at 200 %, never the tiny text
// that a point size re-resolved against the picture would give.
TEST(PreviewRecordingTest, TextScalesWithTheSheetOnARealPrinter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TScopedPrinter printer(TQtPrinter::CreatePdfPrinter(dir.filePath("out.pdf"), 600));
  TDeviceContext& dc = printer.Get().Handle();
  ASSERT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
  // A PDF has no unprintable strips: the printable area is the sheet.
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(PHYSICALWIDTH));

  TPreviewBox box;
  box.resize(900, 1300);
  box.show();
  TFont font;
  font.Size = 72;
  int draws = 0;
  box.OnDraw = [&](TPreviewBox&, TCanvas& canvas) {
    ++draws;
    canvas.SetFont(font, font.PixelHeight(600));
    canvas.TextOut(600, 600, "MMMM");
  };
  box.UpdatePage();

  QRect ink[2];
  const int rates[2] = {100, 200};
  for (int i = 0; i < 2; ++i) {
    box.SetNormalZoom(rates[i]);
    box.ResetScrollPos();
    const QImage shot = box.viewport()->grab().toImage();
    const QRect sheet(box.PageOrigin(), box.GetPageSize());
    ink[i] = InkBox(shot, sheet.intersected(shot.rect()));
    SCOPED_TRACE(rates[i]);
    ASSERT_FALSE(ink[i].isEmpty());
    const double scale = double(box.GetPageSize().width()) / dc.GetDeviceCaps(PHYSICALWIDTH);
    // The text starts an inch in from the corner, and a capital is most of the em.
    EXPECT_NEAR(ink[i].left() - sheet.left(), 600 * scale, 0.15 * 600 * scale);
    EXPECT_GT(ink[i].height(), 0.5 * 600 * scale);
    EXPECT_LT(ink[i].height(), 1.0 * 600 * scale);
  }
  EXPECT_NEAR(ink[1].height(), 2 * ink[0].height(), 3);
  EXPECT_NEAR(ink[1].width(), 2 * ink[0].width(), 3);
  EXPECT_EQ(draws, 1);
}

} // namespace
