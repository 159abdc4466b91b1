#pragma once
// Printing documents through the PDF writer (and, to compare, through QPrinter), and
// reading the files back with qpdf and poppler.

#include "conv/FileConv.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtPrinter.h"
#include "TestUtil.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// Files in a temporary folder, the PDF tools at hand, and the converters as the
// program starts them (no conversion kit).
class TPdfFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePdfTools() || !HaveQpdf()) GTEST_SKIP() << "poppler-utils and qpdf are needed";
    ASSERT_TRUE(FDir.isValid());
    DoneConverters();
    SetConverterLibraryDir(QString());
  }
  void TearDown() override { DoneConverters(); }
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QString Write(const QString& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }

  QTemporaryDir FDir;
};
