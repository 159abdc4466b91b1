// Lines of Unicode files print as a Unicode text editor shows them: letters of
// ambiguous East Asian width (Cyrillic, Greek) in a narrow form, U+005C as a
// backslash; lines of Japanese files keep the default face's wide forms and its yen
// sign. Both printers measure what they draw.
#include "PdfTestUtil.h"

#include "pdf/PdfDeviceContext.h"
#include "printer/QtDeviceContext.h"
#include "platform/Codepage.h"

#include <QPageLayout>
#include <QPageSize>

namespace {

const QString Russian = QStringLiteral("Съешь же ещё этих мягких булок");
const QString Greek = QStringLiteral("Ξεσκεπάζω την ψυχοφθόρα βδελυγμία");

TEST(UnicodeForms, LettersOfAmbiguousWidthMeasureNarrowOnBothDevices) {
  TDevicePair devices;
  TPdfDeviceContext& pdf = devices.Pdf;
  TQtDeviceContext& qt = devices.Qt;
  const TFont font = DefaultPrintFont();
  for (TDeviceContext* dc : std::initializer_list<TDeviceContext*>{&pdf, &qt}) {
    dc->SelectFont(font);
    for (const QString& text : {Russian, Greek}) {
      SCOPED_TRACE(text.toStdString());
      const int wide = dc->GetTextExtent(text).width();
      dc->SetUnicodeForms(true);
      const int narrow = dc->GetTextExtent(text).width();
      // The mode measures; the font selected stays the one given.
      EXPECT_EQ(dc->CurrentFont(), font);
      dc->SetUnicodeForms(false);
      EXPECT_EQ(dc->GetTextExtent(text).width(), wide);
      // The default face's letters are full-width cells, a narrow form less than
      // three quarters of one.
      const int fullWidth = dc->GetTextExtent(u"あ").width();
      EXPECT_GE(wide, fullWidth * (text.size() - text.count(u' ')));
      EXPECT_LT(narrow * 4, wide * 3);
    }
  }
  // The two devices measure the same faces.
  pdf.SetUnicodeForms(true);
  qt.SetUnicodeForms(true);
  for (const QString& text : {Russian, Greek})
    EXPECT_NEAR(pdf.GetTextExtent(text).width(), qt.GetTextExtent(text).width(), text.size());
}

class UnicodeFormsPdf : public TPdfFileTest {
protected:
  TPrintOptions& Options() {
    FOptions.SetDefaultFonts();
    FOptions.PrintFlags = {}; // nothing but the text on the page
    return FOptions;
  }
  void SetBodySize(int points) {
    TFont body = *FOptions.GetFont(BodyFont);
    body.Size = points;
    FOptions.SetFont(BodyFont, &body);
  }
  // The rows of a file's first line.
  static int Rows(TPrintedDoc& printed) {
    int start = 0;
    int count = 0;
    printed.Doc->FileMan().GetLayout(0, 1, start, count);
    return count;
  }
  TPrintOptions FOptions;
};

// The left and right ends of a page's ink.
std::pair<int, int> InkColumns(const QImage& page) {
  int left = page.width();
  int right = -1;
  for (int y = 0; y < page.height(); ++y) {
    const uchar* row = page.constScanLine(y);
    for (int x = 0; x < page.width(); ++x) {
      if (row[x] >= 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return {left, right};
}

// A Russian and a Greek line of a UTF-8 file are laid out and drawn in narrow
// letters on either printer; with Format.AmbiguousWide they keep the wide cells.
TEST_F(UnicodeFormsPdf, RussianAndGreekLinesOfUtf8FilesPrintNarrow) {
  for (const QString& text : {Russian, Greek}) {
    for (const auto& [printer, name] :
         {std::pair{TPrinterMaker(NewWriter), "ours"}, std::pair{TPrinterMaker(QtWriter), "Qt's"}}) {
      SCOPED_TRACE(text.toStdString() + " on " + name);
      const QString file = Write("line.txt", (text + u'\n').toStdString());
      TPrintOptions& options = Options();
      options.AmbiguousWide = false;
      Print(Path("narrow.pdf"), {file}, options, printer);
      options.AmbiguousWide = true;
      Print(Path("wide.pdf"), {file}, options, printer);
      EXPECT_EQ(PdfText(Path("narrow.pdf")).simplified(), text);
      const auto [narrowLeft, narrowRight] = InkColumns(Raster(Path("narrow.pdf"), 1, 100));
      const auto [wideLeft, wideRight] = InkColumns(Raster(Path("wide.pdf"), 1, 100));
      ASSERT_GT(narrowRight, narrowLeft);
      EXPECT_LT((narrowRight - narrowLeft) * 4, (wideRight - wideLeft) * 3);

      // A line of twice the letters: two rows of wide cells, one of narrow letters.
      const QString doubled = Write("doubled.txt", (text + u' ' + text + u'\n').toStdString());
      options.AmbiguousWide = false;
      TPrintedDoc narrow = Print(Path("doubled-narrow.pdf"), {doubled}, options, printer);
      options.AmbiguousWide = true;
      TPrintedDoc wide = Print(Path("doubled-wide.pdf"), {doubled}, options, printer);
      EXPECT_EQ(Rows(narrow), 1);
      EXPECT_EQ(Rows(wide), 2);
      // Drawn in the letters it was measured in: twice the line and a blank.
      const auto [left, right] = InkColumns(Raster(Path("doubled-narrow.pdf"), 1, 100));
      EXPECT_LT((right - left) * 10, (narrowRight - narrowLeft) * 22);
    }
  }
}

// Whether the ink of a page is a backslash: a stroke from the top left to the bottom
// right, with little in the other two quarters of its box (where a steep stroke
// crosses the middle). A yen sign has as much there as in the first two: its arms
// spread to both sides.
bool InkIsBackslash(const QImage& page) {
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.constScanLine(y)[x] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < left) return false;
  const int midX = (left + right) / 2;
  const int midY = (top + bottom) / 2;
  long along = 0;
  long across = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (page.constScanLine(y)[x] < 128) ((x < midX) == (y < midY) ? along : across) += 1;
  return along > 0 && across * 3 < along;
}

// U+005C of a UTF-8 file reads back and draws as a backslash; the same byte of a
// Japanese file (or of ASCII alone, which reads as one) keeps the default face's yen
// sign, with the option or without.
TEST_F(UnicodeFormsPdf, ABackslashOfAUtf8FileIsABackslash) {
  TPrintOptions& options = Options();
  SetBodySize(72);
  const QString utf8 = Write("bom.txt", "\xEF\xBB\xBF\\\n");
  const QString ascii = Write("ascii.txt", "\\\n");
  Print(Path("utf8.pdf"), {utf8}, options, NewWriter);
  Print(Path("ascii.pdf"), {ascii}, options, NewWriter);
  EXPECT_TRUE(InkIsBackslash(Raster(Path("utf8.pdf"), 1, 100)));
  EXPECT_FALSE(InkIsBackslash(Raster(Path("ascii.pdf"), 1, 100)));
  options.AmbiguousWide = true;
  Print(Path("utf8-wide.pdf"), {utf8}, options, NewWriter);
  EXPECT_FALSE(InkIsBackslash(Raster(Path("utf8-wide.pdf"), 1, 100)));
}

// A C line in UTF-8 reads back with its backslash; the same line in a Shift_JIS file
// prints exactly as it does without the editor's forms.
TEST_F(UnicodeFormsPdf, ACLineReadsBackItsBackslashAndShiftJisPrintsAsBefore) {
  TPrintOptions& options = Options();
  const std::string line = "    printf(\"a\\n\"); /* ";
  const QString utf8 = Write("hello.c", line + "Grüße, \xD0\x9C\xD0\xB8\xD1\x80 */\n");
  Print(Path("utf8.pdf"), {utf8}, options, NewWriter);
  EXPECT_TRUE(PdfText(Path("utf8.pdf")).contains(QStringLiteral("printf(\"a\\n\");")));

  const QString sjis = Write("sjis.c", line + QStringToCp932(QStringLiteral("日本語、Мир °C ─ */")) + "\n");
  options.AmbiguousWide = false;
  Print(Path("sjis.pdf"), {sjis}, options, NewWriter);
  options.AmbiguousWide = true;
  Print(Path("sjis-wide.pdf"), {sjis}, options, NewWriter);
  const QImage one = Raster(Path("sjis.pdf"), 1, 100);
  const QImage two = Raster(Path("sjis-wide.pdf"), 1, 100);
  EXPECT_EQ(one, two);
  EXPECT_GT(InkColumns(one).second, 0);
}

} // namespace
