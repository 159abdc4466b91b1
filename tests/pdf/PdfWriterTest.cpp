// The PDF writer against real fonts, real files and the readers a user has: qpdf
// checks the structure, poppler reads the text, fonts and pictures back, and the
// same document through QPrinter gives the same rows and the same ink.

#include "PdfTestUtil.h"

#include "conv/FileConv.h"
#include "engine/FileMan.h"
#include "platform/Codepage.h"
#include "pdf/PdfDeviceContext.h"
#include "pdf/PdfEmbeddedFont.h"
#include "pdf/PdfWriter.h"
#include "platform/OutputFile.h"
#include "printer/QtCanvas.h"

#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <set>

namespace {

TEST(PdfSyntaxTest, NumbersStringsAndNames) {
  const struct {
    double Value;
    const char* Text;
  } numbers[] = {{0, "0"},           {12, "12"},     {-3, "-3"},       {12.5, "12.5"},
                 {0.06, "0.06"},     {-0.0004, "0"}, {-0.25, "-0.25"}, {146.9375, "146.938"},
                 {1e9, "1000000000"}};
  for (const auto& c : numbers) {
    std::string s;
    PdfSyntax::Num(s, c.Value);
    EXPECT_EQ(s, c.Text) << c.Value;
  }
  std::string s;
  PdfSyntax::Bytes(s, std::string_view("a(b)c\\d\re\n\0f", 12));
  EXPECT_EQ(s, std::string("(a\\(b\\)c\\\\d\\re\n\0f)", 18));
  s.clear();
  PdfSyntax::Text(s, QString::fromUtf8("A日"));
  EXPECT_EQ(s, "<FEFF004165E5>");
  s.clear();
  PdfSyntax::Name(s, "IPA Gothic#1/x");
  EXPECT_EQ(s, "/IPA#20Gothic#231#2Fx");
}

class PdfWriterTest : public TPdfFileTest {};

// Every character code that CP932 decodes, single bytes and pairs, with what it
// decodes to.
std::vector<std::pair<std::string, QChar>> Cp932Characters() {
  std::vector<std::pair<std::string, QChar>> out;
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F || IsDBCSLeadByte(static_cast<unsigned char>(b))) continue;
    const std::string s(1, static_cast<char>(b));
    const QString u = Cp932ToQString(s);
    if (u != QChar(0xFFFD)) out.emplace_back(s, u.at(0));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string s{static_cast<char>(lead), static_cast<char>(trail)};
      const QString u = Cp932ToQString(s);
      if (u != QChar(0xFFFD)) out.emplace_back(s, u.at(0));
    }
  }
  return out;
}

// The PDF printer's device context measures every character as the QPrinter-backed
// one does, in the fonts of the four roles and the sizes a user picks, so that the
// layout does not depend on which of the two writes the file.
// Streams deflated on other threads reach the file in the order given, between the
// objects written meanwhile, with the offsets and bytes of a writer that deflates
// each in turn: the file is the same byte for byte, and qpdf reads it.
TEST(PdfWriterThreadsTest, StreamsDeflatedAsidePutTheFileTogetherInOrder) {
  QTemporaryDir dir;
  std::string expected;
  for (const int threads : {0, 1, 2, 7}) {
    const QString path = dir.filePath(QStringLiteral("t%1.pdf").arg(threads));
    {
      TOutputFile file(path);
      ASSERT_TRUE(file.Create());
      TPdfWriter writer(file, TPdfWriter::DefaultLevel, threads);
      ASSERT_TRUE(writer.Start());
      const int catalog = writer.Reserve();
      const int pages = writer.Reserve();
      std::string kids;
      for (int i = 0; i < 300; ++i) {
        const int contents = writer.Reserve();
        const int page = writer.Reserve();
        // Streams of every size, one left as it is now and then.
        std::string content;
        for (int k = 0; k < (i * 37) % 400; ++k)
          content +=
              "BT /F1 10 Tf 10 " + std::to_string(k) + " Td (line " + std::to_string(i + k) + ") Tj ET\n";
        writer.Stream(contents, "", content, i % 17 != 0);
        writer.Object(page, "<</Type/Page/Parent " + std::to_string(pages) +
                                " 0 R/MediaBox[0 0 200 200]/Contents " + std::to_string(contents) + " 0 R>>");
        kids += std::to_string(page) + " 0 R ";
      }
      writer.Object(pages, "<</Type/Pages/Kids[" + kids + "]/Count 300>>");
      writer.Object(catalog, "<</Type/Catalog/Pages " + std::to_string(pages) + " 0 R>>");
      const int info = writer.Reserve();
      writer.Object(info, "<<>>");
      ASSERT_TRUE(writer.Finish(catalog, info));
      ASSERT_TRUE(file.Finish());
    }
    const std::string bytes = ReadBytes(path);
    if (threads == 0) {
      expected = bytes;
      if (HaveQpdf()) EXPECT_TRUE(QpdfCheck(path));
    } else {
      EXPECT_TRUE(bytes == expected) << threads << " threads";
    }
  }
}

