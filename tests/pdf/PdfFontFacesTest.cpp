// Faces as the user chooses them: OpenType faces of CFF outlines go into the PDF as
// themselves, faces that cannot be embedded give way to one face everywhere (and
// the substitution is named), fallback faces are the ones Qt draws, and a negative
// size is a cell height.

#include "PdfTestUtil.h"

#include "conv/FileConv.h"
#include "engine/FileMan.h"
#include "main/BatchPrint.h"
#include "platform/SysUtils.h"
#include "platform/Codepage.h"
#include "text/FontFaces.h"
#include "pdf/PdfDeviceContext.h"
#include "pdf/PdfFont.h"
#include "res/Strings.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>

#include <set>

namespace {

// The family Qt reports for a font names the family asked for; Qt adds a foundry
// only where two foundries share the family.
bool SameFamily(const QString& got, const QString& wanted) {
  return got == wanted || wanted.startsWith(got + QStringLiteral(" [")) ||
         got.startsWith(wanted + QStringLiteral(" ["));
}

class PdfFontFacesTest : public TPdfFileTest {
protected:
  static void SetFonts(TPrintOptions& options, const TFont& font) {
    SetFullOptions(options);
    for (const TFontIndex role : {BodyFont, LineNumberFont, HeaderFont, FooterFont})
      options.SetFont(role, &font);
  }
  // The same rows through both printers and ink within a pixel of each other on
  // the first page.
  void ExpectAlike(const QString& file, const TFont& font, const QString& a, const QString& b) {
    TPrintOptions options;
    SetFonts(options, font);
    // Names relative to the folder, so that the header does not carry the temporary
    // folder's random name.
    const TPrintedDoc ours = Print(a, {file}, options, NewWriter, FDir.path() + u'/');
    const TPrintedDoc qt = Print(b, {file}, options, QtWriter, FDir.path() + u'/');
    EXPECT_TRUE(QpdfCheck(a));
    ASSERT_EQ(ours.Pages, qt.Pages);
    EXPECT_EQ(ours.Doc->LinePitch(), qt.Doc->LinePitch());
    EXPECT_TRUE(SameRows(*ours.Doc, *qt.Doc));
    EXPECT_TRUE(SameInk(a, b, 1));
  }
};

// Code in a monospaced face and text in faces of CFF outlines, named as a user
// names them: the PDF embeds the very face the preview draws (so columns line up),
// its text reads back, and rows and ink are QPrinter's.
TEST_F(PdfFontFacesTest, CffFacesAreEmbeddedAsChosen) {
  const struct {
    const char* Name;
    const char* Family;
    const char* PostScriptName;
  } cases[] = {
      {"Courier", "Nimbus Mono PS", "NimbusMonoPS-Regular"},
      {"Nimbus Mono PS", "Nimbus Mono PS", "NimbusMonoPS-Regular"},
      {"Times", "Nimbus Roman", "NimbusRoman-Regular"},
      {"URW Bookman", "URW Bookman", "URWBookman-Light"},
  };
  std::string code;
  for (int i = 0; i < 30; ++i)
    code += "    if (column[" + std::to_string(i) + "] == 'x') return WidthOf(i) * 7; // aligned\n";
  const QString file = Write("code.c", code);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFont font = DefaultPrintFont();
    font.Name = QString::fromUtf8(c.Name);
    if (TFontFaces::For(font).ResolvedFamily() != QString::fromUtf8(c.Family)) {
      ADD_FAILURE() << c.Family << " is not installed (scripts/deps.sh installs fonts-urw-base35)";
      continue;
    }
    EXPECT_TRUE(SameFamily(TFontFaces::For(font).Face(0).Family, QString::fromUtf8(c.Family)));
    EXPECT_TRUE(FontSubstitute(font).isEmpty());
    const QString a = Path(QStringLiteral("ours-%1.pdf").arg(c.Name));
    const QString b = Path(QStringLiteral("qt-%1.pdf").arg(c.Name));
    ExpectAlike(file, font, a, b);
    const QString fonts = RunTool("pdffonts", {a});
    EXPECT_TRUE(fonts.contains(QStringLiteral("+%1 ").arg(c.PostScriptName))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("CID Type 0C"))) << fonts.toStdString();
    EXPECT_EQ(PdfText(a).count(QStringLiteral("return WidthOf(i) * 7; // aligned")), 30);
  }
}

