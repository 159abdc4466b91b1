// Scripts that need shaping, through both printers: the text reads back from the
// PDF, a row is never wider than its column when drawn alone, every row the layout
// counts is drawn, and the preview's canvas (Qt) puts the glyphs where the PDF
// writer does. A script no installed face covers is skipped.

#include "PdfTestUtil.h"

#include "engine/FileMan.h"
#include "text/FontFaces.h"
#include "printer/QtCanvas.h"
#include "printer/QtDeviceContext.h"
#include "text/ShapedText.h"
#include "pdf/PdfDeviceContext.h"
#include "pdf/PdfEmbeddedFont.h"
#include "pdf/PdfFont.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <set>

namespace {

struct TShapedCase {
  const char* Name;
  const char16_t* Text;
  bool RightToLeft; // read back by its characters: extraction may order them otherwise
};

const TShapedCase ShapedCases[] = {
    {"ArabicWord", u"مرحبا بالعالم العربي والكتابة المتصلة", true},
    {"HebrewWithDigits", u"שלום עולם 123 מספרים 4567 ועוד", true},
    {"DevanagariConjuncts", u"क्षत्रिय नमस्ते हिन्दी द्वारा", false},
    {"Thai", u"ภาษาไทย สวัสดีครับ ที่นี่", false},
    {"CombiningMarksOnLatin", u"Cafe\u0301 na\u0308ive man\u0303ana re\u0301sume\u0301 Zu\u0308rich", false},
    {"EnglishAndArabic", u"hello مرحبا بالعالم and world again", true},
};

// The text without blanks and without the marks poppler puts around
// right-to-left text.
QString Bare(const QString& s) {
  QString out;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (c.isSpace() || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)) continue;
    out.append(c);
  }
  return out.normalized(QString::NormalizationForm_C);
}

QString Sorted(QString s) {
  std::sort(s.begin(), s.end());
  return s;
}

std::string Utf8File(const QString& text, int lines) {
  std::string bytes;
  for (int i = 0; i < lines; ++i)
    bytes += text.toStdString() + "\n";
  return bytes;
}

class ShapedTextTest : public TPdfFileTest, public testing::WithParamInterface<TShapedCase> {
protected:
  void SetUp() override {
    TPdfFileTest::SetUp();
    if (IsSkipped()) return;
    FText = QString::fromUtf16(GetParam().Text);
    if (!Covered(FText)) GTEST_SKIP() << "no installed face covers " << GetParam().Name;
  }
  // Bare rows: no header, no footer, no line numbers.
  static void SetOptions(TPrintOptions& options, int leftMarginMm = 20, int rightMarginMm = 20) {
    options.SetDefaultFonts();
    TFont font = DefaultPrintFont();
    font.Size = 14;
    for (const TFontIndex role : {BodyFont, LineNumberFont, HeaderFont, FooterFont})
      options.SetFont(role, &font);
    options.PrintFlags = TPrintFlags{};
    options.SetMargin(MarginLeft, TLength{double(leftMarginMm), luMillimeter});
    options.SetMargin(MarginRight, TLength{double(rightMarginMm), luMillimeter});
  }

  QString FText;
};

// The PDF gives the characters back: in their order for left-to-right scripts,
// as the same characters for a right-to-left row.
TEST_P(ShapedTextTest, ReadsBackFromThePdf) {
  const QString file = Write("text.txt", Utf8File(FText, 1));
  const QString pdf = Path("text.pdf");
  TPrintOptions options;
  SetOptions(options);
  Print(pdf, {file}, options, NewWriter);
  EXPECT_TRUE(QpdfCheck(pdf));
  const QString back = Bare(PdfText(pdf));
  const QString want = Bare(FText);
  if (GetParam().RightToLeft)
    EXPECT_EQ(Sorted(back), Sorted(want)) << back.toStdString();
  else
    EXPECT_EQ(back, want);
}