TEST_F(PdfWriterTest, MeasuresEveryCharacterAsQtDoes) {
  auto ours = CreatePdfFilePrinter(Path("a.pdf"));
  auto qt = TQtPrinter::CreatePdfPrinter(Path("b.pdf"));
  for (const int cap : {HORZSIZE, VERTSIZE, HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, PHYSICALWIDTH,
                        PHYSICALHEIGHT, PHYSICALOFFSETX, PHYSICALOFFSETY})
    EXPECT_EQ(ours->Handle().GetDeviceCaps(cap), qt->Handle().GetDeviceCaps(cap)) << "cap " << cap;
  const auto chars = Cp932Characters();
  // The faces of OpenType with CFF outlines and their aliases among them, and the
  // characters every face lacks, which come from the same fallback face on both.
  const struct {
    const char* Face;
    int Size;
    std::uint8_t Style;
  } fonts[] = {
      {"ＭＳ ゴシック", 10, 0},   {"ＭＳ ゴシック", 7, 0},        {"ＭＳ ゴシック", 12, fsBold | fsItalic},
      {"ＭＳ Ｐゴシック", 10, 0}, {"ＭＳ Ｐゴシック", 9, fsBold}, {"Courier New", 10, fsUnderline},
      {"Courier", 10, 0},         {"Nimbus Mono PS", 10, 0},      {"Times", 11, fsItalic},
      {"URW Bookman", 10, 0},     {"ＭＳ ゴシック", -10, 0}};
  for (const auto& [face, size, style] : fonts) {
    {
      SCOPED_TRACE(face);
      TFont font = DefaultPrintFont();
      font.Name = QString::fromUtf8(face);
      font.Size = size;
      font.Style = style;
      ours->Handle().SelectFont(font);
      qt->Handle().SelectFont(font);
      const TTextMetric a = ours->Handle().GetTextMetrics();
      const TTextMetric b = qt->Handle().GetTextMetrics();
      EXPECT_EQ(a.tmAscent, b.tmAscent);
      EXPECT_EQ(a.tmDescent, b.tmDescent);
      EXPECT_EQ(a.tmExternalLeading, b.tmExternalLeading);
      int differ = 0;
      QString all;
      for (const auto& [bytes, u] : chars) {
        all += u;
        const QSize x = ours->Handle().GetTextExtent(QStringView(&u, 1));
        const QSize y = qt->Handle().GetTextExtent(QStringView(&u, 1));
        if (x != y && differ++ < 5)
          ADD_FAILURE() << face << ' ' << size << "pt U+" << std::hex << int(u.unicode()) << std::dec << ": "
                        << x.width() << " against " << y.width();
      }
      // Sums over the whole set, where rounding differences would add up.
      EXPECT_EQ(ours->Handle().GetTextExtent(all), qt->Handle().GetTextExtent(all));
      int fitA = 0, fitB = 0;
      ASSERT_TRUE(ours->Handle().GetTextFit(all, 100000, fitA));
      ASSERT_TRUE(qt->Handle().GetTextFit(all, 100000, fitB));
      EXPECT_EQ(fitA, fitB);
    }
  }
}

