// Options far outside what paper can hold (as a hand-edited settings file may carry
// them) either lay out within the page or fail with a message; never overflow,
// loop for ages or print black bars.
#include "EngineFixture.h"

#include "engine/PrintJob.h"
#include "printer/QtPrinter.h"
#include "support/RecordingCanvas.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QDir>

#include <functional>

class HostileOptionsTest : public EngineTest {
protected:
  // The error message of laying out, empty when it succeeds.
  static QString LayoutError(TPrintDocument& doc) {
    try {
      doc.PageCount();
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  TFont HugeFont(int size) const {
    TFont font = *FOptions.GetFont(BodyFont);
    font.Size = size;
    return font;
  }
};

TEST_F(HostileOptionsTest, LengthsAndFontSizesBeyondThePage) {
  const int pageWidth = FPrinter->Dc().GetDeviceCaps(PHYSICALWIDTH);
  struct Case {
    const char* name;
    std::function<void()> setUp;
    QString error; // empty: lays out
    int bodyRight = -1;
  } cases[] = {
      {"left margin 1e300mm",
       [&] {
         FOptions.SetMargin(MarginLeft, {1e300, luMillimeter});
       },
       Str::BodyTooSmall()},
      {"top margin 3e9pt",
       [&] {
         FOptions.SetMargin(MarginTop, {3e9, luPoint});
       },
       Str::BodyTooSmall()},
      // A negative margin is the printer's border: here the paper's edge.
      {"right margin -1e300pt",
       [&] {
         FOptions.SetMargin(MarginRight, {-1e300, luPoint});
       },
       {},
       pageWidth},
      {"bottom margin -3e9in",
       [&] {
         FOptions.SetMargin(MarginBottom, {-3e9, luInch});
       },
       {},
       100},
      {"header separator 1e300pt",
       [&] {
         FOptions.PrintFlags = TPrintFlags{PrintFileName};
         FOptions.SepHeader = {1e300, luPoint};
       },
       Str::BodyTooSmall()},
      {"footer separator 3e9pt",
       [&] {
         FOptions.PrintFlags = TPrintFlags{PrintPageNumber};
         FOptions.SepFooter = {3e9, luPoint};
       },
       Str::BodyTooSmall()},
      // The measurer's metrics stop growing long before such sizes (as a real font
      // engine's do): the size itself must be refused.
      {"body font 100000pt",
       [&] {
         FPrinter->Dc().FixedHeight = 10;
         const TFont font = HugeFont(100000);
         FOptions.SetFont(BodyFont, &font);
       },
       Str::FontTooLarge()},
      {"header font of the largest int",
       [&] {
         FPrinter->Dc().FixedHeight = 10;
         FOptions.PrintFlags = TPrintFlags{PrintDate};
         const TFont font = HugeFont(2147483647);
         FOptions.SetFont(HeaderFont, &font);
       },
       Str::FontTooLarge()},
      // Measured at their size, such fonts leave no row on the page: the message
      // names the font, not the margins.
      {"body font 100000pt measured as it is",
       [&] {
         const TFont font = HugeFont(100000);
         FOptions.SetFont(BodyFont, &font);
       },
       Str::FontTooLarge()},
      {"header font 100000pt measured as it is",
       [&] {
         FOptions.PrintFlags = TPrintFlags{PrintFileName};
         const TFont font = HugeFont(100000);
         FOptions.SetFont(HeaderFont, &font);
       },
       Str::FontTooLarge()},
      {"line number font 100000pt measured as it is",
       [&] {
         FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
         const TFont font = HugeFont(100000);
         FOptions.SetFont(LineNumberFont, &font);
       },
       Str::FontTooLarge()},
      // A font that is not printed is not refused.
      {"unused footer font",
       [&] {
         const TFont font = HugeFont(100000);
         FOptions.SetFont(FooterFont, &font);
       },
       {},
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FOptions.PrintFlags = TPrintFlags{};
    FOptions.SetDefaultFonts();
    FOptions.SepHeader = FOptions.SepFooter = {6, luPoint};
    SetBody(100, 10);
    FPrinter->Dc().FixedHeight = 0;
    c.setUp();
    auto doc = Doc({Lines("a", 3)});
    EXPECT_EQ(LayoutError(*doc), c.error);
    if (c.error.isEmpty()) {
      EXPECT_EQ(doc->BodyRight(), c.bodyRight);
      TRecordingCanvas canvas;
      EXPECT_NO_THROW(doc->DrawPage(1, canvas));
      EXPECT_EQ(canvas.OpsOf(TCanvasOp::opText).size(), 3u);
    }
  }
}

// When the body cannot hold a row of text, the message names what took the room.
TEST_F(HostileOptionsTest, ABodyTooSmallNamesTheCause) {
  struct TCase {
    const char* Name;
    std::function<void()> SetUp;
    QString Error;
  } cases[] = {
      {"margins",
       [&] {
         FOptions.SetMargin(MarginLeft, {1e300, luMillimeter});
       },
       Str::BodyTooSmall()},
      {"column gap",
       [&] {
         FOptions.Columns = 2;
         FOptions.ColumnGap = {500, luPoint};
       },
       Str::BodyTooSmallForColumnGap()},
      {"binding margin",
       [&] {
         FOptions.BindingMargin = {300, luMillimeter};
       },
       Str::BodyTooSmallForBinding()},
      {"binding margin, mirrored",
       [&] {
         FOptions.BindingMargin = {300, luMillimeter};
         FOptions.MirrorMargins = true;
       },
       Str::BodyTooSmallForBinding()},
      {"line-number format",
       [&] {
         FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
         FOptions.SetFormat(FormatLineNumber, QStringLiteral("%30d: "));
       },
       Str::BodyTooSmallForLineNumbers()},
      {"line-number font",
       [&] {
         FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
         TFont font = *FOptions.GetFont(BodyFont);
         font.Size = 80; // 8 times as wide as the body font's digits
         FOptions.SetFont(LineNumberFont, &font);
         SetBody(100, 10);
       },
       Str::BodyTooSmallForLineNumbers()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintOptions fresh;
    fresh.SetDefaultFonts();
    FOptions.Assign(fresh);
    FOptions.PrintFlags = TPrintFlags{};
    SetBody(100, 10);
    c.SetUp();
    auto doc = Doc({Lines("a", 3)});
    EXPECT_EQ(LayoutError(*doc), c.Error);
  }
}

TEST_F(HostileOptionsTest, ADottedRuleOfAnyWidthHasFewDashes) {
  // 10 × this width is just above 2^32 pixels: stepping from dash to dash in int
  // would wrap around to a step of 4 pixels.
  FOptions.Distribution = dsDotted;
  FOptions.RuleWidth = {429496730, luPoint};
  auto doc = Doc({Lines("a", 1), Lines("b", 1)});
  ASSERT_EQ(doc->PageCount(), 1);
  TRecordingCanvas canvas;
  doc->DrawPage(1, canvas);
  const auto fills = canvas.OpsOf(TCanvasOp::opFill);
  // The rule is kept to a row's height (10), its dashes 60 wide, 100 apart.
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].X1, 0);
  EXPECT_EQ(fills[0].X2, 60);
  // No thicker than a row.
  EXPECT_EQ(fills[0].Y2 - fills[0].Y1, 10);
}

// A rule from a hand-edited settings file as wide as the page, or wider than any
// page, is kept to a row's height: the page prints its text, not a black field.
TEST_F(HostileOptionsTest, ARuleIsNeverThickerThanARow) {
  for (const TLength width :
       {TLength{30, luCentimeter}, TLength{1e308, luCentimeter}, TLength{11, luPoint}}) {
    SCOPED_TRACE(width.Value);
    FOptions.Distribution = dsSolid;
    FOptions.PrintFlags = TPrintFlags{PrintFileName, PrintPageNumber};
    FOptions.RuleWidth = width;
    auto doc = Doc({Lines("a", 1), Lines("b", 1)});
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(doc->Geometry().RuleWidth, doc->Geometry().LineHeight);
    TRecordingCanvas canvas;
    doc->DrawPage(1, canvas);
    const auto fills = canvas.OpsOf(TCanvasOp::opFill);
    ASSERT_EQ(fills.size(), 3u); // the header's, the footer's and the one between the files
    for (const TCanvasOp& f : fills)
      EXPECT_LE(f.Y2 - f.Y1, 10);
    EXPECT_EQ(canvas.OpsOf(TCanvasOp::opText).size(), 4u); // header, footer, a1, b1
  }
  // A rule of ordinary width is drawn as it is.
  FOptions.RuleWidth = {3, luPoint};
  auto doc = Doc({Lines("a", 1)});
  doc->PageCount();
  EXPECT_EQ(doc->Geometry().RuleWidth, 3);
}

// A header text longer than its space gives way: a path loses its start (the file's
// own name stays) and never runs into the date or off the paper; a date or a page
// number wider than the body loses its end.
TEST_F(HostileOptionsTest, HeaderTextsAreElidedToTheirSpace) {
  SetBody(400, 10); // 80 single-byte characters
  const QString dir = QString(120, u'd');
  QDir(FDir.path()).mkdir(dir);
  const QString name = dir + "/the-file-itself.txt";
  FOptions.PrintFlags = TPrintFlags{PrintFileName, PrintDate, PrintPageNumber};
  FOptions.SetFormat(FormatDate, QStringLiteral("yyyy-MM-dd"));
  auto doc = Doc({File(name, "text\n")});
  ASSERT_EQ(doc->PageCount(), 1);
  TRecordingCanvas canvas;
  doc->DrawPage(1, canvas);
  const auto texts = canvas.OpsOf(TCanvasOp::opText);
  ASSERT_GE(texts.size(), 3u);
  const TCanvasOp& path = texts[1];
  const TCanvasOp& date = texts[2];
  EXPECT_TRUE(path.Text.startsWith(QChar(0x2026))) << path.Text.toStdString();
  EXPECT_TRUE(path.Text.endsWith("/the-file-itself.txt")) << path.Text.toStdString();
  const int pathWidth = 10 + 5 * (static_cast<int>(path.Text.size()) - 1); // the ellipsis is double-byte
  EXPECT_EQ(path.X1, 0);
  EXPECT_EQ(date.Text.size(), 10);
  EXPECT_EQ(date.X1, 400 - 50);
  EXPECT_LE(path.X1 + pathWidth, date.X1 - 10) << "two blanks between them";
  EXPECT_GT(path.X1 + pathWidth, date.X1 - 20) << "no more room lost than that";

  // Alone on its line the path takes the whole width; a date format that makes a
  // text wider than the body keeps its start.
  FOptions.SetFormat(FormatDate, QStringLiteral("yyyy-MM-dd ").repeated(10));
  FOptions.PrintFlags = TPrintFlags{PrintDate};
  auto dated = Doc({File("a.txt", "text\n")});
  ASSERT_EQ(dated->PageCount(), 1);
  TRecordingCanvas dateCanvas;
  dated->DrawPage(1, dateCanvas);
  const auto dateTexts = dateCanvas.OpsOf(TCanvasOp::opText);
  ASSERT_GE(dateTexts.size(), 1u);
  EXPECT_TRUE(dateTexts[0].Text.endsWith(QChar(0x2026)));
  EXPECT_GE(dateTexts[0].X1, 0);
}

TEST(HostileFontSize, AFontTooLargeForTheBodyIsRefusedOnARealPrinter) {
  QTemporaryDir dir;
  TScopedPrinter printer(TQtPrinter::CreatePdfPrinter(dir.filePath("huge.pdf"), 600));
  TPrintOptions options;
  options.SetDefaultFonts();
  TFont font = *options.GetFont(BodyFont);
  font.Size = 100000;
  options.SetFont(BodyFont, &font);
  const QString text = dir.filePath("a.txt");
  WriteBytes(text, "hello world\n");
  TPrintDocument doc;
  doc.SetOptions(options);
  doc.AddFile(text);
  try {
    PrintPages(doc, printer.Get(), QStringLiteral("huge"));
    ADD_FAILURE() << "printed black bars";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Str::FontTooLarge());
  }
}
