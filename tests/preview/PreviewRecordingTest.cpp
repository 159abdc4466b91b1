#include "preview/PreviewBox.h"

#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "highlight/HighlightStyle.h"
#include "platform/Canvas.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtPrinter.h"

#include "TestUtil.h"

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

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
    canvas.TextOut(600, 600, u"MMMM");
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

// ---- What the preview shows is what the printer prints ----

// Forwards to another canvas, with text drawn larger by a factor: a preview that
// drifted from the printer.
class TLargerTextCanvas : public TCanvas {
public:
  TLargerTextCanvas(TCanvas& inner, double factor) : FInner(inner), FFactor(factor) {}
  void LineTo(int x, int y) override {
    Sync();
    FInner.MoveTo(FPenPos.x(), FPenPos.y());
    FInner.LineTo(x, y);
    FPenPos = QPoint(x, y);
  }
  void FillRect(int left, int top, int right, int bottom) override {
    Sync();
    FInner.FillRect(left, top, right, bottom);
  }
  void Rectangle(int left, int top, int right, int bottom) override {
    Sync();
    FInner.Rectangle(left, top, right, bottom);
  }
  void TextOut(int x, int y, QStringView text) override {
    Sync();
    FInner.TextOut(x, y, text);
  }

protected:
  void FontChanged() override {
    FInner.SetFont(Font(), static_cast<int>(std::lround(FontHeight() * FFactor)));
  }

private:
  void Sync() {
    FInner.Pen = Pen;
    FInner.Brush = Brush;
  }
  TCanvas& FInner;
  double FFactor;
};

// Dark pixels, as 0 and 1, of a grey image.
std::vector<std::uint8_t> Ink(const QImage& image, int threshold = 128) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<std::uint8_t> ink(static_cast<std::size_t>(grey.width()) * grey.height());
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      ink[static_cast<std::size_t>(y) * grey.width() + x] = line[x] < threshold;
  }
  return ink;
}

struct TInkMatch {
  long Ink = 0;       // dark pixels of the first image
  long Unmatched = 0; // of them, those with no dark pixel of the second within a pixel
};

TInkMatch MatchInk(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                   int height) {
  TInkMatch m;
  auto dark = [&](const std::vector<std::uint8_t>& ink, int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<std::size_t>(y) * width + x];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!dark(a, x, y)) continue;
      ++m.Ink;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = dark(b, x + dx, y + dy);
      if (!near) ++m.Unmatched;
    }
  return m;
}

// The ink of the same area of a shot of the screen and of the paper, each matched
// against the other.
struct TInkComparison {
  TInkMatch Screen;
  TInkMatch Paper;

  // Every dark pixel of either within a pixel of one of the other (one in 5000 may
  // fall to the two rasterisers' rounding), and as much ink on both.
  bool Agrees() const {
    return Screen.Unmatched <= Screen.Ink / 5000 && Paper.Unmatched <= Paper.Ink / 5000 &&
           std::abs(Screen.Ink - Paper.Ink) <= Paper.Ink / 50;
  }
  // Far apart: a twentieth of either's ink has nothing near it on the other.
  bool Differs() const { return Screen.Unmatched > Screen.Ink / 20 && Paper.Unmatched > Paper.Ink / 20; }
};

std::ostream& operator<<(std::ostream& os, const TInkComparison& c) {
  return os << "screen " << c.Screen.Ink << " dark, " << c.Screen.Unmatched << " unmatched; paper "
            << c.Paper.Ink << " dark, " << c.Paper.Unmatched << " unmatched";
}

TInkComparison CompareInk(const QImage& screen, const QImage& paper, const QRect& screenArea,
                          const QRect& paperArea) {
  const std::vector<std::uint8_t> s = Ink(screen.copy(screenArea));
  const std::vector<std::uint8_t> p = Ink(paper.copy(paperArea));
  const int w = screenArea.width();
  const int h = screenArea.height();
  return {MatchInk(s, p, w, h), MatchInk(p, s, w, h)};
}

