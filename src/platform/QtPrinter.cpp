#include "QtPrinter.h"

#include "QtCanvas.h"
#include "SysUtils.h"

#include <QPageLayout>

TQtPrinterDeviceContext::TQtPrinterDeviceContext(QPrinter* printer)
    : TQtDeviceContext(printer), FPrinter(printer) {}

int TQtPrinterDeviceContext::GetDeviceCaps(int index) const {
  const int dpi = FPrinter->resolution();
  const QPageLayout layout = FPrinter->pageLayout();
  switch (index) {
  case PHYSICALWIDTH:
    return layout.fullRectPixels(dpi).width();
  case PHYSICALHEIGHT:
    return layout.fullRectPixels(dpi).height();
  case PHYSICALOFFSETX:
    return layout.paintRectPixels(dpi).left();
  case PHYSICALOFFSETY:
    return layout.paintRectPixels(dpi).top();
  default:
    return TQtDeviceContext::GetDeviceCaps(index);
  }
}

TQtPrinter::TQtPrinter(std::unique_ptr<QPrinter> printer)
    : FPrinter(std::move(printer)), FDc(FPrinter.get()) {}

TQtPrinter::~TQtPrinter() {
  if (FPrinting) Abort();
}

std::unique_ptr<TQtPrinter> TQtPrinter::CreatePdfPrinter(const QString& fileName, int dpi) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(fileName);
  printer->setResolution(dpi);
  // A PDF has no unprintable strips: the margins of the options alone decide.
  printer->setFullPage(true);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageMargins(QMarginsF(0, 0, 0, 0));
  return std::make_unique<TQtPrinter>(std::move(printer));
}

QString TQtPrinter::PrinterName() const {
  return FPrinter->outputFormat() == QPrinter::PdfFormat && FPrinter->printerName().isEmpty()
             ? QStringLiteral("PDF")
             : FPrinter->printerName();
}

TCanvas* TQtPrinter::Canvas() {
  return FPrinting ? FCanvas.get() : nullptr;
}

void TQtPrinter::BeginDoc() {
  if (FPrinting) return;
  FAborted = false;
  if (!FPainter.begin(FPrinter.get())) {
    throw EPrinter(QStringLiteral("印刷を開始できません: %1").arg(PrinterName()));
  }
  FPrinting = true;
  FCanvas = std::make_unique<TQtCanvas>(FPainter, &FDc);
}

void TQtPrinter::NewPage() {
  if (FPrinting && !FPrinter->newPage())
    throw EPrinter(QStringLiteral("印刷できません: %1").arg(PrinterName()));
}

void TQtPrinter::EndDoc() {
  if (!FPrinting) return;
  FCanvas.reset();
  FPrinting = false;
  if (!FPainter.end()) throw EPrinter(QStringLiteral("印刷を完了できません: %1").arg(PrinterName()));
}

void TQtPrinter::Abort() {
  if (!FPrinting) return;
  FCanvas.reset();
  FPrinter->abort();
  FPainter.end();
  FPrinting = false;
  FAborted = true;
}
