// The text of shaped rows reads back through MuPDF as through poppler. MuPDF takes
// each glyph's text from ToUnicode and does not apply the marks that give a
// cluster its text, so every glyph of a cluster must give back a part of it: a
// glyph without one comes back as U+FFFD.
#include "PdfTestUtil.h"

#include "text/FontFaces.h"

#include <QStandardPaths>

// The text MuPDF reads from a PDF, as its own text output gives it.
static QString MuPdfText(const QString& pdf) {
  return RunTool(QStringLiteral("mutool"),
                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
                  QStringLiteral("-o"), QStringLiteral("-"), pdf});
}

namespace {

struct TReaderCase {
  const char* Name;
  const char16_t* Text;
};

const TReaderCase ReaderCases[] = {
    {"ThaiToneMarksAndSaraAm", u"เพื่อยอมรับ คำสั่งล้มเหลว ปิดไทเมอร์ที่ไม่ใช้งาน น้ำ"},
    {"KhmerSplitVowels",
     u"កំណែ​នៅ​ក្នុង​កញ្ចប់ គោល​ការណ៍ "
     u"ស្ត្រី"},
    {"BengaliTwoPartVowels", u"কোনো বোতাম খোলা হয়েছে"},
    {"TamilTwoPartVowels", u"கோப்பு தொடர்பு பொருள்"},
    {"DevanagariConjuncts", u"क्षत्रिय नमस्ते हिन्दी द्वारा"},
    {"MyanmarMedials", u"ကြီးဘုတ် ဗဟိုကို စာရင်းမှတ်က ဖမ်းကိုင်"},
    {"TibetanStacks", u"བསྒྲུབས་ བརྒྱུད་ སྐྱོང་ ཕྱོགས་"},
};

// The text without blanks and format characters (zero-width spaces and joiners).
QString Bare(const QString& s) {
  QString out;
  for (const QChar c : s)
    if (!c.isSpace() && c.category() != QChar::Other_Format) out.append(c);
  return out.normalized(QString::NormalizationForm_C);
}

class OtherReaders : public TPdfFileTest, public testing::WithParamInterface<TReaderCase> {
protected:
  void SetUp() override {
    TPdfFileTest::SetUp();
    if (IsSkipped()) return;
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
      GTEST_SKIP() << "mutool (mupdf-tools) is needed";
    FText = QString::fromUtf16(GetParam().Text);
    if (!Covered(FText)) GTEST_SKIP() << "no installed face covers " << GetParam().Name;
  }
  QString FText;
};

TEST_P(OtherReaders, MuPdfReadsTheTextBackWithoutReplacementCharacters) {
  const QString pdf = PrintLine(FText);
  const QString mupdf = MuPdfText(pdf);
  EXPECT_FALSE(mupdf.contains(QChar(0xFFFD))) << mupdf.toStdString();
  EXPECT_EQ(Bare(mupdf), Bare(FText));
}

// poppler orders a row's characters by where they stand: a mark that takes no
// room stands where the next letter begins, so its cluster carries its text; a
// cluster's text spans from its first glyph to the pen after its last, so a
// vowel sign drawn back over a Tibetan stack comes first. Every word reads back
// whole, in its order.
TEST_P(OtherReaders, PopplerReadsEveryWordWholeAndInOrder) {
  const QString pdf = PrintLine(FText);
  const QString poppler = PdfText(pdf);
  EXPECT_EQ(Bare(poppler), Bare(FText));
  EXPECT_EQ(poppler.simplified(), FText.simplified());
}

// Right-to-left rows read back in their order through both readers. poppler
// orders a row by position: it spreads a glyph's or a mark's text over it from
// the left and reads the row from the right, so a ligature (lam-alef) or a letter
// with its marks must come out whole. MuPDF takes the text in the order it is
// drawn, without reordering it, so the row must be drawn in its reading order,
// and a character that takes no room (a zero-width non-joiner) must not split a
// word for poppler.
struct TRightToLeftCase {
  const char* Name;
  const char16_t* Text;
};

const TRightToLeftCase RightToLeftCases[] = {
    {"ArabicLamAlefAndMarks", u"لا يمكن استعادة المعلومات، عذرًا انتهى الوقت"},
    {"ArabicWithLatinAndDigits", u"يحتاج التطبيق إلى استدعاء libpam مرة أخرى 42"},
    {"PersianNonJoiner", u"مقدار برای دسترسی‌پذیری استفاده می‌شود"},
    {"HebrewPoints", u"בְּרֵאשִׁית בָּרָא אֱלֹהִים"},
    {"YiddishLigatures", u"ייִדיש װאָס איז דאָס"},
};

class RightToLeftReadBack : public TPdfFileTest, public testing::WithParamInterface<TRightToLeftCase> {
protected:
  void SetUp() override {
    TPdfFileTest::SetUp();
    if (IsSkipped()) return;
    FText = QString::fromUtf16(GetParam().Text);
    if (!Covered(FText)) GTEST_SKIP() << "no installed face covers " << GetParam().Name;
    FPdf = PrintLine(FText);
  }
  QString FText;
  QString FPdf;
};

TEST_P(RightToLeftReadBack, PopplerReadsEveryWordWhole) {
  const QString poppler = PdfText(FPdf);
  EXPECT_EQ(Bare(poppler), Bare(FText)) << poppler.toStdString();
}

TEST_P(RightToLeftReadBack, MuPdfReadsTheRowInItsOrder) {
  if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
    GTEST_SKIP() << "mutool (mupdf-tools) is needed";
  const QString mupdf = MuPdfText(FPdf);
  EXPECT_EQ(Bare(mupdf), Bare(FText)) << mupdf.toStdString();
  // The non-joiner stays with the letter before it.
  if (FText.contains(QChar(0x200C))) {
    EXPECT_TRUE(mupdf.contains(QStringLiteral("دسترسی‌پذیری"))) << mupdf.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, RightToLeftReadBack, testing::ValuesIn(RightToLeftCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A control character in a line is drawn as a box and reads back as itself in
// both readers: without a character for it MuPDF gave a replacement character
// and poppler lost the rest of the row.
TEST_F(TPdfFileTest, ControlCharactersReadBackAsThemselves) {
  if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
    GTEST_SKIP() << "mutool (mupdf-tools) is needed";
  const QString line = QStringLiteral("is aliased to \u2018\x1b[1m%s\x1b[0m\u2019, 1.0 is \x0bright\x7f end");
  const QString pdf = PrintLine(line);
  const QString mupdf = MuPdfText(pdf);
  const auto strip = [](const QString& s) {
    QString out;
    for (const QChar c : s)
      if (!c.isSpace()) out.append(c);
    return out;
  };
  EXPECT_EQ(strip(mupdf), strip(line));
  EXPECT_EQ(strip(PdfText(pdf)), strip(line));
}

// Every marked span opened in a page is closed once: a second close ends the
// span around it (an artifact's, a bold face's second drawing) early. The header is bold in a face without a
// bold, drawn twice.
TEST_P(OtherReaders, MarkedSpansAreClosedOnce) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is needed";
  const QString file = Write("text.txt", (FText + u'\n' + FText + u'\n').toStdString());
  const QString pdf = Path("text.pdf");
  TPrintOptions options;
  SetFullOptions(options);
  TFont header = DefaultPrintFont();
  header.Style = fsBold;
  options.SetFont(HeaderFont, &header);
  Print(pdf, {file}, options, NewWriter);
  const QString plain = Path("plain.pdf");
  RunTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
                                   QStringLiteral("--decode-level=generalized"), pdf, plain});
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  int opened = 0;
  int closed = 0;
  int clusterSpans = 0;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine().trimmed();
    if (line.endsWith("BDC") || line.endsWith(" BMC")) ++opened;
    if (line == "EMC") ++closed;
    if (line.toLower().startsWith("/span<</actualtext<feff")) ++clusterSpans;
  }
  EXPECT_GT(opened, 0);
  EXPECT_EQ(closed, opened);
  // The shaped clusters were marked at all.
  EXPECT_GT(clusterSpans, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, OtherReaders, testing::ValuesIn(ReaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
