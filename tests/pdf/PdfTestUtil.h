#pragma once
// Printing documents through the PDF writer (and, to compare, through QPrinter), and
// reading the files back with qpdf and poppler.

#include "conv/FileConv.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfDeviceContext.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtCanvas.h"
#include "printer/QtDeviceContext.h"
#include "printer/QtPrinter.h"
#include "support/FaceCoverage.h"
#include "support/FileFixture.h"
#include "TestUtil.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

inline bool HaveQpdf() {
  return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

// qpdf's structural check: exit code 0 and its "no errors" line.
inline ::testing::AssertionResult QpdfCheck(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
  if (!p.waitForFinished(120000)) return ::testing::AssertionFailure() << "qpdf did not finish";
  const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  if (p.exitCode() != 0 || !out.contains(QStringLiteral("No syntax or stream encoding errors")))
    return ::testing::AssertionFailure() << out.toStdString();
  return ::testing::AssertionSuccess();
}

// The outline's entries: title and the page (from 1) each points at.
inline std::vector<std::pair<QString, int>> PdfOutline(const QString& pdf) {
  const QString json = RunTool(QStringLiteral("qpdf"),
                               {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), pdf});
  std::vector<std::pair<QString, int>> out;
  const QJsonArray items = QJsonDocument::fromJson(json.toUtf8()).object().value("outlines").toArray();
  for (const QJsonValue& v : items) {
    const QJsonObject o = v.toObject();
    out.emplace_back(o.value("title").toString(), o.value("destpageposfrom1").toInt());
  }
  return out;
}

using TPrinterMaker = std::function<std::unique_ptr<TPrinter>(const QString& pdf)>;

inline std::unique_ptr<TPrinter> NewWriter(const QString& pdf) {
  return CreatePdfFilePrinter(pdf);
}
inline std::unique_ptr<TPrinter> QtWriter(const QString& pdf) {
  return TQtPrinter::CreatePdfPrinter(pdf);
}

// Options with every part of a page in use: header, footer, line numbers, file
// headers, a solid rule between files.
inline void SetFullOptions(TPrintOptions& options) {
  options.SetDefaultFonts();
  options.PrintFlags =
      TPrintFlags{PrintPageNumber, PrintFileName, PrintDate, PrintFileHeader, PrintLineNumber};
  options.Distribution = dsSolid;
}

// A document of the files, laid out on the printer that writes pdf.
struct TPrintedDoc {
  std::unique_ptr<TPrintDocument> Doc;
  std::unique_ptr<TScopedPrinter> Printer;
  int Pages = 0;
};

inline TPrintedDoc Print(const QString& pdf, const QStringList& files, const TPrintOptions& options,
                         const TPrinterMaker& make, const QString& baseDir = QString()) {
  TPrintedDoc r;
  r.Doc = std::make_unique<TPrintDocument>();
  r.Doc->BaseDir = baseDir;
  r.Doc->CreatedAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
  r.Doc->SetOptions(options);
  for (const QString& f : files)
    r.Doc->AddFile(f);
  r.Printer = std::make_unique<TScopedPrinter>(make(pdf));
  PrintPages(*r.Doc, r.Printer->Get(), QStringLiteral("Tessaline - %1").arg(files.size()));
  r.Pages = r.Doc->PageCount();
  // TESS_PDF_KEEP names a folder that keeps every PDF written, for a look at them.
  const QString keep = qEnvironmentVariable("TESS_PDF_KEEP");
  if (!keep.isEmpty()) QFile::copy(pdf, keep + u'/' + QFileInfo(pdf).fileName());
  return r;
}

// A page rendered by pdftoppm in grey.
inline QImage Raster(const QString& pdf, int page, int dpi) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("p"));
  RunTool(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
           QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
           QString::number(page), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Ink of one picture that the other has nowhere within a pixel.
inline int InkMissing(const QImage& from, const QImage& in) {
  int count = 0;
  for (int py = 0; py < from.height(); ++py) {
    const uchar* row = from.constScanLine(py);
    for (int px = 0; px < from.width(); ++px) {
      if (row[px] >= 96) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int qx = px + dx, qy = py + dy;
          if (qx >= 0 && qy >= 0 && qx < in.width() && qy < in.height() && in.constScanLine(qy)[qx] < 160)
            found = true;
        }
      count += !found;
    }
  }
  return count;
}