// As CompareInk, at the best of the sheet's placements within a pixel (the box puts
// the sheet at whole pixels), and with the ink that must be matched (darker than
// core) apart from the ink that matches it (darker than edge): coloured ink's light
// edges fall on either side of one threshold in two rasterisers alike, its cores do
// not.
TInkComparison CompareAligned(const QImage& screen, const QImage& paper, const QRect& screenArea,
                              const QRect& paperArea, int core = 128, int edge = 128) {
  std::optional<TInkComparison> best;
  const QImage p = paper.copy(paperArea);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QRect at = screenArea.translated(dx, dy);
      const QImage s = screen.copy(at);
      const int w = at.width();
      const int h = at.height();
      const TInkComparison c{MatchInk(Ink(s, core), Ink(p, edge), w, h),
                             MatchInk(Ink(p, core), Ink(s, edge), w, h)};
      if (!best || c.Screen.Unmatched + c.Paper.Unmatched < best->Screen.Unmatched + best->Paper.Unmatched)
        best = c;
    }
  return *best;
}

// A page with a file-header box, line numbers, header, footer and separating rules,
// a wrapped line and Japanese text, previewed and printed on a 600 dpi PDF printer.
// The shot of the preview and the PDF rasterised by poppler at the same resolution
// carry the same ink.
class PreviewEqualsPrintTest : public testing::Test {
protected:
  static constexpr int PrinterDpi = 600;
  static constexpr int ShotDpi = 150;

  PreviewEqualsPrintTest() : FPrinter(TQtPrinter::CreatePdfPrinter(FDir.filePath("out.pdf"), PrinterDpi)) {
    std::string text;
    text += Sjis("日本語のテキストを印刷します。プレビューと紙は同じです。\n");
    text += Sjis("\t全角と半角 ABC abc 0123 が混ざった行\n");
    for (int i = 0; i < 3; ++i)
      text += Sjis("長い行は本文の幅で折り返されます。The quick brown fox jumps over the lazy dog. ");
    text += "\n";
    for (int i = 1; i <= 40; ++i)
      text += Sjis("行 ") + std::to_string(i) + Sjis("：漢字かなカナ、句読点。「括弧」（丸括弧）\n");
    WriteBytes(FDir.filePath("sjis.txt"), text);
    WriteBytes(FDir.filePath("second.txt"), Sjis("二つ目のファイル\n"));
    FOptions.SetDefaultFonts();
    FOptions.PrintFlags =
        TPrintFlags{PrintPageNumber, PrintTotalPages, PrintFileName, PrintFileHeader, PrintLineNumber};
    FOptions.Distribution = dsSolid;
  }

  void SetUp() override {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
      GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }

  std::unique_ptr<TPrintDocument> Doc(bool previewing, const QStringList& files) const {
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + u'/';
    doc->SetOptions(FOptions);
    doc->Previewing = previewing;
    for (const QString& file : files)
      doc->AddFile(FDir.filePath(file));
    return doc;
  }
  // Prints the files (the fixture's two unless named) on printer, and makes the
  // document that previews them: as many pages.
  void PrintAndPreview(TPrinter& printer, std::unique_ptr<TPrintDocument>& previewed,
                       const QStringList& files = {"sjis.txt", "second.txt"}) const {
    const auto printed = Doc(false, files);
    ASSERT_TRUE(PrintPages(*printed, printer, "Tessaline"));
    previewed = Doc(true, files);
    ASSERT_EQ(previewed->PageCount(), printed->PageCount());
  }
  // The writer of our own or Qt's, writing out.pdf.
  std::unique_ptr<TPrinter> Writer(bool own) const {
    const QString pdf = FDir.filePath("out.pdf");
    return own ? CreatePdfFilePrinter(pdf, PrinterDpi)
               : std::unique_ptr<TPrinter>(TQtPrinter::CreatePdfPrinter(pdf, PrinterDpi));
  }
  int Caps(int index) const { return FPrinter.Get().Handle().GetDeviceCaps(index); }
  // A page of the PDF at dpi, in grey.
  QImage Paper(double dpi, int page = 1) const {
    const QString prefix = FDir.filePath(QString("paper-%1-%2").arg(dpi).arg(page));
    RunTool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-f", QString::number(page), "-l",
                         QString::number(page), "-singlefile", FDir.filePath("out.pdf"), prefix});
    return QImage(prefix + ".pgm");
  }
  // The box's sheet painted on white at dpi, a sheet of size printer pixels.
  static QImage SheetShot(const TPreviewBox& box, QSize size, int dpi) {
    QImage screen(size * dpi / PrinterDpi, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
      QPainter painter(&screen);
      painter.scale(double(dpi) / PrinterDpi, double(dpi) / PrinterDpi);
      box.PaintSheet(painter);
    }
    return screen;
  }
  // The box itself on screen at a zoom, and page 1 of the PDF at the scale the box
  // shows it: the areas of the sheet in both, leaving out the sheet's outline.
  struct TBoxShot {
    QImage Shown;
    QImage Paper;
    QRect Sheet; // in Shown
    QRect Inner; // in Paper
    QRect ShownArea() const { return Inner.translated(Sheet.topLeft()); }
    TInkComparison Compare() const { return CompareInk(Shown, Paper, ShownArea(), Inner); }
  };
  void ShootBox(TPreviewBox& box, int zoom, const QString& name, TBoxShot& shot) const {
    box.resize(box.Metrics().PageSize(ztNormal, zoom, {}) + QSize(40, 40));
    box.SetNormalZoom(zoom);
    box.show();
    shot.Shown = box.viewport()->grab().toImage();
    Keep(shot.Shown, name);
    shot.Sheet = QRect(box.PageOrigin(), box.GetPageSize());
    ASSERT_TRUE(shot.Shown.rect().contains(shot.Sheet));
    shot.Paper = Paper(zoom / 100.0 * box.logicalDpiY());
    Keep(shot.Paper, name + "-paper");
    ASSERT_LE(std::abs(shot.Paper.width() - shot.Sheet.width()), 1);
    shot.Inner = QRect(QPoint(), shot.Sheet.size().boundedTo(shot.Paper.size())).adjusted(2, 2, -2, -2);
  }
  // The recorded page replayed on white at the shot's resolution, moved by shift
  // shot pixels.
  QImage Replay(const QPicture& page, QPoint shift = {}) const {
    QImage shot(Caps(PHYSICALWIDTH) * ShotDpi / PrinterDpi, Caps(PHYSICALHEIGHT) * ShotDpi / PrinterDpi,
                QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.translate(shift);
    painter.scale(double(ShotDpi) / PrinterDpi, double(ShotDpi) / PrinterDpi);
    painter.drawPicture(0, 0, page);
    return shot;
  }
  // Records page 1 in the box, the text larger by a factor.
  static void Record(TPreviewBox& box, TPrintDocument& doc, double textFactor = 1.0) {
    box.OnDraw = [&doc, textFactor](TPreviewBox&, TCanvas& canvas) {
      TLargerTextCanvas larger(canvas, textFactor);
      doc.DrawPage(1, textFactor == 1.0 ? canvas : larger);
    };
    box.UpdatePage();
  }
  // Records the sheet that holds page in the box, turned as the printer turns it.
  static void RecordSheet(TPreviewBox& box, TPrintDocument& doc, int page = 1) {
    box.SetSheetTurned(doc.SheetTurned());
    box.OnDraw = [&doc, page](TPreviewBox&, TCanvas& canvas) { doc.DrawSheetOfPage(page, canvas); };
    box.UpdatePage();
  }
  // A shot of the screen beside a page of the PDF rasterised at the same resolution.
  struct TShots {
    QImage Paper;
    QImage Screen;
    QRect Area; // what both cover

    // The paper is there, and of the screen's size but for the pixel pdftoppm may
    // round the sheet to.
    ::testing::AssertionResult SameSheet() const {
      if (Paper.isNull()) return ::testing::AssertionFailure() << "pdftoppm wrote no page";
      if (std::abs(Paper.width() - Screen.width()) > 1 || std::abs(Paper.height() - Screen.height()) > 1)
        return ::testing::AssertionFailure() << "paper " << Paper.width() << "x" << Paper.height()
                                             << ", screen " << Screen.width() << "x" << Screen.height();
      return ::testing::AssertionSuccess();
    }
    TInkComparison Compare() const { return CompareInk(Screen, Paper, Area, Area); }
  };
  // Kept as paper-name and screen-name.
  TShots Shots(QImage screen, double dpi, int page, const QString& name) const {
    TShots shots{Paper(dpi, page), std::move(screen), {}};
    Keep(shots.Paper, "paper" + name);
    Keep(shots.Screen, "screen" + name);
    shots.Area = shots.Screen.rect() & shots.Paper.rect();
    return shots;
  }
  // TESS_SHOT_OUT names a folder that keeps the shots for a look.
  static void Keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TESS_SHOT_OUT");
    if (!dir.isEmpty()) image.save(dir + u'/' + name + ".png");
  }

  QTemporaryDir FDir;
  TPrintOptions FOptions;
  TScopedPrinter FPrinter;
};

