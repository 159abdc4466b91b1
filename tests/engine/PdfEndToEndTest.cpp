// Lays out the fixture files and prints them through a real PDF printer, then reads
// the PDF back as a user would see it.
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtPrinter.h"
#include "support/FaceCoverage.h"
#include "text/FontFaces.h"
#include "text/ShapedText.h"
#include "TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PdfEndToEnd, PrintsEveryPageWithHeadersNumbersAndText) {
  QTemporaryDir tmp;
  // TESS_PDF_OUT keeps the PDF for a look at the pages.
  const QString keep = qEnvironmentVariable("TESS_PDF_OUT");
  const QString pdf = keep.isEmpty() ? tmp.filePath("doc.pdf") : keep;
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintFileHeader, PrintLineNumber};
  options.Distribution = dsSolid;
  // A narrow body, so that the long line wraps over several rows.
  options.SetMargin(MarginRight, {100, luMillimeter});

  TPrintDocument doc;
  doc.BaseDir = FixturePath("print/");
  doc.SetOptions(options);
  for (const char* name : {"japanese.txt", "tabs.txt", "long.txt"})
    doc.AddFile(FixturePath(QString("print/") + name));
  TScopedPrinter printer(TQtPrinter::CreatePdfPrinter(pdf, 600));
  const int pages = doc.PageCount();
  EXPECT_EQ(pages, 2); // the form feed in japanese.txt starts page 2
  std::vector<int> seen;
  ASSERT_TRUE(PrintPages(doc, printer.Get(), "Tessaline", [&](int page, int total) {
    seen.push_back(page);
    EXPECT_EQ(total, pages);
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\b")));
  const QString text = PdfText(pdf, true);
  const QStringList pageTexts = text.split('\f');
  ASSERT_GE(pageTexts.size(), 2);
  EXPECT_TRUE(pageTexts[0].contains(QString::fromUtf8("日本語のテキストです。"))) << text.toStdString();
  EXPECT_TRUE(pageTexts[0].contains(QString::fromUtf8("タブの後")));
  EXPECT_TRUE(pageTexts[0].contains("- 1 -"));
  EXPECT_TRUE(pageTexts[0].contains("japanese.txt"));
  EXPECT_TRUE(pageTexts[1].contains(QString::fromUtf8("第二節：改ページの後")));
  EXPECT_TRUE(pageTexts[1].contains("- 2 -"));
  EXPECT_TRUE(pageTexts[1].contains("tabs.txt"));
  EXPECT_TRUE(pageTexts[1].contains("long.txt"));
  EXPECT_TRUE(pageTexts[1].contains("last line"));
  EXPECT_TRUE(pageTexts[1].contains("col one two") || pageTexts[1].contains("col one"))
      << pageTexts[1].toStdString();
  // The long line wraps: its words appear on several rows, each line numbered once.
  EXPECT_EQ(pageTexts[1].count("jumps"), 8);
  EXPECT_EQ(pageTexts[1].count(QRegularExpression("(^|\\s)2 : ")), 2); // tabs.txt and long.txt line 2
}

// Text of any script prints as itself through the program's own PDF writer, the
// file's name in the header and the header box too: pdftotext gives every line
// back, characters beyond the BMP included.
TEST(PdfEndToEnd, EveryScriptReadsBackAsItself) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
  QTemporaryDir tmp;
  const QStringList lines = {
      QString::fromUtf8("Ångström, café, naïve, Straße © 2024 – “quotes” • ✓"),
      QString::fromUtf8("champ « %s », référence à"),
      QString::fromUtf8("Ωμέγα και άλφα"),
      QString::fromUtf8("пользователя и мир"),
      QString::fromUtf8("中文简体字 한국어 문장"),
      QString::fromUtf8("emoji 😀 and 𠮷野家"),
      QString::fromUtf8("日本語のテキストと ASCII"),
  };
  const QString name = QString::fromUtf8("Ångström-résumé.txt");
  WriteBytes(tmp.filePath(name), lines.join('\n').toStdString() + "\n");
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{PrintFileName, PrintFileHeader};
  TPrintDocument doc;
  doc.BaseDir = tmp.path() + "/";
  doc.SetOptions(options);
  doc.AddFile(tmp.filePath(name));
  const QString pdf = tmp.filePath("scripts.pdf");
  TScopedPrinter printer(CreatePdfFilePrinter(pdf));
  ASSERT_EQ(doc.PageCount(), 1);
  ASSERT_TRUE(PrintPages(doc, printer.Get(), "Tessaline", [](int, int) { return true; }));
  QString text = PdfText(pdf);
  text.remove(QRegularExpression("\\s"));
  EXPECT_EQ(text.count(QString(name).remove(' ')), 2) << text.toStdString(); // header and box
  for (QString line : lines)
    EXPECT_TRUE(text.contains(line.remove(QRegularExpression("\\s")))) << line.toStdString() << "\n"
                                                                       << text.toStdString();
}

namespace {

// Lines of Devanagari that differ from one another, so that no row is found shaped
// merely because an identical one came before it.
std::string HindiLines(int count, int wordsPerLine) {
  static const char* const Words[] = {"क्षत्रिय", "नमस्ते", "हिन्दी", "द्वारा", "प्रश्न", "भाषा", "लिखा", "ज्ञान"};
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += std::to_string(i);
    for (int w = 0; w < wordsPerLine; ++w)
      bytes += std::string(" ") + Words[(i * 7 + w * 3) % 8];
    bytes += "\n";
  }
  return bytes;
}

} // namespace

