// Lays out the fixture files and prints them through a real PDF printer, then reads
// the PDF back as a user would see it.
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "platform/QtPrinter.h"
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