TEST_F(PreviewEqualsPrintTest, ThePreviewShowsThePrintedInk) {
  std::unique_ptr<TPrintDocument> previewed;
  ASSERT_NO_FATAL_FAILURE(PrintAndPreview(FPrinter.Get(), previewed));
  TPreviewBox box;
  Record(box, *previewed);

  // The recording replayed at 150 dpi, as the box replays it at any zoom.
  const TShots shots = Shots(Replay(box.Page()), ShotDpi, 1, "");
  ASSERT_TRUE(shots.SameSheet());
  const QRect area = shots.Area;
  const TInkComparison replayed = shots.Compare();
  EXPECT_GT(replayed.Paper.Ink, area.width() * area.height() / 100); // the page is not blank
  EXPECT_TRUE(replayed.Agrees()) << replayed;

  // The box itself at 150 %: the sheet on screen at one and a half times the
  // screen's resolution, leaving out the sheet's outline.
  TBoxShot shot;
  ASSERT_NO_FATAL_FAILURE(ShootBox(box, 150, "box", shot));
  const TInkComparison boxed = shot.Compare();
  EXPECT_TRUE(boxed.Agrees()) << boxed;

  // The comparison tells a preview that drifted from the paper.
  struct TDrift {
    const char* Name;
    double TextFactor;
    QPoint Shift;
  };
  for (const TDrift& d : {TDrift{"text 1 % larger", 1.01, {}}, TDrift{"2 pixels right", 1.0, {2, 0}},
                          TDrift{"2 pixels down", 1.0, {0, 2}}}) {
    SCOPED_TRACE(d.Name);
    TPreviewBox drifted;
    Record(drifted, *previewed, d.TextFactor);
    const TInkComparison c = CompareInk(Replay(drifted.Page(), d.Shift), shots.Paper, area, area);
    EXPECT_FALSE(c.Agrees()) << c;
    EXPECT_TRUE(c.Differs()) << c;
  }
}