// A row that needs shaping is shaped by the layout and drawn from what the layout
// shaped: shaping it again for the drawing doubled the cost of every Hindi page. A
// line of one row is shaped once. A row that breaks a line is shaped on the piece
// of the line it is found in and once alone; only a row whose break swallows blanks
// is drawn without them, and shaped so once more.
TEST(PdfEndToEnd, ShapedRowsAreShapedOncePerJob) {
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintLineNumber};
  if (!Covered(QStringLiteral(u"क्षनमस्ते"), *options.GetFont(BodyFont))) GTEST_SKIP() << "no Devanagari face";
  struct TCase {
    const char* What;
    int Lines;
    int Words;
    double PerRow;      // shapings a row, at most, in the whole job
    double DrawnPerRow; // and in the drawing
  } cases[] = {{"one row a line", 400, 4, 1.1, 0.1}, {"lines of many rows", 60, 60, 1.1, 0.1}};
  for (const TCase& c : cases) {
    QTemporaryDir tmp;
    WriteBytes(tmp.filePath("hindi.txt"), HindiLines(c.Lines, c.Words));
    TPrintDocument doc;
    doc.SetOptions(options);
    doc.AddFile(tmp.filePath("hindi.txt"));
    const auto printer = CreatePdfFilePrinter(tmp.filePath("hindi.pdf"), 600);
    const std::uint64_t before = ShapedText::ShapedRows();
    doc.Layout(*printer);
    const std::uint64_t laidOut = ShapedText::ShapedRows();
    ASSERT_TRUE(PrintPages(doc, *printer, "Tessaline"));
    const std::uint64_t drawn = ShapedText::ShapedRows() - laidOut;
    const std::uint64_t shaped = ShapedText::ShapedRows() - before;
    long rows = 0;
    for (int n = 1; n <= doc.FileMan().GetLineCount(0); ++n) {
      int start = 0;
      int count = 0;
      doc.FileMan().GetLayout(0, n, start, count);
      rows += count;
    }
    EXPECT_GE(rows, c.Lines) << c.What;
    EXPECT_LE(static_cast<double>(drawn), c.DrawnPerRow * static_cast<double>(rows))
        << c.What << ": " << drawn << " rows shaped again for " << rows << " rows drawn";
    EXPECT_LE(static_cast<double>(shaped), c.PerRow * static_cast<double>(rows))
        << c.What << ": " << shaped << " shapings for " << rows << " rows";
    EXPECT_GT(PdfText(tmp.filePath("hindi.pdf")).count(QString::fromUtf8("नमस्ते")), 0) << c.What;
  }
}