// Latin text is measured through a table of advances; widths, fits and the
// moment the general rule takes over must be the general rule's, at every width,
// for a fixed-pitch and a proportional face.
TEST_F(PdfWriterTest, LatinTextMeasuresAsTheGeneralRuleDoes) {
  auto printer = CreatePdfFilePrinter(Path("unused.pdf"));
  auto& dc = static_cast<TPdfDeviceContext&>(printer->Handle());
  const QString texts[] = {
      QStringLiteral("int main(void) { return 0; }\tx"),
      QString::fromUtf8("Grüße, façade, Ærø, œuvre ĳ ſ ʒ ˚"),
      QString::fromUtf8("a\u02FF then a combining grave a\u0300 and more"),
      QString::fromUtf8("Latin, then 日本語のテキスト"),
      QString::fromUtf8("Latin, then हिन्दी and עברית"),
      QStringLiteral("a DEL \x7F and a control \x01 among ASCII"),
      QString(),
  };
  for (const char* face : {"ＭＳ ゴシック", "DejaVu Sans"}) {
    TFont font = DefaultPrintFont();
    font.Name = QString::fromUtf8(face);
    dc.SelectFont(font);
    for (const QString& text : texts) {
      SCOPED_TRACE(face + std::string(": ") + text.toStdString());
      const QSize extent = dc.GetTextExtent(text);
      EXPECT_EQ(extent, dc.GeneralTextExtent(text));
      std::vector<int> widths;
      for (int width = 0; width <= extent.width() + 1; ++width)
        widths.push_back(width);
      // Where a text fits whole with room to spare, as most lines do.
      for (const int more : {2, 200, 10000, 1000000})
        widths.push_back(extent.width() + more);
      for (const int width : widths) {
        int fast = -1, general = -2;
        ASSERT_TRUE(dc.GetTextFit(text, width, fast));
        ASSERT_TRUE(dc.GeneralTextFit(text, width, general));
        ASSERT_EQ(fast, general) << "at width " << width;
      }
    }
  }
}

// Every character CP932 has reads back from the PDF as the code point its decoding
// gives, also where two characters share one glyph of the face (U+FF5E and U+301C),
// and the one character the default face lacks (U+2211) is drawn from another.
TEST_F(PdfWriterTest, EveryCp932CharacterReadsBackAsItself) {
  const auto chars = Cp932Characters();
  std::set<char16_t> distinct;
  for (const auto& c : chars)
    distinct.insert(c.second.unicode());
  // The printable ASCII and half-width katakana, the two-byte characters, and the
  // 1,880 of the user-defined area (private use code points).
  EXPECT_EQ(distinct.size(), 9364u);
  EXPECT_EQ(
      std::count_if(distinct.begin(), distinct.end(), [](char16_t c) { return c >= 0xE000 && c < 0xF900; }),
      1880);
  // Forty characters a line, blanks left out (a reader cannot tell them from gaps).
  std::string text;
  QStringList expected;
  QString line;
  int n = 0;
  std::set<char16_t> seen;
  for (const auto& [bytes, u] : chars) {
    // Blanks are left out: a reader cannot tell them from gaps (it reads the
    // ideographic space as a blank, too; its mapping is checked below).
    if (u == QChar(' ') || u == QChar(0x3000) || !seen.insert(u.unicode()).second) continue;
    text += bytes;
    line += u;
    if (++n % 40 == 0) {
      text += "\n";
      expected << line;
      line.clear();
    }
  }
  expected << line;
  const QString file = Write("all.txt", text);
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{};
  const QString pdf = Path("all.pdf");
  Print(pdf, {file}, options, NewWriter);
  EXPECT_TRUE(QpdfCheck(pdf));
  QStringList got = PdfText(pdf).split(QRegularExpression("[\n\f]"), Qt::SkipEmptyParts);
  ASSERT_EQ(got.size(), expected.size());
  int wrong = 0;
  for (qsizetype i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i] && wrong++ < 5)
      ADD_FAILURE() << "line " << i << ": " << got[i].toStdString() << " against "
                    << expected[i].toStdString();
  }
  // Shared glyphs kept apart: a search for the wave dash finds it.
  const QString all = got.join(QString());
  for (const char16_t c : {u'\uFF5E', u'\u301C', u'\u2015', u'\u2014', u'\uFFE3', u'\u203E', u'\u2211'})
    EXPECT_EQ(all.count(QChar(c)), expected.join(QString()).count(QChar(c))) << std::hex << int(c);

  // The fallback face draws U+2211: the glyph has ink.
  const QString sum = Write("sum.txt", Sjis("∑∑∑∑∑∑∑∑"));
  const QString sumPdf = Path("sum.pdf");
  Print(sumPdf, {sum}, options, NewWriter);
  EXPECT_EQ(PdfText(sumPdf).trimmed(), QString::fromUtf8("∑∑∑∑∑∑∑∑"));
  const QImage page = Raster(sumPdf, 1, 72);
  int ink = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      ink += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(ink, 8 * 10);
  const QString fonts = RunTool("pdffonts", {sumPdf});
  EXPECT_EQ(fonts.count("CID TrueType"), 1) << fonts.toStdString();
  EXPECT_FALSE(fonts.contains("IPAGothic")) << fonts.toStdString();
}

