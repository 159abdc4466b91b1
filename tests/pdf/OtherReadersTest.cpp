// The text of shaped rows reads back through MuPDF as through poppler. MuPDF takes
// each glyph's text from ToUnicode and does not apply the marks that give a
// cluster its text, so every glyph of a cluster must give back a part of it: a
// glyph without one comes back as U+FFFD.
#include "PdfTestUtil.h"

#include "text/FontFaces.h"

#include <QStandardPaths>

namespace {

struct TReaderCase {
  const char* Name;
  const char16_t* Text;
};

const TReaderCase ReaderCases[] = {
    {"ThaiToneMarksAndSaraAm", u"เพื่อยอมรับ คำสั่งล้มเหลว ปิดไทเมอร์ที่ไม่ใช้งาน น้ำ"},
    {"KhmerSplitVowels", u"កំណែ​នៅ​ក្នុង​កញ្ចប់ គោល​ការណ៍ "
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
  const QString file = Write("text.txt", (FText + u'\n').toStdString());
  const QString pdf = Path("text.pdf");
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = {};
  Print(pdf, {file}, options, NewWriter);
  const QString mupdf = RunTool(QStringLiteral("mutool"),
                                {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                 QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"), pdf});
  EXPECT_FALSE(mupdf.contains(QChar(0xFFFD))) << mupdf.toStdString();
  EXPECT_EQ(Bare(mupdf), Bare(FText));
}

INSTANTIATE_TEST_SUITE_P(Scripts, OtherReaders, testing::ValuesIn(ReaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
