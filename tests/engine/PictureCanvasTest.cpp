// A page recorded on a QPicture, as the preview records it, replays at any zoom
// exactly as the page drawn directly at that zoom.
#include "engine/PrintDocument.h"
#include "printer/QtCanvas.h"
#include "printer/QtPrinter.h"
#include "TestUtil.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage Blank(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

} // namespace

TEST(PictureCanvas, RecordedPageReplaysLikeDirectDrawing) {
  QTemporaryDir tmp;
  TScopedPrinter printer(TQtPrinter::CreatePdfPrinter(tmp.filePath("m.pdf"), 600));
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintFileHeader, PrintLineNumber};
  options.Distribution = dsDotted;
  TPrintDocument doc;
  doc.BaseDir = FixturePath("print/");
  doc.Previewing = true;
  doc.SetOptions(options);
  doc.AddFile(FixturePath("print/tabs.txt"));
  doc.AddFile(FixturePath("print/long.txt"));
  ASSERT_EQ(doc.PageCount(), 1);

  QPicture picture;
  {
    QPainter p(&picture);
    TQtCanvas canvas(p);
    doc.DrawPage(1, canvas);
  }
  const TDeviceContext& dc = printer.Get().Handle();
  const QSize page(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
  for (double zoom : {0.1, 0.25}) {
    SCOPED_TRACE(zoom);
    const QSize size = (QSizeF(page) * zoom).toSize();
    QImage replayed = Blank(size);
    {
      QPainter p(&replayed);
      p.scale(zoom, zoom);
      p.drawPicture(0, 0, picture);
    }
    QImage direct = Blank(size);
    {
      QPainter p(&direct);
      p.scale(zoom, zoom);
      TQtCanvas canvas(p);
      doc.DrawPage(1, canvas);
    }
    EXPECT_EQ(replayed, direct);
    // TESS_PNG_OUT keeps the replayed page for a look.
    if (const QString out = qEnvironmentVariable("TESS_PNG_OUT"); !out.isEmpty())
      replayed.save(QStringLiteral("%1-%2.png").arg(out).arg(zoom * 100));
    // Something was drawn: the text is dark on white.
    int dark = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        dark += qGray(replayed.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500);
  }
}
