/*
 * Checks the PDF side of the printer class through real output files in a temporary folder that
 * goes away with each test. Two tests query the device context without starting a document: one
 * for page geometry, one for font choice and text measurement. The last runs a whole print job,
 * from BeginDoc through NewPage to EndDoc, then has pdftotext extract the text.
 */
#include "QtPrinter.h"

#include "Codepage.h"
#include "QtCanvas.h"
#include "TestUtil.h"

#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TFont Gothic10() { return DefaultPrintFont(); }

} // namespace

TEST(QtPrinter, PdfPrinterCapsDescribeAFullA4Page) {
  QTemporaryDir dir;
  auto printer = TQtPrinter::CreatePdfPrinter(dir.filePath("caps.pdf"), 1200);
  const TDeviceContext& dc = printer->Handle();
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 1200);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 1200);
  // Qt computes A4 pixels from the size in whole points.
  EXPECT_NEAR(dc.GetDeviceCaps(HORZRES), 9917, 2);
  // A4 is 595 by 842 whole points, so 842 / 72 * 1200 gives 14033, where the exact 297 mm would
  // give 14031.
  EXPECT_NEAR(dc.GetDeviceCaps(VERTRES), 14033, 2);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), dc.GetDeviceCaps(HORZRES));
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 0);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), 0);
  EXPECT_NEAR(dc.GetDeviceCaps(HORZSIZE), 210, 1);
  EXPECT_NEAR(dc.GetDeviceCaps(VERTSIZE), 297, 1);
}

TEST(QtPrinter, DefaultFaceFindsTheGothicFontAndMeasuresDoubleWidth) {
  // QFontInfo reports the font actually matched, so a substituted face fails here.
  const QFontInfo info(Gothic10().ToQFont(167));
  EXPECT_TRUE(info.family().contains("IPAGothic", Qt::CaseInsensitive) ||
              info.family().contains("IPAゴシック"))
      << info.family().toStdString();

  QTemporaryDir dir;
  auto printer = TQtPrinter::CreatePdfPrinter(dir.filePath("m.pdf"), 1200);
  TDeviceContext& dc = printer->Handle();
  dc.SelectFont(Gothic10());
  const TTextMetric tm = dc.GetTextMetrics();
  // 10 pt at 1200 dpi is a character height of 167 pixels; the cell is a little taller.
  EXPECT_GE(tm.tmHeight, 167);
  EXPECT_LT(tm.tmHeight, 200);
  const int ascii = dc.GetTextExtent("a", 1).width();
  const std::string kanji = Sjis("漢");
  const int wide = dc.GetTextExtent(kanji.data(), 2).width();
  EXPECT_GT(ascii, 0);
  EXPECT_NEAR(wide, 2 * ascii, 1);

  // The fit count is whole characters, consistent with the extent.
  const std::string text = Sjis("ab漢字cd");
  int fit = 0;
  // The limit is about five ASCII widths: "ab漢" takes four, and the half kanji left over cannot
  // hold 字. The count is in Shift-JIS bytes, so 1 + 1 + 2 gives 4.
  ASSERT_TRUE(dc.GetTextFit(text.data(), static_cast<int>(text.size()), 2 * ascii + wide + wide / 2, fit));
  EXPECT_EQ(fit, 4);
  ASSERT_TRUE(dc.GetTextFit(text.data(), static_cast<int>(text.size()), dc.GetTextExtent(text.data(), 6).width(), fit));
  EXPECT_EQ(fit, 6);
}

TEST(QtPrinter, PrintsJapaneseTextThatPdfToTextReadsBack) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  {
    // The printer is destroyed at the end of this block, before pdftotext opens the file.
    auto printer = TQtPrinter::CreatePdfPrinter(pdf, 600);
    printer->SetTitle("Tessaline");
    printer->BeginDoc();
    TCanvas* canvas = printer->Canvas();
    ASSERT_NE(canvas, nullptr);
    // 10 pt at 600 dpi is 83 pixels.
    canvas->SetFont(Gothic10(), 83);
    canvas->TextOut(600, 600, Sjis("日本語のテキスト abc"));
    printer->NewPage();
    canvas->TextOut(600, 600, Sjis("二ページ目"));
    printer->EndDoc();
    EXPECT_FALSE(printer->Printing());
  }
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QString::fromUtf8("日本語のテキスト abc"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("二ページ目")));
  // pdftotext ends each page with a form feed.
  EXPECT_EQ(text.count('\f'), 2);
}
