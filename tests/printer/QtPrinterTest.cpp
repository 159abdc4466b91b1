#include "printer/QtPrinter.h"

#include "platform/Codepage.h"
#include "FileSizeLimit.h"
#include "printer/QtCanvas.h"
#include "TestUtil.h"

#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

TFont Gothic10() {
  return DefaultPrintFont();
}

} // namespace

TEST(QtPrinter, PdfPrinterCapsDescribeAFullA4Page) {
  QTemporaryDir dir;
  auto printer = TQtPrinter::CreatePdfPrinter(dir.filePath("caps.pdf"), 1200);
  const TDeviceContext& dc = printer->Handle();
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 1200);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 1200);
  // Qt computes A4 pixels from the size in whole points.
  EXPECT_NEAR(dc.GetDeviceCaps(HORZRES), 9917, 2);
  EXPECT_NEAR(dc.GetDeviceCaps(VERTRES), 14033, 2);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), dc.GetDeviceCaps(HORZRES));
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 0);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), 0);
  EXPECT_NEAR(dc.GetDeviceCaps(HORZSIZE), 210, 1);
  EXPECT_NEAR(dc.GetDeviceCaps(VERTSIZE), 297, 1);
}

TEST(QtPrinter, DefaultFaceFindsTheGothicFontAndMeasuresDoubleWidth) {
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
  const int ascii = dc.GetTextExtent(u"a").width();
  const int wide = dc.GetTextExtent(u"漢").width();
  EXPECT_GT(ascii, 0);
  EXPECT_NEAR(wide, 2 * ascii, 1);

  // The fit count is whole characters, consistent with the extent.
  const QString text = QString::fromUtf8("ab漢字cd");
  int fit = 0;
  ASSERT_TRUE(dc.GetTextFit(text, 2 * ascii + wide + wide / 2, fit));
  EXPECT_EQ(fit, 3);
  ASSERT_TRUE(dc.GetTextFit(text, dc.GetTextExtent(QStringView(text).left(4)).width(), fit));
  EXPECT_EQ(fit, 4);
}

TEST(QtPrinter, PrintsJapaneseTextThatPdfToTextReadsBack) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  {
    auto printer = TQtPrinter::CreatePdfPrinter(pdf, 600);
    printer->SetTitle("Tessaline");
    printer->BeginDoc();
    TCanvas* canvas = printer->Canvas();
    ASSERT_NE(canvas, nullptr);
    canvas->SetFont(Gothic10(), 83);
    canvas->TextOut(600, 600, u"日本語のテキスト abc");
    printer->NewPage();
    canvas->TextOut(600, 600, u"二ページ目");
    printer->EndDoc();
    EXPECT_FALSE(printer->Printing());
  }
  const QString text = PdfText(pdf, true);
  ASSERT_FALSE(text.isEmpty()) << "pdftotext read nothing";
  EXPECT_TRUE(text.contains(QString::fromUtf8("日本語のテキスト abc"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("二ページ目")));
  EXPECT_EQ(text.count('\f'), 2);
}

namespace {

// Prints pages of text on the PDF printer for path; the message of the error that
// ended the job, or empty when it ended well.
QString PrintPagesTo(const QString& path, int pages) {
  auto printer = TQtPrinter::CreatePdfPrinter(path, 600);
  try {
    printer->BeginDoc();
    for (int page = 1; page <= pages; ++page) {
      if (page > 1) printer->NewPage();
      TCanvas* canvas = printer->Canvas();
      canvas->SetFont(Gothic10(), 83);
      // Text that does not compress to nothing, so that the pages take room.
      for (int row = 0; row < 60; ++row)
        canvas->TextOut(600, 600 + row * 100, QString::number(page * 7919 + row * 104729) + QString::fromUtf8(" 行の本文"));
    }
    printer->EndDoc();
  } catch (const EPrinter& e) {
    return e.Message();
  }
  return {};
}

} // namespace

// Qt's PDF engine does not report a failed write; the printer does, with the file
// and the system's reason, at the first page boundary after the failure.
TEST(QtPrinter, PdfWriteFailuresEndTheJobNamingTheFileAndTheReason) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("no/such/out.pdf");
  const QString big = dir.filePath("big.pdf");
  ASSERT_TRUE(PrintPagesTo(big, 40).isEmpty());
  const qint64 fullSize = QFileInfo(big).size();
  ASSERT_GT(fullSize, 40000);
  struct TCase {
    QString Path;
    qint64 Limit; // largest file size, 0 for none
    QString Message;
  };
  const TCase cases[] = {
      {"/dev/full", 0, "印刷を開始できません: /dev/full (No space left on device)"},
      {missing, 0, "印刷を開始できません: " + missing + " (No such file or directory)"},
      {dir.path(), 0, "印刷を開始できません: " + dir.path() + " (Is a directory)"},
      // The disk fills up after a few pages.
      {dir.filePath("limited.pdf"), fullSize / 4,
       "印刷できません: " + dir.filePath("limited.pdf") + " (File too large)"},
  };
  for (const TCase& c : cases) {
    std::optional<TFileSizeLimit> limit;
    if (c.Limit > 0) limit.emplace(static_cast<rlim_t>(c.Limit));
    EXPECT_EQ(PrintPagesTo(c.Path, 40), c.Message) << c.Path.toStdString();
  }
}

TEST(QtPrinter, AMessageNamesTheShownFileForAStandIn) {
  QTemporaryDir dir;
  auto printer = TQtPrinter::CreatePdfPrinter(dir.filePath("no/.out.pdf.XXXXXX"), 600);
  printer->SetShownFileName("/home/user/out.pdf");
  try {
    printer->BeginDoc();
    ADD_FAILURE() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), "印刷を開始できません: /home/user/out.pdf (No such file or directory)");
  }
}

// A tab left in the text (tab width 0) is one blank wide, measured and drawn alike:
// the text after it lies where the measuring put it, as after a blank.
TEST(QtPrinter, ATabIsDrawnAsWideAsItIsMeasured) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("tabs.pdf");
  const QString tabbed = QStringLiteral("ab\tcd\tef");
  const QString blank = QStringLiteral("ab cd ef");
  {
    auto printer = TQtPrinter::CreatePdfPrinter(pdf, 600);
    TDeviceContext& dc = printer->Handle();
    dc.SelectFont(Gothic10());
    EXPECT_EQ(dc.GetTextExtent(u"\t").width(), dc.GetTextExtent(u" ").width());
    EXPECT_EQ(dc.GetTextExtent(tabbed).width(), dc.GetTextExtent(blank).width());
    int fit = 0;
    ASSERT_TRUE(dc.GetTextFit(tabbed, dc.GetTextExtent(QStringView(blank).left(5)).width(), fit));
    EXPECT_EQ(fit, 5);
    printer->BeginDoc();
    TCanvas* canvas = printer->Canvas();
    canvas->SetFont(Gothic10(), 83);
    canvas->TextOut(600, 600, tabbed);
    canvas->TextOut(600, 700, blank);
    printer->EndDoc();
  }
  // Word boxes as pdftotext finds them: "cd" and "ef" start at the same x on both rows.
  const std::vector<TPdfWord> words = PdfWords(pdf);
  ASSERT_FALSE(words.empty()) << "pdftotext read no words";
  for (const char* word : {"cd", "ef"}) {
    std::vector<double> xs;
    for (const TPdfWord& w : words)
      if (w.Text == QLatin1String(word)) xs.push_back(w.Box.left());
    ASSERT_EQ(xs.size(), 2u) << word;
    EXPECT_NEAR(xs[0], xs[1], 0.2) << word; // points
  }
}