// A long line of decomposed text is shaped row by row, each row once or twice and on
// a bounded piece of what follows it: reading the ink of every row on the rest of
// its line made a line of conjoining jamo cost the square of its length.
TEST(PdfEndToEnd, ALongDecomposedLineIsShapedInBoundedPieces) {
  const struct {
    const char* What;
    QString Word;
  } cases[] = {
      {"conjoining jamo", QString::fromUtf8("\u1100\u1161\u11a8\u1102\u1165\u1105\u1169\u11ab")},
      {"letters and their marks", QString::fromUtf8("e\u0301a\u0308o\u0302u\u0300")},
      {"marks on blanks", QString::fromUtf8(" \u0301\u0308\u0327\u0302")},
  };
  for (const auto& c : cases) {
    // Numbered, so that no row is found shaped merely because one like it came before.
    QString line;
    for (int k = 0; line.size() < 24000; ++k)
      line += c.Word + QString::number(k) + u' ';
    QTemporaryDir tmp;
    WriteBytes(tmp.filePath("nfd.txt"), line.toUtf8().toStdString() + "\n");
    TPrintOptions options;
    options.SetDefaultFonts();
    TPrintDocument doc;
    doc.SetOptions(options);
    doc.AddFile(tmp.filePath("nfd.txt"));
    const auto printer = CreatePdfFilePrinter(tmp.filePath("nfd.pdf"), 600);
    const std::uint64_t before = ShapedText::ShapedUnits();
    doc.Layout(*printer);
    const std::uint64_t shaped = ShapedText::ShapedUnits() - before;
    int start = 0;
    int rows = 0;
    doc.FileMan().GetLayout(0, 1, start, rows);
    EXPECT_GT(rows, 20) << c.What;
    EXPECT_LE(shaped, 16u * static_cast<std::uint64_t>(line.size()))
        << c.What << ": " << shaped << " units shaped for a line of " << line.size() << " in " << rows
        << " rows";
  }
}

// The drawing takes each line as the layout read it, so a job reads and decodes a
// line once.
TEST(PdfEndToEnd, EachLineIsReadOncePerJob) {
  std::string ascii;
  for (int i = 0; i < 300; ++i)
    ascii += "line " + std::to_string(i) + " of plain text that is long enough to wrap over a row or two\n";
  std::string sjis = "plain\nplain\nplain\n";
  for (int i = 0; i < 200; ++i)
    sjis += Sjis("日本語の行です。") + std::to_string(i) + "\n";
  struct TCase {
    const char* What;
    std::string Bytes;
    TWrapStyle Wrap;
    int Lines;
  } cases[] = {
      {"wrapped text", ascii, wsLeft, 300},
      {"text cut at the edge: the layout reads nothing", ascii, wsNoWrap, 300},
      {"Shift_JIS after plain lines", sjis, wsLeft, 203},
  };
  for (const TCase& c : cases) {
    QTemporaryDir tmp;
    WriteBytes(tmp.filePath("a.txt"), c.Bytes);
    TPrintOptions options;
    options.SetDefaultFonts();
    options.WrapStyle = c.Wrap;
    options.SetMargin(MarginRight, {100, luMillimeter});
    TPrintDocument doc;
    doc.SetOptions(options);
    doc.AddFile(tmp.filePath("a.txt"));
    const auto printer = CreatePdfFilePrinter(tmp.filePath("a.pdf"), 600);
    ASSERT_TRUE(PrintPages(doc, *printer, "Tessaline")) << c.What;
    EXPECT_EQ(doc.FileMan().GetLineCount(0), c.Lines) << c.What;
    EXPECT_EQ(doc.LinesRead(), c.Lines) << c.What;
  }
}

// A line of many times the read window prints whole: every word of it reads back
// from the PDF in order, the last one on the last page.
TEST(PdfEndToEnd, AVeryLongLinePrintsAllOfItsText) {
  QTemporaryDir tmp;
  QString line;
  for (int i = 0; line.size() < 300000; ++i)
    line += QStringLiteral("w%1ü ").arg(i);
  line += QStringLiteral("LASTWORD");
  const QByteArray bytes = line.toUtf8();
  WriteBytes(tmp.filePath("long.txt"), bytes.toStdString() + "\nafter\n");
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{};
  TPrintDocument doc;
  doc.SetOptions(options);
  doc.AddFile(tmp.filePath("long.txt"));
  const auto printer = CreatePdfFilePrinter(tmp.filePath("long.pdf"), 600);
  ASSERT_TRUE(PrintPages(doc, *printer, "Tessaline"));
  ASSERT_GT(doc.PageCount(), 10);
  const QString text = PdfText(tmp.filePath("long.pdf"));
  const QStringList pages = text.split(u'\f');
  const auto squeezed = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
  EXPECT_EQ(squeezed(text), squeezed(line + QStringLiteral("after")));
  EXPECT_TRUE(pages[doc.PageCount() - 1].contains(QStringLiteral("LASTWORD"))) << "on the last page";
}
