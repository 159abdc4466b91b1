// Rows tall enough for the ink they hold: Tibetan stacks, Myanmar and Khmer vowels
// and marks stacked on a letter make every row of their document taller, so that
// one row's ink never reaches the next; Japanese and Latin documents keep the body
// font's pitch. The rows the layout counts are the rows the pages draw.
#include "PdfTestUtil.h"

#include "text/FontFaces.h"

namespace {

struct TTallCase {
  const char* Name;
  const char16_t* Text;
};

const TTallCase TallCases[] = {
    {"TibetanStacks", u"བསྒྲུབས་ བརྒྱུད་ སྐྱོང་ ཕྱོགས་ རྣམ་ གྲྭ་ སྒྲིག་འགོད་ ཀྱི་ཡིག"},
    {"Myanmar", u"ကြီးဘုတ် ဗဟိုကို စာရင်းမှတ်က ဖမ်းကိုင်၊ မကိုင် ဆုံးဖြတ်ပေးတဲ့ တခု"},
    {"Khmer", u"កំណែ​នៅ​ក្នុង​កញ្ចប់​គឺ​ដូចគ្នា​នឹង​កំណែ​ដំឡើង​ចុង​ក្រោយ "
              u"។"},
    {"FourStackedMarks", u"a\u0301\u0302\u0303\u0304 e\u0308\u0301\u0300\u0306 o\u0323\u0324\u0325\u0326"},
};

// The first and last scanline with ink, or (-1, -1).
std::pair<int, int> InkRows(const QImage& page) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < page.height(); ++y) {
    const uchar* row = page.constScanLine(y);
    for (int x = 0; x < page.width(); ++x) {
      if (row[x] < 160) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

class TallRows : public TPdfFileTest {
protected:
  TPrintOptions& Options(bool lineNumbers = false) {
    FOptions.SetDefaultFonts();
    FOptions.PrintFlags = lineNumbers ? TPrintFlags{PrintLineNumber} : TPrintFlags{};
    return FOptions;
  }
  QString Lines(const QString& name, const std::string& line, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
      bytes += line + "\n";
    return Write(name, bytes);
  }
  // The pitch of a document of plain Latin text, as the body font gives it.
  int PlainPitch() {
    const QString plain = Lines(QStringLiteral("plain.txt"), "Plain text", 1);
    return Print(Path(QStringLiteral("plain.pdf")), {plain}, Options(), NewWriter).Doc->LinePitch();
  }
  TPrintOptions FOptions;
};

class TallRowsOf : public TallRows, public testing::WithParamInterface<TTallCase> {
protected:
  void SetUp() override {
    TallRows::SetUp();
    if (IsSkipped()) return;
    FText = QString::fromUtf16(GetParam().Text);
    if (!Covered(FText)) GTEST_SKIP() << "no installed face covers " << GetParam().Name;
  }
  QString FText;
};

// One line alone: its ink is shorter than the grown pitch (so repeated rows never
// meet) and starts below the body's top; both printers grow the rows alike.
TEST_P(TallRowsOf, InkOfARowNeverReachesTheNext) {
  const int plain = PlainPitch();
  const QString one = Lines(QStringLiteral("one.txt"), FText.toStdString(), 1);
  TPrintedDoc ours = Print(Path(QStringLiteral("one.pdf")), {one}, Options(), NewWriter);
  const int pitch = ours.Doc->LinePitch();
  EXPECT_GT(pitch, plain);
  // The row's text stands no higher than the body font puts it.
  EXPECT_GE(ours.Doc->Geometry().TextOffset, 0);
  const auto [top, bottom] = InkRows(Raster(Path(QStringLiteral("one.pdf")), 1, 300));
  ASSERT_GE(top, 0);
  // Pixels at 300 dpi of a page laid out at 1200.
  EXPECT_LT((bottom - top + 1) * 4, pitch);
  EXPECT_GE(top * 4, ours.Doc->BodyTop() - 4);
  TPrintedDoc qt = Print(Path(QStringLiteral("one-qt.pdf")), {one}, Options(), QtWriter);
  EXPECT_EQ(qt.Doc->LinePitch(), pitch);
  EXPECT_EQ(qt.Doc->RowsPerPage(), ours.Doc->RowsPerPage());
  // Lines cut at the edge instead of wrapped grow alike.
  TPrintOptions& cut = Options();
  cut.WrapStyle = wsNoWrap;
  EXPECT_EQ(Print(Path(QStringLiteral("cut.pdf")), {one}, cut, NewWriter).Doc->LinePitch(), pitch);
}

// A document of several pages of such lines: every page draws exactly the rows the
// layout gave it, numbered on, and the last line is on the last page.
TEST_P(TallRowsOf, RowsCountedAreRowsDrawn) {
  const QString file = Lines(QStringLiteral("many.txt"), FText.toStdString(), 150);
  TPrintedDoc printed = Print(Path(QStringLiteral("many.pdf")), {file}, Options(true), NewWriter);
  const int perPage = printed.Doc->RowsPerPage();
  ASSERT_GT(perPage, 0);
  ASSERT_EQ(printed.Pages, (150 + perPage - 1) / perPage);
  int line = 0;
  for (int page = 1; page <= printed.Pages; ++page) {
    const QString text =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                 Path(QStringLiteral("many.pdf")), QStringLiteral("-")});
    const int rows = std::min(perPage, 150 - line);
    for (int k = 0; k < rows; ++k) {
      ++line;
      EXPECT_TRUE(text.contains(QString::number(line) + QStringLiteral(" : "))) << "line " << line;
    }
    EXPECT_FALSE(text.contains(QString::number(line + 1) + QStringLiteral(" : ")));
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, TallRowsOf, testing::ValuesIn(TallCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Japanese text of a Shift_JIS file and Latin text of a UTF-8 one keep the body
// font's pitch, however many lines of tall ink another document holds.
TEST_F(TallRows, JapaneseAndLatinKeepThePitch) {
  const int plain = PlainPitch();
  const QString japanese =
      Lines(QStringLiteral("sjis.txt"), Sjis("日本語の文章です。ｶﾀｶﾅ、漢字「かな」"), 20);
  const QString latin = Lines(QStringLiteral("latin.txt"),
                              "Gr\xC3\xBC\xC3\x9F"
                              "e aus K\xC3\xB6ln, na\xC3\xAFve caf\xC3\xA9",
                              20);
  for (const QString& file : {japanese, latin}) {
    SCOPED_TRACE(file.toStdString());
    TPrintedDoc printed = Print(Path(QStringLiteral("out.pdf")), {file}, Options(), NewWriter);
    EXPECT_EQ(printed.Doc->LinePitch(), plain);
    EXPECT_EQ(printed.Doc->Geometry().TextOffset, 0);
  }
}

} // namespace