// Characters that share a glyph get character ids of their own, and the Unicode
// map gives each its own code point back, in ranges that never cross a change of
// the first byte; the widths follow the glyphs.
TEST_F(PdfWriterTest, CharacterMapsKeepSharedGlyphsApart) {
  auto printer = CreatePdfFilePrinter(Path("unused.pdf"));
  auto& dc = static_cast<TPdfDeviceContext&>(printer->Handle());
  TPdfFontSet& set = dc.FontSet(DefaultPrintFont(), 167);
  TPdfFace& face = set.Face(0);
  const std::uint32_t wave = face.Glyph(U'\uFF5E');
  ASSERT_NE(wave, 0u);
  TPdfEmbeddedFont font(face, 1, 1);
  for (const char32_t c : {U'\uFF5E', U'\u301C', U'\u3000', U'A', U'B', U'C', U'\u30FF', U'\u3100'})
    font.Use(static_cast<char16_t>(c), face.Glyph(c), static_cast<char16_t>(c));
  const std::string cmap = font.ToUnicodeCMap();
  for (const char* range : {"<0041> <0043> <0041>", "<3000> <3000> <3000>", "<301C> <301C> <301C>",
                            "<FF5E> <FF5E> <FF5E>", "<30FF> <30FF> <30FF>", "<3100> <3100> <3100>"})
    EXPECT_NE(cmap.find(range), std::string::npos) << range << "\n" << cmap;
  EXPECT_EQ(font.WidthsArray(), "[65[500 500 500]12288[1000]12316[1000]12543[1000 1000]65374[1000]]");
  EXPECT_EQ(font.SubsetTag().size(), 6);
  EXPECT_EQ(font.SubsetTag(), QByteArray(font.SubsetTag()).toUpper());
}

// Shift_JIS, EUC-JP and ISO-2022-JP fixtures give their text back exactly, from a
// subset CID font that is embedded and named as a subset; the outline lists each
// file at its first page, and the document carries the job's title.
TEST_F(PdfWriterTest, FixturesReadBackWithFontsOutlineAndTitle) {
  SetCurrentConverter(1);
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{};
  options.Distribution = dsPage;
  const QStringList names{"japanese-sjis.txt", "japanese-euc.txt", "japanese-jis.txt"};
  QStringList files;
  for (const QString& n : names)
    files << FixturePath(n);
  const QString pdf = Path("fixtures.pdf");
  const TPrintedDoc printed = Print(pdf, files, options, NewWriter, FixturePath(QString()) + u'/');
  EXPECT_TRUE(QpdfCheck(pdf));
  const QString expected = Cp932ToQString(ReadBytes(FixturePath("japanese-sjis.txt"))).replace('\t', ' ');
  const QStringList pages = PdfText(pdf).split('\f');
  ASSERT_GE(pages.size(), 3);
  const auto normalise = [](QString s) {
    // Tabs print as blanks, which a reader turns into gaps or breaks of its own.
    return s.remove(QRegularExpression("\\s"));
  };
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(normalise(pages[i]), normalise(expected)) << names[i].toStdString();

  const QString fonts = RunTool("pdffonts", {pdf});
  EXPECT_TRUE(fonts.contains(
      QRegularExpression("[A-Z]{6}\\+IPAGothic\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes")))
      << fonts.toStdString();

  const auto outline = PdfOutline(pdf);
  ASSERT_EQ(outline.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(outline[static_cast<std::size_t>(i)].first, names[i]);
    EXPECT_EQ(outline[static_cast<std::size_t>(i)].second, i + 1);
  }
  EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Title:\\s+Tessaline - 3")));
}

