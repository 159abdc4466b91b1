// Decomposed text (conjoining jamo, letters followed by their marks) prints as its
// composed form does: the same glyphs from the same faces at the same width, so
// NFD Hangul shows syllables, not scattered jamo. The rows keep the file's own
// offsets, and the PDF gives back the file's characters, not their composed form.
#include "PdfTestUtil.h"

#include "pdf/PdfDeviceContext.h"
#include "printer/QtDeviceContext.h"
#include "text/FontFaces.h"
#include "text/Graphemes.h"
#include "text/ShapedText.h"

#include <QPageLayout>
#include <QPageSize>

namespace {

struct TComposedCase {
  const char* Name;
  const char16_t* Text; // composed; the test decomposes it
};

const TComposedCase ComposedCases[] = {
    {"Hangul", u"대한민국의 헌법은 국민의 자유와 권리를 보장한다. 값 닭 읊"},
    {"LatinMarks", u"Café naïve Ångström résumé Zürich"},
    {"GreekTonos", u"Ελληνικά γλώσσα άέήίόύώ"},
    {"KanaSoundMarks", u"がぎぐげご パピプペポ ヴ"},
    {"Vietnamese", u"Tiếng Việt có dấu: ệ ở ữ"},
};

QString Decomposed(const QString& s) {
  return s.normalized(QString::NormalizationForm_D);
}

class ComposedText : public TPdfFileTest, public testing::WithParamInterface<TComposedCase> {
protected:
  void SetUp() override {
    TPdfFileTest::SetUp();
    if (IsSkipped()) return;
    FComposed = QString::fromUtf16(GetParam().Text);
    FDecomposed = Decomposed(FComposed);
    ASSERT_NE(FComposed, FDecomposed);
    if (!Covered(FComposed)) GTEST_SKIP() << "no installed face covers " << GetParam().Name;
  }
  const TPrintOptions& Options() {
    FOptions.SetDefaultFonts();
    FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
    return FOptions;
  }
  TPrintOptions FOptions;
  QString FComposed;
  QString FDecomposed;
};

// The shaped row of the decomposed text has the composed text's glyphs, faces and
// width, and each glyph's cluster is a whole grapheme cluster of the decomposed
// text: offsets stay those of the file.
TEST_P(ComposedText, ShapesAsTheComposedForm) {
  TFontFaces& faces = TFontFaces::For(DefaultPrintFont());
  const TShapedRow composed = ShapedText::Shape(faces, 167, FComposed);
  const TShapedRow decomposed = ShapedText::Shape(faces, 167, FDecomposed);
  ASSERT_EQ(decomposed.Glyphs.size(), composed.Glyphs.size());
  EXPECT_DOUBLE_EQ(decomposed.Width, composed.Width);
  TGraphemes graphemes(FDecomposed);
  TTextOffset expected = 0;
  for (std::size_t i = 0; i < composed.Glyphs.size(); ++i) {
    const TRowGlyph& c = composed.Glyphs[i];
    const TRowGlyph& d = decomposed.Glyphs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Glyph, c.Glyph);
    EXPECT_EQ(d.Face, c.Face);
    EXPECT_FALSE(d.Missing);
    EXPECT_DOUBLE_EQ(d.X, c.X);
    EXPECT_EQ(d.Cluster, expected);
    EXPECT_EQ(d.ClusterEnd, graphemes.Next(d.Cluster));
    expected = d.ClusterEnd;
  }
  EXPECT_EQ(expected, FDecomposed.size());
}

// Both device contexts measure the decomposed text as wide as the composed one,
// and a narrow column breaks both into the same rows (at the same clusters).
TEST_P(ComposedText, MeasuresAndBreaksAsTheComposedForm) {
  TDevicePair devices;
  TPdfDeviceContext& pdf = devices.Pdf;
  TQtDeviceContext& qt = devices.Qt;
  for (TDeviceContext* dc : std::initializer_list<TDeviceContext*>{&pdf, &qt}) {
    dc->SelectFont(DefaultPrintFont());
    dc->SetUnicodeForms(true);
    const int width = dc->GetTextExtent(FComposed).width();
    EXPECT_EQ(dc->GetTextExtent(FDecomposed).width(), width);
    for (const int limit : {width / 3, width / 2, width - 1}) {
      int composedFit = 0;
      int decomposedFit = 0;
      ASSERT_TRUE(dc->GetTextFit(FComposed, limit, composedFit));
      ASSERT_TRUE(dc->GetTextFit(FDecomposed, limit, decomposedFit));
      EXPECT_EQ(Decomposed(FComposed.left(composedFit)), FDecomposed.left(decomposedFit)) << limit;
    }
  }
}

// Printed, the decomposed file's page is the composed file's page, pixel for
// pixel, and the text that reads back is the file's own, decomposed.
TEST_P(ComposedText, PrintsAsTheComposedFormAndReadsBackAsTheFile) {
  QDir(FDir.path()).mkdir(QStringLiteral("c"));
  QDir(FDir.path()).mkdir(QStringLiteral("d"));
  std::string composed, decomposed;
  for (int i = 0; i < 3; ++i) {
    composed += FComposed.toStdString() + "\n";
    decomposed += FDecomposed.toStdString() + "\n";
  }
  const QString c = Write(QStringLiteral("c/text.txt"), composed);
  const QString d = Write(QStringLiteral("d/text.txt"), decomposed);
  Print(Path(QStringLiteral("c.pdf")), {c}, Options(), NewWriter, Path(QStringLiteral("c/")));
  Print(Path(QStringLiteral("d.pdf")), {d}, Options(), NewWriter, Path(QStringLiteral("d/")));
  EXPECT_TRUE(QpdfCheck(Path(QStringLiteral("d.pdf"))));
  EXPECT_EQ(Raster(Path(QStringLiteral("d.pdf")), 1, 100), Raster(Path(QStringLiteral("c.pdf")), 1, 100));
  const QStringList lines = PdfText(Path(QStringLiteral("d.pdf"))).split(u'\n');
  // Each line behind its number, as the file holds it.
  const auto asInFile = [&](const QString& l) { return l.endsWith(QStringLiteral(": ") + FDecomposed); };
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), asInFile), 3) << lines.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scripts, ComposedText, testing::ValuesIn(ComposedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Composing never replaces a character by another: a CJK compatibility ideograph
// (which NFC maps to its unified twin) keeps its own glyph and reads back as
// itself, in a Shift_JIS file and in a UTF-8 one, also before a mark.
TEST_F(TPdfFileTest, ACompatibilityIdeographStaysItself) {
  const QString sjis = Write(QStringLiteral("sjis.txt"), "\x8D\x82\xED\x95\x8E\x73\n"); // 高﨑市
  const QString utf8 =
      Write(QStringLiteral("utf8.txt"), QStringLiteral(u"高﨑市 \uFA11\u0301\n").toStdString());
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = {};
  Print(Path(QStringLiteral("out.pdf")), {sjis, utf8}, options, NewWriter);
  const QString text = PdfText(Path(QStringLiteral("out.pdf")));
  EXPECT_EQ(text.count(QChar(0xFA11)), 3) << text.toStdString();
  EXPECT_FALSE(text.contains(QChar(0x5D0E)));
}

} // namespace