// Columns and sheets of several pages: the sheet the preview shows is the sheet
// the printer gets, on the writer of our own (pages placed by a transformation in
// the file) and on Qt's (pages painted under a transformation, as for a queue).
TEST_F(PreviewEqualsPrintTest, ColumnsAndSheetsShowAsPrinted) {
  struct TCase {
    const char* Name;
    int Columns;
    int PerSheet;
    bool OwnWriter;
  } cases[] = {{"2 columns, own writer", 2, 1, true},
               {"4-up, own writer", 1, 4, true},
               {"2-up, 2 columns, own writer", 2, 2, true},
               {"2 columns, Qt", 2, 1, false},
               {"4-up, Qt", 1, 4, false},
               {"2-up, Qt", 1, 2, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScopedPrinter printer(Writer(c.OwnWriter));
    FOptions.Columns = c.Columns;
    FOptions.ColumnRule = true;
    FOptions.PagesPerSheet = c.PerSheet;
    FOptions.PageFrame = true;
    FOptions.Distribution = dsPage; // the second file on a page of its own, beside the first
    std::unique_ptr<TPrintDocument> previewed;
    ASSERT_NO_FATAL_FAILURE(PrintAndPreview(printer.Get(), previewed));
    TPreviewBox box;
    RecordSheet(box, *previewed);

    // Reduced pages are looked at as closely as whole ones: text strokes thinner
    // than a pixel are where two rasterisers part.
    const int dpi = c.PerSheet == 4 ? 2 * ShotDpi : c.PerSheet == 2 ? 212 : ShotDpi;
    const TShots shots = Shots(SheetShot(box, previewed->SheetSize(), dpi), dpi, 1,
                               QString("-%1-%2-%3").arg(c.Columns).arg(c.PerSheet).arg(c.OwnWriter));
    // The sheet's shape: turned for two pages on one sheet.
    ASSERT_TRUE(shots.SameSheet());
    EXPECT_EQ(shots.Paper.width() > shots.Paper.height(), c.PerSheet == 2);
    const QRect area = shots.Area;
    const TInkComparison compared = shots.Compare();
    EXPECT_GT(compared.Paper.Ink, area.width() * area.height() / 200); // the sheet is not blank
    EXPECT_TRUE(compared.Agrees()) << compared;

    // The box itself shows the same ink on screen, the reduced pages at a zoom that
    // shows their text as large as a whole page's at 150 %.
    const int zoom = c.PerSheet == 4 ? 300 : c.PerSheet == 2 ? 212 : 150;
    TBoxShot shot;
    ASSERT_NO_FATAL_FAILURE(
        ShootBox(box, zoom, QString("box-%1-%2-%3").arg(c.Columns).arg(c.PerSheet).arg(c.OwnWriter), shot));
    const TInkComparison boxed = shot.Compare();
    if (c.PerSheet == 2) {
      // A reduction of 1/sqrt(2) puts glyph edges between pixels: one dark pixel in
      // a thousand may fall to the two rasterisers' rounding there.
      EXPECT_LE(boxed.Screen.Unmatched, boxed.Screen.Ink / 1000) << boxed;
      EXPECT_LE(boxed.Paper.Unmatched, boxed.Paper.Ink / 1000) << boxed;
      EXPECT_LE(std::abs(boxed.Screen.Ink - boxed.Paper.Ink), boxed.Paper.Ink / 50) << boxed;
    } else {
      EXPECT_TRUE(boxed.Agrees()) << boxed;
    }
  }
}

// A highlighted page of C in black and white and in colour: the bold keywords, the
// italic comments and the plain code show on screen in the faces the PDF draws them in,
// whether the body font has a bold and an italic of its own or not.
TEST_F(PreviewEqualsPrintTest, HighlightedPagesShowTheirBoldAndItalicAsPrinted) {
  std::string source = "/* A comment in italics, over\n   two lines. */\n#include <stdio.h>\n";
  for (int i = 1; i <= 30; ++i)
    source += "static int count" + std::to_string(i) + "(const char *s) { while (*s) return " +
              std::to_string(i) + "; return 0; } // done\n";
  WriteBytes(FDir.filePath("code.c"), source);
  struct TCase {
    const char* Name;
    THighlightMode Mode;
    const char* Face; // empty: the default body font
  } cases[] = {{"black and white, default font", hmMono, ""},
               {"colour, default font", hmColor, ""},
               {"black and white, DejaVu Sans Mono", hmMono, "DejaVu Sans Mono"},
               {"colour, DejaVu Sans Mono", hmColor, "DejaVu Sans Mono"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScopedPrinter printer(Writer(true));
    FOptions.Highlight = c.Mode;
    if (*c.Face) {
      TFont body = *FOptions.GetFont(BodyFont);
      body.Name = QString::fromUtf8(c.Face);
      FOptions.SetFont(BodyFont, &body);
    }
    std::unique_ptr<TPrintDocument> previewed;
    ASSERT_NO_FATAL_FAILURE(PrintAndPreview(printer.Get(), previewed, {"code.c"}));
    TPreviewBox box;
    Record(box, *previewed);
    const TShots shots = Shots(Replay(box.Page()), ShotDpi, 1, QString("-hl-%1").arg(c.Name));
    ASSERT_TRUE(shots.SameSheet());
    const QRect area = shots.Area;
    const TInkComparison compared = shots.Compare();
    EXPECT_GT(compared.Paper.Ink, area.width() * area.height() / 100);
    // As much ink on both, and the strokes of either within a pixel of the other's.
    EXPECT_LE(std::abs(compared.Screen.Ink - compared.Paper.Ink), compared.Paper.Ink / 50) << compared;
    const auto expectAgrees = [&](const QImage& shot, const QImage& printed, const QRect& shotArea,
                                  const QRect& printedArea) {
      const TInkComparison ink = c.Mode == hmColor
                                     ? CompareAligned(shot, printed, shotArea, printedArea, 96, 192)
                                     : CompareAligned(shot, printed, shotArea, printedArea);
      EXPECT_LE(ink.Screen.Unmatched, ink.Screen.Ink / 5000) << ink;
      EXPECT_LE(ink.Paper.Unmatched, ink.Paper.Ink / 5000) << ink;
    };
    expectAgrees(shots.Screen, shots.Paper, area, area);

    // The box itself on screen at 150 %, as a user sees the page.
    TBoxShot shot;
    ASSERT_NO_FATAL_FAILURE(ShootBox(box, 150, QString("hl-box-%1").arg(c.Name), shot));
    expectAgrees(shot.Shown, shot.Paper, shot.ShownArea(), shot.Inner);
  }
}

} // namespace

// Paper for binding: an odd page with the binding margin on its left and the marks
// of its wrapped rows, the even page after it mirrored, and the blank page before
// the next file, which begins on an odd page. The preview shows each as printed,
// on the writer of our own and on Qt's.
TEST_F(PreviewEqualsPrintTest, MirroredPagesMarksAndBlankPagesShowAsPrinted) {
  FOptions.FileAlign = faOdd;
  FOptions.BindingMargin = {15, luMillimeter};
  FOptions.MirrorMargins = true;
  FOptions.WrapMark = true;
  FOptions.Distribution = dsPage;
  TFont body = *FOptions.GetFont(BodyFont);
  body.Size = 28; // the lines wrap and the first file takes two pages
  FOptions.SetFont(BodyFont, &body);
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "own writer" : "Qt");
    TScopedPrinter printer(Writer(own));
    std::unique_ptr<TPrintDocument> previewed;
    ASSERT_NO_FATAL_FAILURE(PrintAndPreview(printer.Get(), previewed));
    // The second file begins on an odd page after a blank one.
    const int second = previewed->FirstPageOfFile(1);
    ASSERT_EQ(second % 2, 1);
    ASSERT_GT(second, 2);
    for (const int page : {1, 2, second - 1}) {
      SCOPED_TRACE(page);
      TPreviewBox box;
      RecordSheet(box, *previewed, page);
      const TShots shots =
          Shots(Replay(box.Page()), ShotDpi, page, QString("-binding-%1-%2").arg(page).arg(own));
      ASSERT_TRUE(shots.SameSheet());
      const QRect area = shots.Area;
      const TInkComparison compared = shots.Compare();
      EXPECT_GT(compared.Paper.Ink, area.width() * area.height() / 400); // header and footer at least
      EXPECT_TRUE(compared.Agrees()) << compared;
    }
  }
}