// On a narrow column the line breaks into rows between clusters, each of which
// fits when measured alone, as the canvas draws it; both device contexts agree.
TEST_P(ShapedTextTest, RowsFitAloneAndEndBetweenClusters) {
  TDevicePair devices;
  TPdfDeviceContext& pdf = devices.Pdf;
  TQtDeviceContext& qt = devices.Qt;
  TFont font = DefaultPrintFont();
  font.Size = 14;
  devices.SelectFont(font);
  ASSERT_EQ(pdf.GetDeviceCaps(LOGPIXELSY), qt.GetDeviceCaps(LOGPIXELSY));
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, FText);
  for (const int width : {500, 900, 1500}) {
    SCOPED_TRACE(width);
    QStringView rest = FText;
    QString joined;
    int rows = 0;
    while (!rest.isEmpty() && rows < 200) {
      int fit = 0, qtFit = 0;
      ASSERT_TRUE(pdf.GetTextFit(rest, width, fit));
      ASSERT_TRUE(qt.GetTextFit(rest, width, qtFit));
      EXPECT_EQ(fit, qtFit);
      if (fit == 0) fit = 1; // nothing fits: the layout puts a cluster on the row anyway
      const QStringView row = rest.left(fit);
      EXPECT_LE(pdf.GetTextExtent(row).width(), width) << row.toString().toStdString();
      EXPECT_EQ(pdf.GetTextExtent(row).width(), qt.GetTextExtent(row).width());
      joined += row;
      graphemes.setPosition(joined.size());
      EXPECT_TRUE(graphemes.isAtBoundary()) << "row ends inside a cluster at " << joined.size();
      rest = rest.mid(fit);
      ++rows;
    }
    EXPECT_EQ(joined, FText);
  }
}

// Every row the layout counts on a narrow column is drawn: the PDF holds as many
// rows of text, and together they give the line back.
TEST_P(ShapedTextTest, RowsCountedAreRowsDrawn) {
  const QString file = Write("text.txt", Utf8File(FText, 1));
  const QString pdf = Path("narrow.pdf");
  TPrintOptions options;
  SetOptions(options, 85, 85);
  const TPrintedDoc doc = Print(pdf, {file}, options, NewWriter);
  int start = 0, rows = 0;
  doc.Doc->FileMan().GetLayout(0, 1, start, rows);
  EXPECT_GT(rows, 1);
  QStringList lines = PdfText(pdf).split(u'\n');
  lines.removeIf([](const QString& l) { return Bare(l).isEmpty(); });
  EXPECT_EQ(lines.size(), rows) << PdfText(pdf).toStdString();
  const QString back = Bare(lines.join(QString()));
  if (GetParam().RightToLeft)
    EXPECT_EQ(Sorted(back), Sorted(Bare(FText)));
  else
    EXPECT_EQ(back, Bare(FText));
}

// Through QPrinter (the canvas the preview and a queue draw with) the rows are the
// same and the glyphs lie within a pixel of where the PDF writer puts them.
TEST_P(ShapedTextTest, QtCanvasDrawsWhereThePdfWriterDraws) {
  const QString file = Write("text.txt", Utf8File(FText, 3));
  const QString a = Path("ours.pdf");
  const QString b = Path("qt.pdf");
  TPrintOptions options;
  SetOptions(options);
  const TPrintedDoc ours = Print(a, {file}, options, NewWriter);
  const TPrintedDoc qt = Print(b, {file}, options, QtWriter);
  ASSERT_EQ(ours.Pages, qt.Pages);
  EXPECT_TRUE(SameRows(*ours.Doc, *qt.Doc));
  EXPECT_TRUE(SameInk(a, b, 1));
}

// A combining mark is drawn from the face of its base, or the whole cluster from a
// face that has both: never the letter from one face and its mark from another.
TEST(ShapedClusters, AMarkIsDrawnFromTheFaceOfItsBase) {
  TFontFaces& faces = TFontFaces::For(DefaultPrintFont());
  const QString row = QStringLiteral(u"Cafe\u0301 na\u0308ive \u05E9\u05C1\u05B8 \u0628\u064E");
  const TShapedRow shaped = ShapedText::Shape(faces, 100, row);
  ASSERT_FALSE(shaped.Glyphs.empty());
  for (const TRowGlyph& g : shaped.Glyphs) {
    const QString cluster = row.mid(g.Cluster, g.ClusterEnd - g.Cluster);
    if (cluster.size() < 2 || g.Missing) continue;
    SCOPED_TRACE(cluster.toStdString());
    EXPECT_EQ(g.Face, faces.ClusterLookup(cluster) >> 1);
    EXPECT_TRUE(faces.ShapeFace(g.Face).HasAll(cluster));
    EXPECT_NE(g.Glyph, 0u);
  }
}

