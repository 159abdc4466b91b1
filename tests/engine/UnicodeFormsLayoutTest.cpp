// Lines of Unicode files are laid out and drawn in the forms of a Unicode editor
// (Cyrillic and Greek narrow: single-byte wide on the fake device), lines of
// Japanese files in the default face's own; line numbers, headers and footers always
// in the fonts' own.
#include "EngineFixture.h"
#include "support/RecordingCanvas.h"

namespace {

class UnicodeFormsLayoutTest : public EngineTest {};

TEST_F(UnicodeFormsLayoutTest, CyrillicOfAUtf8FileIsNarrowAndOfAShiftJisFileWide) {
  // 17 letters and blanks: 85 pixels narrow, 150 in wide cells, on a row of 100.
  const char* const line = "Съешь же ещё этих\n";
  struct TCase {
    const char* what;
    bool sjis;
    bool ambiguousWide;
    int rows;
  } cases[] = {
      {"UTF-8", false, false, 1},
      {"UTF-8, wide forms kept", false, true, 2},
      {"Shift_JIS", true, false, 2},
      {"Shift_JIS, wide forms kept", true, true, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    FOptions.AmbiguousWide = c.ambiguousWide;
    auto doc = Doc({File("ru.txt", c.sjis ? Sjis(line) : std::string(line))});
    doc->PageCount();
    EXPECT_EQ(Layout(*doc, 0, 1).second, c.rows);
    TRecordingCanvas canvas;
    doc->DrawPage(1, canvas);
    for (const TCanvasOp& op : canvas.OpsOf(TCanvasOp::opText))
      EXPECT_EQ(op.Font.UnicodeForms, !c.sjis && !c.ambiguousWide) << op.Text.toStdString();
  }
}

TEST_F(UnicodeFormsLayoutTest, LineNumbersHeadersAndFootersKeepTheFontsOwnForms) {
  FOptions.PrintFlags = TPrintFlags{PrintLineNumber, PrintFileName, PrintPageNumber};
  SetBody(600, 4);
  FOptions.SetMargin(MarginTop, {40, luPoint});
  FOptions.SetMargin(MarginBottom, {FPrinter->Dc().GetDeviceCaps(PHYSICALHEIGHT) - 40 - 4 * 10.0, luPoint});
  const QString line = QStringLiteral("Ξεσκεπάζω την ψυχοφθόρα, Съешь же ещё");
  std::string text;
  for (int i = 0; i < 10; ++i)
    text += line.toStdString() + "\n";
  auto doc = Doc({File("el.txt", text)});
  ASSERT_GE(doc->PageCount(), 2);
  // One canvas for both pages, as in a print job: the page after a line of Unicode
  // text starts in the fonts' own forms.
  TRecordingCanvas canvas;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    canvas.Ops.clear();
    doc->DrawPage(page, canvas);
    int lines = 0;
    int others = 0;
    for (const TCanvasOp& op : canvas.OpsOf(TCanvasOp::opText)) {
      const bool lineText = op.Text == line;
      (lineText ? lines : others) += 1;
      EXPECT_EQ(op.Font.UnicodeForms, lineText) << op.Text.toStdString();
    }
    // The rows, and a number for each line, the file's name and the page's.
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(others, 4 + 2);
  }
}

} // namespace
