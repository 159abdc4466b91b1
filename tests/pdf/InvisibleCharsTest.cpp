// Default-ignorable characters (the soft hyphen, bidi controls, joiners, variation
// selectors, tags) take no room and draw nothing, in the PDF writer and on Qt's
// devices alike; a soft hyphen prints as a hyphen only where its row breaks.
#include "PdfTestUtil.h"

#include "pdf/PdfDeviceContext.h"
#include "printer/QtDeviceContext.h"

#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>

namespace {

const char16_t* const Invisibles[] = {
    u"\u00AD",
    u"\u200E",
    u"\u200F",
    u"\u202A",
    u"\u202C",
    u"\u2066",
    u"\u2069",
    u"\u200D",
    u"\u2060",
    u"\uFEFF",
    u"\uFE0F",
    u"\u034F",
    u"\U000E0061\U000E007F",
};

TEST(InvisibleChars, TakeNoRoomOnEitherDevice) {
  TDevicePair devices;
  TPdfDeviceContext& pdf = devices.Pdf;
  TQtDeviceContext& qt = devices.Qt;
  devices.SelectFont(DefaultPrintFont());
  const QString plain = QStringLiteral("Donaudampf");
  const int width = pdf.GetTextExtent(plain).width();
  for (const char16_t* invisible : Invisibles) {
    const QString text = QStringLiteral("Donau") + QString::fromUtf16(invisible) + QStringLiteral("dampf");
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(pdf.GetTextExtent(text).width(), width);
    EXPECT_EQ(qt.GetTextExtent(text).width(), qt.GetTextExtent(plain).width());
  }
}

class InvisibleCharsPdf : public TPdfFileTest {};

// A UTF-8 file with every invisible character between the letters of a word prints
// exactly the ink of the word alone.
TEST_F(InvisibleCharsPdf, DrawNothing) {
  QString withThem = QStringLiteral("D");
  for (const char16_t* invisible : Invisibles)
    withThem += QString::fromUtf16(invisible) + u'o';
  QString without = QStringLiteral("D") + QString(std::size(Invisibles), u'o');
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = {}; // no header naming the file
  const QString a = Write("with.txt", (withThem + u'\n').toStdString());
  const QString b = Write("without.txt", (without + u'\n').toStdString());
  Print(Path("with.pdf"), {a}, options, NewWriter);
  Print(Path("without.pdf"), {b}, options, NewWriter);
  EXPECT_TRUE(SameInk(Path("with.pdf"), Path("without.pdf"), 1));
}

// In a narrow column "Donau­dampf­schiff" breaks at its soft hyphens, which print
// as hyphens at the row ends and nowhere else.
TEST_F(InvisibleCharsPdf, ASoftHyphenPrintsOnlyWhereItsRowBreaks) {
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = {};
  options.WrapStyle = wsLeft;
  options.WordWrap = true;
  const QString word = QStringLiteral("Donau\u00ADdampf\u00ADschiff");
  const QString wide = Write("wide.txt", (word + u'\n').toStdString());
  Print(Path("wide.pdf"), {wide}, options, NewWriter);
  // The text keeps the file's characters, soft hyphens included.
  const auto shown = [](QString text) { return text.remove(QChar(0x00AD)); };
  EXPECT_FALSE(PdfText(Path("wide.pdf")).contains(u'-'));
  EXPECT_TRUE(shown(PdfText(Path("wide.pdf"))).contains(QStringLiteral("Donaudampfschiff")));
  // A column of ten letters of the default face (1.76 mm each): the line takes
  // three rows.
  options.SetMargin(MarginLeft, {20.0, luMillimeter});
  options.SetMargin(MarginRight, {172.0, luMillimeter});
  const QString narrow = Write("narrow.txt", (QStringLiteral("Die ") + word + u'\n').toStdString());
  Print(Path("narrow.pdf"), {narrow}, options, NewWriter);
  // As laid out: poppler would join a row that ends with a hyphen to the next.
  const QString text = shown(PdfText(Path("narrow.pdf"), true));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Donau- *\n")))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("dampf- *\n")))) << text.toStdString();
  EXPECT_EQ(text.count(u'-'), 2) << text.toStdString();
}

} // namespace