// Contents, underlay and booklet: the first sheet the preview shows is the one the
// printer gets, on both writers; the underlay's light grey counts as ink here.
TEST_F(PreviewEqualsPrintTest, ContentsUnderlayAndBookletShowAsPrinted) {
  struct TCase {
    const char* Name;
    bool Contents;
    const char* Underlay;
    bool Booklet;
    bool OwnWriter;
    bool Bound = false; // each file on a fresh sheet, a binding margin
  } cases[] = {{"contents, own writer", true, "", false, true},
               {"contents, Qt", true, "", false, false},
               {"underlay, own writer", false, "社外秘", false, true},
               {"underlay, Qt", false, "社外秘", false, false},
               {"booklet with contents and underlay, own writer", true, "DRAFT", true, true},
               {"booklet, Qt", false, "", true, false},
               {"bound booklet with contents, own writer", true, "DRAFT", true, true, true},
               {"bound contents, Qt", true, "", false, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScopedPrinter printer(Writer(c.OwnWriter));
    FOptions.PrintContents = c.Contents;
    FOptions.Underlay = QString::fromUtf8(c.Underlay);
    FOptions.Booklet = c.Booklet;
    FOptions.Distribution = dsPage;
    FOptions.FileAlign = c.Bound ? faSheet : faNone;
    FOptions.BindingMargin = {c.Bound ? 20.0 : 0.0, luMillimeter};
    std::unique_ptr<TPrintDocument> previewed;
    ASSERT_NO_FATAL_FAILURE(PrintAndPreview(printer.Get(), previewed));
    TPreviewBox box;
    RecordSheet(box, *previewed);
    const int dpi = c.Booklet ? 212 : ShotDpi;
    const TShots shots =
        Shots(SheetShot(box, previewed->SheetSize(), dpi), dpi, 1,
              QString("-office-%1-%2-%3-%4").arg(c.Contents).arg(c.Booklet).arg(c.OwnWriter).arg(c.Bound));
    ASSERT_TRUE(shots.SameSheet());
    const QRect area = shots.Area;
    const TInkComparison dark = CompareAligned(shots.Screen, shots.Paper, area, area);
    EXPECT_GT(dark.Paper.Ink, 100); // the sheet is not blank
    EXPECT_TRUE(dark.Agrees()) << dark;
    if (*c.Underlay) {
      // The underlay's grey: as much of it, in the same places.
      const TInkComparison light = CompareAligned(shots.Screen, shots.Paper, area, area, 230, 250);
      EXPECT_GT(light.Paper.Ink, dark.Paper.Ink + 1000);
      EXPECT_TRUE(light.Agrees()) << light;
    }
  }
}