// Rows of any mix: scripts of both directions, marks, joiners, tabs, digits, CJK,
// characters beyond the BMP, a lone surrogate, a control character. Both device
// contexts agree, a row ends between grapheme clusters and fits alone, and every
// glyph's cluster lies inside its row.
TEST(ShapedMixes, RowsOfAnyMixFitAndAgree) {
  TDevicePair devices;
  TPdfDeviceContext& pdf = devices.Pdf;
  TQtDeviceContext& qt = devices.Qt;
  const TFont font = DefaultPrintFont();
  devices.SelectFont(font);
  const QStringList pieces = {
      QStringLiteral(u"abc "),
      QStringLiteral(u"\u0645\u0631\u062D\u0628\u0627 "),
      QStringLiteral(u"\u05E9\u05C1\u05B8"),
      QStringLiteral(u"123"),
      QStringLiteral(u"e\u0301"),
      QStringLiteral(u"\t"),
      QStringLiteral(u"日本語"),
      QStringLiteral(u"\U0001F468\u200D\U0001F469"),
      QStringLiteral(u"\U00020BB7"),
      QStringLiteral(u"\u0915\u094D\u0937"),
      QStringLiteral(u"\u0E19\u0E49\u0E33"),
      QString(QChar(0xD800)),
      QStringLiteral(u"\u0001"),
      QStringLiteral(u"(\u05D0)"),
      QStringLiteral(u"\u200F"),
      QStringLiteral(u"\uFE0F"),
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 150; ++round) {
    QString text;
    const int count = 1 + static_cast<int>(next() % 12);
    for (int i = 0; i < count; ++i)
      text += pieces[static_cast<qsizetype>(next() % pieces.size())];
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(pdf.GetTextExtent(text), qt.GetTextExtent(text));
    const TShapedRow row = ShapedText::Shape(TFontFaces::For(font), font.PixelHeight(1200), text);
    for (const TRowGlyph& g : row.Glyphs) {
      EXPECT_GE(g.Cluster, 0);
      EXPECT_LT(g.Cluster, g.ClusterEnd);
      EXPECT_LE(g.ClusterEnd, text.size());
    }
    const int width = 200 + static_cast<int>(next() % 1500);
    int fit = 0, qtFit = 0;
    ASSERT_TRUE(pdf.GetTextFit(text, width, fit));
    ASSERT_TRUE(qt.GetTextFit(text, width, qtFit));
    EXPECT_EQ(fit, qtFit);
    ASSERT_GE(fit, 0);
    ASSERT_LE(fit, text.size());
    if (fit > 0) EXPECT_LE(pdf.GetTextExtent(QStringView(text).left(fit)).width(), width);
    if (fit > 0 && fit < text.size()) {
      QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
      graphemes.setPosition(fit);
      EXPECT_TRUE(graphemes.isAtBoundary()) << fit;
    }
  }
}

// Shaped glyphs take ids of their own; when the surrogate range runs out, a
// character whose code point was given to one of them gets another id, so that no
// id draws two glyphs or reads back as two texts.
TEST(PdfClusterIds, NeverShareAnIdWithACharacter) {
  TFontFaces& faces = TFontFaces::For(DefaultPrintFont());
  TPdfFaceCache cache;
  TPdfFace& face = cache.Get(faces.Face(0).File, faces.Face(0).Index);
  if (face.Cff()) GTEST_SKIP() << "the default face has CFF outlines: its ids are its glyphs";
  TPdfEmbeddedFont font(face, 1, 1);
  const std::uint32_t a = face.Glyph(U'A');
  std::set<char16_t> ids;
  for (int i = 0; i < 2100; ++i) {
    const char16_t id = font.ClusterCid(a, std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
    EXPECT_TRUE(ids.insert(id).second) << i;
  }
  EXPECT_EQ(font.ClusterCid(a, u"\u4E00"), *ids.begin());
  ASSERT_TRUE(font.PastSurrogates());
  const char16_t taken = *ids.rbegin();
  ASSERT_GE(taken, 0xE000);
  const char16_t other = font.CharCid(taken, face.Glyph(taken));
  EXPECT_NE(other, taken);
  EXPECT_EQ(ids.count(other), 0u);
  EXPECT_EQ(font.CharCid(U'B', face.Glyph(U'B')), u'B');
  EXPECT_TRUE(QString::fromStdString(font.ToUnicodeCMap()).contains(QStringLiteral("<4E00>")));
}

// The preview records a page on a QPicture through the Qt canvas and replays it
// scaled: the shaped rows show where the PDF writer puts them.
TEST_P(ShapedTextTest, PreviewRecordingDrawsWhereThePdfWriterDraws) {
  const QString file = Write("text.txt", Utf8File(FText, 3));
  const QString pdf = Path("ours.pdf");
  TPrintOptions options;
  SetOptions(options);
  const TPrintedDoc ours = Print(pdf, {file}, options, NewWriter);
  const QImage printed = Raster(pdf, 1, 100);
  const QImage replayed = PreviewReplay(*ours.Doc, 1, ours.Printer->Get().Handle().GetDeviceCaps(LOGPIXELSY),
                                        100, printed.size());
  EXPECT_EQ(InkMissing(printed, replayed), 0) << "ink of the PDF not in the preview";
  EXPECT_EQ(InkMissing(replayed, printed), 0) << "ink of the preview not in the PDF";
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShapedTextTest, testing::ValuesIn(ShapedCases),
                         [](const testing::TestParamInfo<TShapedCase>& info) { return info.param.Name; });

} // namespace