// Chinese text in the face the user names, an OpenType face of CFF outlines in a
// collection: that face is embedded as itself, the rows are QPrinter's and the text
// reads back.
TEST_F(PdfFontFacesTest, NotoSansCjkIsEmbeddedAsItself) {
  TFont font = DefaultPrintFont();
  font.Name = QStringLiteral("Noto Sans CJK SC");
  if (TFontFaces::For(font).ResolvedFamily() != font.Name) GTEST_SKIP() << "Noto Sans CJK SC is not installed";
  const QString text = QStringLiteral("中文文本测试，这是一个简体中文的段落。汉字与标点符号：“引号”、《书名》。");
  const QString file = Write("zh.txt", text.toStdString() + "\n");
  const QString a = Path("ours-zh.pdf");
  ExpectAlike(file, font, a, Path("qt-zh.pdf"));
  const QString fonts = RunTool("pdffonts", {a});
  EXPECT_TRUE(fonts.contains(QStringLiteral("+NotoSansCJKsc-Regular "))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("CID Type 0C"))) << fonts.toStdString();
  EXPECT_TRUE(PdfText(a).contains(text));
}

// A Type 1 face made for the test (the family renamed in a copy of an installed
// one, so that no OpenType twin exists) and a colour emoji face, where one is
// installed: neither can be embedded, so measuring, the preview's drawing and the
// PDF all use the one face that stands in for it, and the substitution is named.
TEST_F(PdfFontFacesTest, FacesThatCannotBeEmbeddedAreReplacedEverywhere) {
  QStringList families;
  if (const QString copy = WriteType1Face(FDir.path()); !copy.isEmpty())
    if (QFontDatabase::addApplicationFont(copy) >= 0) families << QStringLiteral("TessT1 Sans");
  if (QFontInfo(QFont(QStringLiteral("Noto Color Emoji"))).family() == QStringLiteral("Noto Color Emoji"))
    families << QStringLiteral("Noto Color Emoji");
  if (families.isEmpty()) GTEST_SKIP() << "neither a Type 1 face (fonts-urw-base35) nor a colour emoji face";

  const QString file = Write("text.txt", "Substituted text 0123 (fits)\nsecond row\n");
  for (const QString& family : families) {
    SCOPED_TRACE(family.toStdString());
    TFont font = DefaultPrintFont();
    font.Name = family;
    ASSERT_EQ(QFontInfo(font.ToQFont(100)).family(), family);
    TFontFaces& faces = TFontFaces::For(font);
    EXPECT_TRUE(faces.Substituted());
    EXPECT_NE(faces.Face(0).Family, family);
    EXPECT_EQ(FontSubstitute(font), Format(Str::FontSubstituted(), {family, faces.Face(0).Family}));
    TPrintOptions options;
    SetFonts(options, font);
    EXPECT_EQ(FontSubstitutions(options), QStringList{FontSubstitute(font)});
    // Qt draws the stand-in, not the face it would have picked.
    EXPECT_TRUE(SameFamily(QFontInfo(faces.QtFont(0, font, 167)).family(), faces.Face(0).Family));

    const QString a = Path(QStringLiteral("ours-%1.pdf").arg(family));
    const QString b = Path(QStringLiteral("qt-%1.pdf").arg(family));
    ExpectAlike(file, font, a, b);
    EXPECT_FALSE(RunTool("pdffonts", {a}).contains(QString(family).remove(u' ')));
    EXPECT_EQ(PdfText(a).count(QStringLiteral("Substituted text 0123 (fits)")), 1);
  }
}