// Bookmarks name files as their headers do: relative to the listed directory, or
// with the whole path; a file without lines still gets one.
TEST_F(PdfWriterTest, OutlineNamesEveryFileAtItsFirstPage) {
  TPrintOptions options;
  SetFullOptions(options);
  options.Distribution = dsPage;
  QStringList files;
  QDir(FDir.path()).mkpath("sub");
  files << Write("one.txt", "1\n") << Write("empty.txt", "") << Write("sub/two.txt", "2\n");
  const QString pdf = Path("outline.pdf");
  const TPrintedDoc printed = Print(pdf, files, options, NewWriter, FDir.path() + u'/');
  EXPECT_TRUE(QpdfCheck(pdf));
  std::vector<std::pair<QString, int>> expected;
  for (int i = 0; i < 3; ++i)
    expected.emplace_back(printed.Doc->GetFileName(i), printed.Doc->FirstPageOfFile(i));
  EXPECT_EQ(PdfOutline(pdf), expected);
  EXPECT_EQ(expected[2].first, "sub/two.txt");

  // Pages 2 to 3 only: the first file has no bookmark, the others count from the
  // first page printed.
  const QString part = Path("part.pdf");
  {
    TScopedPrinter printer(NewWriter(part));
    PrintPages(*printed.Doc, printer.Get(), QStringLiteral("part"), {}, TPageRange{2, 3});
  }
  EXPECT_EQ(PdfOutline(part), (std::vector<std::pair<QString, int>>{{"empty.txt", 1}, {"sub/two.txt", 2}}));

  options.PrintFlags.Include(PrintFullPath);
  const QString full = Path("full.pdf");
  Print(full, files, options, NewWriter, FDir.path() + u'/');
  ASSERT_EQ(PdfOutline(full).size(), 3u);
  EXPECT_EQ(PdfOutline(full)[2].first, files[2]);
}

