// Lays out the fixture files and prints them through a real PDF printer, then reads
// the PDF back as a user would see it.
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtPrinter.h"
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