// A face name that no installed face has prints in the face fontconfig picks for
// it, and the run says so, naming both (the window's status bar and the batch mode
// alike). A family's own name, an alias of one, a generic family and the Windows
// names the program maps to installed faces are no such names.
TEST_F(PdfFontFacesTest, AFaceThatIsNotInstalledIsNamedWithTheOneUsed) {
  struct TCase {
    const char* Name;
    bool NotInstalled;
  } const cases[] = {
      {"No Such Face Anywhere", true}, {"monospace", false},     {"DejaVu Sans Mono", false},
      {"dejavu sans mono", false},     {"ＭＳ ゴシック", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFont font = DefaultPrintFont();
    font.Name = QString::fromUtf8(c.Name);
    TFontFaces& faces = TFontFaces::For(font);
    EXPECT_EQ(faces.NotInstalled(), c.NotInstalled);
    TPrintOptions options;
    SetFonts(options, font);
    const QStringList lines = FontSubstitutions(options);
    if (c.NotInstalled) {
      EXPECT_EQ(lines,
                QStringList{Format(Str::FontNotInstalled(), {font.Name, faces.Face(0).Families.value(0)})});
      EXPECT_FALSE(faces.Face(0).Families.contains(font.Name));
    } else {
      EXPECT_EQ(FontNotInstalled(font), QString());
    }
  }
}

namespace {

// A copy of an installed TrueType face under a family of its own, with one table cut
// short in its directory: the glyph table (every glyph past the cut reads as
// nothing) or the character map (nothing maps). The names keep their lengths, so
// the copy stays a font that fontconfig and Qt take.
QString WriteCutFace(const QString& dir, const QByteArray& source, const char* family, const char* table) {
  QFile in(QString::fromUtf8(source));
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = in.readAll();
  const QByteArray from = "DejaVu Sans";
  const QByteArray to(family);
  if (to.size() != from.size()) return {};
  const auto utf16 = [](const QByteArray& s) {
    QByteArray out;
    for (char c : s)
      out.append('\0').append(c);
    return out;
  };
  bytes.replace(from, to).replace(utf16(from), utf16(to));
  const auto read32 = [&](qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  const int tables = static_cast<unsigned char>(bytes[4]) << 8 | static_cast<unsigned char>(bytes[5]);
  bool cut = false;
  for (int i = 0; i < tables; ++i) {
    const qsizetype record = 12 + 16 * i;
    if (bytes.mid(record, 4) != table) continue;
    const std::uint32_t length = std::string_view(table) == "cmap" ? 4 : read32(record + 12) / 8;
    for (int k = 0; k < 4; ++k)
      bytes[record + 12 + k] = static_cast<char>(length >> (24 - 8 * k));
    cut = true;
  }
  if (!cut) return {};
  const QString path = dir + QStringLiteral("/%1.ttf").arg(QString::fromLatin1(family));
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return {};
  return path;
}

} // namespace

// A face whose glyphs cannot be read, or whose character map maps nothing, gives
// way to the next face everywhere, as one that cannot be embedded does: the text
// prints in the stand-in and the substitution is named.
TEST_F(PdfFontFacesTest, FacesWhoseGlyphsOrCharacterMapCannotBeReadAreReplaced) {
  TFont dejavu = DefaultPrintFont();
  dejavu.Name = QStringLiteral("DejaVu Sans");
  if (TFontFaces::For(dejavu).Face(0).Family != dejavu.Name) GTEST_SKIP() << "DejaVu Sans is not installed";
  const QByteArray source = TFontFaces::For(dejavu).Face(0).File;
  const QString file = Write("text.txt", "Readable text 0123 (fits)\nsecond row\n");
  const struct {
    const char* Family;
    const char* Table;
  } cases[] = {{"TessCut Gly", "glyf"}, {"TessCut Map", "cmap"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Family);
    const QString copy = WriteCutFace(FDir.path(), source, c.Family, c.Table);
    ASSERT_FALSE(copy.isEmpty()) << "DejaVu Sans has no table " << c.Table;
    ASSERT_GE(QFontDatabase::addApplicationFont(copy), 0);
    const QString family = QString::fromLatin1(c.Family);
    TFont font = DefaultPrintFont();
    font.Name = family;
    ASSERT_EQ(QFontInfo(font.ToQFont(100)).family(), family);
    TFontFaces& faces = TFontFaces::For(font);
    EXPECT_TRUE(faces.Substituted());
    EXPECT_NE(faces.Face(0).File, copy.toUtf8());
    EXPECT_EQ(FontSubstitute(font), Format(Str::FontSubstituted(), {family, faces.Face(0).Family}));
    for (char32_t ch : {U'R', U'0', U'('})
      EXPECT_FALSE(faces.Missing(ch));
    const QString a = Path(QStringLiteral("ours-%1.pdf").arg(family));
    const QString b = Path(QStringLiteral("qt-%1.pdf").arg(family));
    ExpectAlike(file, font, a, b);
    EXPECT_FALSE(RunTool("pdffonts", {a}).contains(QString(family).remove(u' ')));
    EXPECT_EQ(PdfText(a).count(QStringLiteral("Readable text 0123 (fits)")), 1);
  }
}

// Every face the rule gives a character is the file Qt draws it from: the same
// glyph for every CP932 character, in the default face and in faces of other
// scripts, whichever fallback faces the machine has.
TEST_F(PdfFontFacesTest, EveryFaceIsTheFileQtDraws) {
  std::vector<std::pair<std::string, char16_t>> chars;
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string s(1, static_cast<char>(b));
    if (!IsDBCSLeadByte(static_cast<unsigned char>(b)))
      chars.emplace_back(s, Cp932ToQString(s).at(0).unicode());
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC && IsDBCSLeadByte(static_cast<unsigned char>(lead)); ++trail) {
      const std::string s{static_cast<char>(lead), static_cast<char>(trail)};
      const QString u = Cp932ToQString(s);
      if (u != QChar(0xFFFD)) chars.emplace_back(s, u.at(0).unicode());
    }
  TPdfFaceCache files;
  for (const char* name : {"ＭＳ ゴシック", "Courier New", "Nimbus Mono PS", "Times"}) {
    SCOPED_TRACE(name);
    TFont font = DefaultPrintFont();
    font.Name = QString::fromUtf8(name);
    TFontFaces& faces = TFontFaces::For(font);
    std::map<int, QRawFont> raw;
    int differ = 0;
    for (const auto& [bytes, c] : chars) {
      const int face = faces.FaceOf(c);
      if (face == 0 && !QRawFont::fromFont(faces.QtFont(0, font, 100)).supportsCharacter(c)) continue;
      if (!raw.count(face)) {
        raw[face] = QRawFont::fromFont(faces.QtFont(face, font, 100));
        EXPECT_TRUE(SameFamily(QFontInfo(faces.QtFont(face, font, 100)).family(), faces.Face(face).Family));
      }
      const TPdfFace& file = files.Get(faces.Face(face).File, faces.Face(face).Index);
      const QList<quint32> qt = raw[face].glyphIndexesForString(QString(QChar(c)));
      const std::uint32_t ours = file.Glyph(c);
      if ((qt.size() != 1 || qt.front() != ours) && differ++ < 5)
        ADD_FAILURE() << "U+" << std::hex << int(c) << std::dec << " in "
                      << faces.Face(face).Family.toStdString() << ": glyph " << ours << " against "
                      << (qt.isEmpty() ? -1 : int(qt.front()));
    }
  }
}

// A negative size is the height of the character cell, as a settings file from
// Windows keeps it: -10 is a cell of 10 points, on both printers and in the file,
// not a glyph of one pixel.
TEST_F(PdfFontFacesTest, ANegativeSizeIsACellHeight) {
  auto ours = CreatePdfFilePrinter(Path("a.pdf"));
  auto qt = TQtPrinter::CreatePdfPrinter(Path("b.pdf"));
  const int cell = MulDiv(10, 1200, 72);
  for (const char* name : {"ＭＳ ゴシック", "Courier New", "Nimbus Mono PS"}) {
    SCOPED_TRACE(name);
    TFont font = DefaultPrintFont();
    font.Name = QString::fromUtf8(name);
    font.Size = -10;
    EXPECT_GT(font.PixelHeight(1200), cell * 3 / 4);
    EXPECT_LE(font.PixelHeight(1200), cell);
    for (TPrinter* printer : {static_cast<TPrinter*>(ours.get()), static_cast<TPrinter*>(qt.get())}) {
      printer->Handle().SelectFont(font);
      EXPECT_NEAR(printer->Handle().GetTextMetrics().tmHeight, cell, 1);
    }
  }
  TFont font = DefaultPrintFont();
  font.Size = std::numeric_limits<int>::min();
  EXPECT_GT(font.PixelHeight(1200), 0);

  font.Size = -10;
  const QString file = Write("cell.txt", "Cell height ten points\n");
  const QString a = Path("cell-ours.pdf");
  const QString b = Path("cell-qt.pdf");
  ExpectAlike(file, font, a, b);
  // Text of about 10 points: a body row of 10 rows per 5 cm or so, not a pixel.
  const QImage page = Raster(a, 1, 100);
  int inkRows = 0;
  for (int y = 0; y < page.height(); ++y) {
    const uchar* row = page.constScanLine(y);
    for (int x = 0; x < page.width(); ++x)
      if (row[x] < 96) {
        ++inkRows;
        break;
      }
  }
  EXPECT_GT(inkRows, 40);
}

} // namespace
