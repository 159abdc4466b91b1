// Options far outside what paper can hold (as a hand-edited settings file may carry
// them) either lay out within the page or fail with a message; never overflow,
// loop for ages or print black bars.
#include "EngineFixture.h"

#include "engine/PrintJob.h"
#include "printer/QtPrinter.h"
#include "support/RecordingCanvas.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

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
  ASSERT_EQ(fills.size(), 1u); // one dash as wide as the body
  EXPECT_EQ(fills[0].X1, 0);
  EXPECT_EQ(fills[0].X2, 100);
  // No thicker than the paper is high.
  EXPECT_EQ(fills[0].Y2 - fills[0].Y1, FPrinter->Dc().GetDeviceCaps(PHYSICALHEIGHT));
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