// A page of doc as the preview shows it: recorded on a picture through the Qt
// canvas, then replayed on white onto an image of size, scaled from the printer's
// resolution to dpi.
inline QImage PreviewReplay(TPrintDocument& doc, int page, int printerDpi, int dpi, QSize size) {
  QPicture picture;
  {
    QPainter painter(&picture);
    TQtCanvas canvas(painter);
    doc.DrawPage(page, canvas);
  }
  QImage replayed(size, QImage::Format_Grayscale8);
  replayed.fill(Qt::white);
  QPainter painter(&replayed);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(double(dpi) / printerDpi, double(dpi) / printerDpi);
  painter.drawPicture(0, 0, picture);
  painter.end();
  return replayed;
}

// The same rows in both documents: every line of every file breaks into as many
// rows, at the same place in the file's run of rows.
inline ::testing::AssertionResult SameRows(TPrintDocument& a, TPrintDocument& b) {
  TFileMan& fa = a.FileMan();
  TFileMan& fb = b.FileMan();
  if (fa.Count() != fb.Count())
    return ::testing::AssertionFailure() << fa.Count() << " files against " << fb.Count();
  std::ostringstream differ;
  for (int f = 0; f < fa.Count(); ++f) {
    if (fa.GetLineCount(f) != fb.GetLineCount(f)) {
      differ << "file " << f << ": " << fa.GetLineCount(f) << " lines against " << fb.GetLineCount(f) << "\n";
      continue;
    }
    for (int l = 1; l <= fa.GetLineCount(f); ++l) {
      int sa = 0, ra = 0, sb = 0, rb = 0;
      fa.GetLayout(f, l, sa, ra);
      fb.GetLayout(f, l, sb, rb);
      if (sa != sb || ra != rb)
        differ << "file " << f << " line " << l << ": rows " << sa << "+" << ra << " against " << sb << "+"
               << rb << "\n";
    }
  }
  if (differ.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ.str();
}

// The ink of one page of two PDFs, rasterised alike, within a pixel of each other
// both ways.
inline ::testing::AssertionResult SameInk(const QString& a, const QString& b, int page) {
  const QImage x = Raster(a, page, 100);
  const QImage y = Raster(b, page, 100);
  if (x.size() != y.size())
    return ::testing::AssertionFailure() << "page " << page << ": " << x.width() << "x" << x.height()
                                         << " pixels against " << y.width() << "x" << y.height();
  const int missingInB = InkMissing(x, y);
  const int missingInA = InkMissing(y, x);
  if (missingInB == 0 && missingInA == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "page " << page << ": " << missingInB << " pixels of ink of " << a.toStdString()
         << " not in the other, " << missingInA << " of the other's not in it";
}

// The two device contexts rows are measured on, at 1200 dpi on an A4 page: the PDF
// writer's, and Qt's on an image (as the preview and a queue measure).
struct TDevicePair {
  TDevicePair()
      : Image(Dpi1200Image()),
        Pdf(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), 1200), Qt(&Image) {}
  TDevicePair(const TDevicePair&) = delete;
  TDevicePair& operator=(const TDevicePair&) = delete;
  void SelectFont(const TFont& font) {
    Pdf.SelectFont(font);
    Qt.SelectFont(font);
  }

  QImage Image;
  TPdfDeviceContext Pdf;
  TQtDeviceContext Qt;

private:
  static QImage Dpi1200Image() {
    QImage image(10, 10, QImage::Format_Grayscale8);
    image.setDotsPerMeterX(47244);
    image.setDotsPerMeterY(47244);
    return image;
  }
};

// Files in a temporary folder, the PDF tools at hand, and the converters as the
// program starts them (no conversion kit).
class TPdfFileTest : public TFileFixture {
protected:
  void SetUp() override {
    if (!HavePdfTools() || !HaveQpdf()) GTEST_SKIP() << "poppler-utils and qpdf are needed";
    TFileFixture::SetUp();
  }
  // One line in a file of its own, printed by our writer with no header or footer,
  // so that what a reader gives back is the line alone; the PDF's path.
  QString PrintLine(const QString& line) {
    const QString file = Write("text.txt", (line + u'\n').toStdString());
    const QString pdf = Path("text.pdf");
    TPrintOptions options;
    options.SetDefaultFonts();
    options.PrintFlags = {};
    Print(pdf, {file}, options, NewWriter);
    return pdf;
  }
};