// Two files whose folders differ only in letter case go by two names: the one in the
// listed folder by its name there, the other by its full path; and each by the same
// name in its page header, in the box that opens it and in its bookmark.
TEST_F(PdfWriterTest, FoldersOfAnotherCaseGiveOtherNamesAlikeInHeaderBoxAndBookmark) {
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{PrintFileName, PrintFileHeader};
  options.Distribution = dsPage;
  QDir(FDir.path()).mkpath("B");
  QDir(FDir.path()).mkpath("b");
  const QStringList files{Write("B/c.txt", "upper\n"), Write("b/c.txt", "lower\n")};
  const QString pdf = Path("case.pdf");
  const TPrintedDoc printed = Print(pdf, files, options, NewWriter, Path("b") + u'/');
  EXPECT_TRUE(QpdfCheck(pdf));
  const QStringList shown{files[0], "c.txt"};
  EXPECT_EQ(PdfOutline(pdf), (std::vector<std::pair<QString, int>>{{shown[0], 1}, {shown[1], 2}}));
  const QStringList pages = PdfText(pdf).split('\f');
  ASSERT_GE(pages.size(), 2);
  for (int i = 0; i < 2; ++i) {
    QStringList lines = pages[i].split('\n');
    for (QString& line : lines)
      line = line.trimmed();
    EXPECT_EQ(lines.count(shown[i]), 2) << pages[i].toStdString(); // the header and the box
    EXPECT_EQ(lines.count(shown[1 - i]), 0) << pages[i].toStdString();
    EXPECT_EQ(printed.Doc->GetFileName(i), shown[i]);
  }

  // With the full path asked for, both go by it everywhere.
  options.PrintFlags.Include(PrintFullPath);
  const QString full = Path("case-full.pdf");
  Print(full, files, options, NewWriter, Path("b") + u'/');
  EXPECT_EQ(PdfOutline(full), (std::vector<std::pair<QString, int>>{{files[0], 1}, {files[1], 2}}));
  const QStringList fullPages = PdfText(full).split('\f');
  ASSERT_GE(fullPages.size(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(fullPages[i].split('\n').filter(files[i]).size(), 2) << fullPages[i].toStdString();
}

// Pages reduced onto sheets: as many sheets as the pages need, the paper turned for
// two to a sheet, every file's text in reading order, and bookmarks that point at
// the sheet holding a file's first page. Page numbers keep counting pages.
TEST_F(PdfWriterTest, SheetsOfSeveralPagesHoldThePagesInOrder) {
  QStringList files;
  for (int i = 1; i <= 5; ++i)
    files << Write(QStringLiteral("f%1.txt").arg(i), "file " + std::to_string(i) + " text\n");
  struct TCase {
    int PerSheet;
    int Sheets;
    const char* Size; // as pdfinfo gives it
    std::vector<int> Marks;
  } cases[] = {{1, 5, "595 x 842", {1, 2, 3, 4, 5}},
               {2, 3, "842 x 595", {1, 1, 2, 2, 3}},
               {4, 2, "595 x 842", {1, 1, 1, 1, 2}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.PerSheet);
    TPrintOptions options;
    SetFullOptions(options);
    options.Distribution = dsPage;
    options.PrintFlags.Include(PrintTotalPages);
    options.PagesPerSheet = c.PerSheet;
    options.PageFrame = true;
    const QString pdf = Path(QStringLiteral("sheets-%1.pdf").arg(c.PerSheet));
    const TPrintedDoc printed = Print(pdf, files, options, NewWriter, FDir.path() + u'/');
    EXPECT_TRUE(QpdfCheck(pdf));
    EXPECT_EQ(printed.Pages, 5);
    const QString info = RunTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.Sheets))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QString::fromLatin1(c.Size))) << info.toStdString();
    const QString text = PdfText(pdf);
    qsizetype at = 0;
    for (int i = 1; i <= 5; ++i) {
      const qsizetype found = text.indexOf(QStringLiteral("file %1 text").arg(i), at);
      EXPECT_GT(found, -1) << i << text.toStdString();
      at = std::max(at, found);
      EXPECT_TRUE(text.contains(QStringLiteral("- %1 / 5").arg(i))) << text.toStdString();
    }
    const auto outline = PdfOutline(pdf);
    ASSERT_EQ(outline.size(), 5u);
    for (std::size_t i = 0; i < outline.size(); ++i)
      EXPECT_EQ(outline[i].second, c.Marks[i]) << i;
  }
}

// Fonts the faces have no style for (bold, italic), decorations, another face and
// colours: drawn where QPrinter draws them.
TEST_F(PdfWriterTest, StyledFontsLandWhereQPrinterPutsThem) {
  TPrintOptions options;
  SetFullOptions(options);
  TFont header = DefaultPrintFont();
  header.Style = fsBold | fsUnderline;
  header.Size = 14;
  options.SetFont(HeaderFont, &header);
  TFont number = DefaultPrintFont();
  number.Style = fsItalic | fsStrikeOut;
  number.Color = Qt::darkBlue;
  options.SetFont(LineNumberFont, &number);
  TFont footer = DefaultPrintFont();
  footer.Name = "Courier New";
  options.SetFont(FooterFont, &footer);
  const QString file = Write("styled.txt", Sjis("太字の見出しと斜体の行番号\n") + "second line\n");
  const QString a = Path("styled-ours.pdf");
  const QString b = Path("styled-qt.pdf");
  const TPrintedDoc ours = Print(a, {file}, options, NewWriter);
  const TPrintedDoc qt = Print(b, {file}, options, QtWriter);
  EXPECT_TRUE(QpdfCheck(a));
  ASSERT_EQ(ours.Pages, qt.Pages);
  EXPECT_TRUE(SameInk(a, b, 1));
}

// Every marked stretch of a page's content is closed once: an end too many closes
// what the page opened around it (an artifact, a span of text), and readers then
// warn and take the text after it for something else. Bold drawn twice, clusters
// given their text, the underlay and the contents each open and close their own.
TEST_F(PdfWriterTest, MarkedContentOpensAndClosesInPairs) {
  TPrintOptions options;
  SetFullOptions(options);
  TFont body = DefaultPrintFont();
  body.Style = fsBold;
  options.SetFont(BodyFont, &body);
  options.Underlay = QStringLiteral("DRAFT");
  options.PrintContents = true;
  const QString file = Write(
      "marked.txt",
      "bold line\n"
      "e\u0301 a\u0308 \u1100\u1161\u11a8 \xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7 "
      "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3 \xe0\xbd\x96\xe0\xbd\xa6\xe0\xbe\x92\xe0\xbe\xb2\xe0\xbd\xb4\n"
      "\xe0\xa4\xbf\xe0\xa5\x87 marks without a base\n");
  const QString pdf = Path("marked.pdf");
  Print(pdf, {file}, options, NewWriter);
  ASSERT_TRUE(QpdfCheck(pdf));
  const QString plain = Path("plain.pdf");
  RunTool(QStringLiteral("qpdf"),
          {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain});
  const QList<QByteArray> lines = QByteArray::fromStdString(ReadBytes(plain)).split('\n');
  int streams = 0;
  int depth = 0;
  int opened = 0;
  bool inStream = false;
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.trimmed();
    if (line == "stream") {
      inStream = true;
      depth = 0;
      continue;
    }
    if (!inStream) continue;
    if (line == "endstream") {
      inStream = false;
      ++streams;
      EXPECT_EQ(depth, 0) << "stream " << streams << " leaves marked content open";
      continue;
    }
    if (line.endsWith("BDC") || line.endsWith("BMC")) {
      ++depth;
      ++opened;
    } else if (line == "EMC") {
      --depth;
      ASSERT_GE(depth, 0) << "stream " << streams + 1 << " closes marked content it never opened";
    }
  }
  EXPECT_GT(streams, 0);
  EXPECT_GT(opened, 0);
}

// A line of rows on several pages, line numbers, headers and Japanese text: the
// same rows and page breaks through both printers, and pages whose ink lies within
// a pixel of each other.
TEST_F(PdfWriterTest, SameRowsAndInkAsQPrinter) {
  std::string longLine;
  for (int i = 0; i < 40; ++i)
    longLine += Sjis("長い行が折り返されます。") + "The quick brown fox jumps. ";
  QStringList files;
  files << FixturePath("japanese-sjis.txt") << Write("long.txt", "short\n" + longLine + "\nend\n")
        << FixturePath("print/tabs.txt");
  TPrintOptions options;
  SetFullOptions(options);
  options.Distribution = dsDotted;
  const QString a = Path("ours.pdf");
  const QString b = Path("qt.pdf");
  const TPrintedDoc ours = Print(a, files, options, NewWriter, FDir.path() + u'/');
  const TPrintedDoc qt = Print(b, files, options, QtWriter, FDir.path() + u'/');
  EXPECT_TRUE(QpdfCheck(a));
  ASSERT_EQ(ours.Pages, qt.Pages);
  ASSERT_EQ(ours.Doc->RowsPerPage(), qt.Doc->RowsPerPage());
  EXPECT_TRUE(SameRows(*ours.Doc, *qt.Doc));
  // The wrapped line gives the same text per page.
  EXPECT_EQ(PdfText(a, true).count(QString::fromUtf8("折り返されます")),
            PdfText(b, true).count(QString::fromUtf8("折り返されます")));

  for (int page = 1; page <= ours.Pages; ++page)
    EXPECT_TRUE(SameInk(a, b, page));
}

// The preview records a page through Qt, measuring on the PDF printer: replayed at
// the scale of a rasterised page of the file, its ink is the file's.
TEST_F(PdfWriterTest, ThePreviewsRecordingMatchesTheFile) {
  TPrintOptions options;
  SetFullOptions(options);
  const QString file = Write("preview.txt", Sjis("プレビューと同じ行です。\n\tタブ\n") + "ascii (row) 3\n");
  const QString pdf = Path("preview.pdf");
  const TPrintedDoc printed = Print(pdf, {file, FixturePath("japanese-sjis.txt")}, options, NewWriter);
  TPrintDocument& doc = *printed.Doc;
  doc.Previewing = true;
  const QImage page = Raster(pdf, 1, 100);
  const QImage shown = PreviewReplay(doc, 1, 1200, 100, page.size());
  EXPECT_EQ(InkMissing(shown, page), 0);
  EXPECT_EQ(InkMissing(page, shown), 0);
}

} // namespace
