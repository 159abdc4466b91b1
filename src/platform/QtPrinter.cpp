/*
 * Runs print jobs on one of two back ends: a QPrinter, or a QPdfWriter that writes through a
 * checked TOutputFile. The constructor used decides which pointer is set, and the other methods
 * branch on FWriter or FFile. BeginDoc opens the painter and canvas, NewPage moves on, and EndDoc
 * or Abort closes both. Failures are raised as EPrinter, with the file's first system error where
 * there is one.
 */
#include "platform/QtPrinter.h"

#include "platform/OutputFile.h"
#include "platform/PdfFilePrinter.h"
#include "platform/QtCanvas.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinterInfo>

TQtPrinterDeviceContext::TQtPrinterDeviceContext(QPagedPaintDevice* device, int dpi)
    : TQtDeviceContext(device), FPaged(device), FDpi(dpi) {}

// The layout is read afresh on each call, so a changed page setup shows at once. Offsets are the
// margins in device pixels: a left margin of 0.25 inch at 600 dpi gives 150.
int TQtPrinterDeviceContext::GetDeviceCaps(int index) const {
  const QPageLayout layout = FPaged->pageLayout();
  switch (index) {
  case PHYSICALWIDTH:
    return layout.fullRectPixels(FDpi).width();
  case PHYSICALHEIGHT:
    return layout.fullRectPixels(FDpi).height();
  case PHYSICALOFFSETX:
    return layout.paintRectPixels(FDpi).left();
  case PHYSICALOFFSETY:
    return layout.paintRectPixels(FDpi).top();
  default:
    return TQtDeviceContext::GetDeviceCaps(index);
  }
}

TQtPrinter::TQtPrinter(std::unique_ptr<QPrinter> printer)
    : FPrinter(std::move(printer)), FDc(FPrinter.get(), FPrinter->resolution()) {}

namespace {
std::unique_ptr<QPdfWriter> MakePdfWriter(TOutputFile* file, int dpi) {
  auto writer = std::make_unique<QPdfWriter>(file);
  writer->setResolution(dpi);
  // A PDF has no unprintable strips: the margins of the options alone decide.
  writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return writer;
}
} // namespace

// Each step borrows a raw pointer from the one before, so the file must exist before the writer,
// and the writer before the device context.
TQtPrinter::TQtPrinter(std::unique_ptr<TOutputFile> file, int dpi)
    : FFile(std::move(file)), FWriter(MakePdfWriter(FFile.get(), dpi)), FShownName(FFile->Path()),
      FDc(FWriter.get(), dpi) {}

TQtPrinter::~TQtPrinter() {
  if (FPrinting) Abort();
}

std::unique_ptr<TQtPrinter> TQtPrinter::CreatePdfPrinter(const QString& fileName, int dpi) {
  return std::unique_ptr<TQtPrinter>(new TQtPrinter(std::make_unique<TOutputFile>(fileName), dpi));
}

std::unique_ptr<TPrinter> TQtPrinter::CreateDefault(const QString& pdfFile) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull()) return std::make_unique<TQtPrinter>(std::make_unique<QPrinter>(info, QPrinter::HighResolution));
  return CreatePdfFilePrinter(pdfFile);
}

QPageLayout TQtPrinter::PageLayout() const {
  return FWriter ? FWriter->pageLayout() : FPrinter->pageLayout();
}

// The PDF writer takes only paper and orientation; its margins stay zero, so its physical offsets
// remain 0.
void TQtPrinter::SetPageLayout(const QPageLayout& layout) {
  if (FWriter)
    FWriter->setPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0)));
  else
    FPrinter->setPageLayout(layout);
}

QPaintDevice* TQtPrinter::Device() const {
  if (FWriter) return FWriter.get();
  return FPrinter.get();
}

QString TQtPrinter::PrinterName() const {
  if (FWriter) return QStringLiteral("PDF");
  return FPrinter->outputFormat() == QPrinter::PdfFormat && FPrinter->printerName().isEmpty()
             ? QStringLiteral("PDF")
             : FPrinter->printerName();
}

// Read this only after the failing step: the errno kept by the file gives the reason, otherwise
// just the file or printer name is shown.
QString TQtPrinter::FailureSubject() const {
  if (FFile && FFile->Failed()) return PathWithReason(FShownName, FFile->ErrorCode());
  return FWriter ? FShownName : PrinterName();
}

TCanvas* TQtPrinter::Canvas() {
  return FPrinting ? FCanvas.get() : nullptr;
}

void TQtPrinter::SetTitle(const QString& title) {
  if (FWriter)
    FWriter->setTitle(title);
  else
    FPrinter->setDocName(title);
}

void TQtPrinter::BeginDoc() {
  if (FPrinting) return;
  FAborted = false;
  if (FFile && !FFile->Create()) throw EPrinter(Format(Str::PrintCannotStart(), {FailureSubject()}));
  // The PDF engine writes the file's header at once: a device that takes nothing
  // (a full disk, /dev/full) shows here.
  if (!FPainter.begin(Device()) || (FFile && !FFile->Flush())) {
    if (FPainter.isActive()) FPainter.end();
    // Finish comes after the painter's end, which may still write. The first error is kept, so the
    // message names the original cause.
    if (FFile) FFile->Finish();
    throw EPrinter(Format(Str::PrintCannotStart(), {FailureSubject()}));
  }
  FPrinting = true;
  FCanvas = std::make_unique<TQtCanvas>(FPainter, &FDc);
}

// A throw leaves the job open; Abort, called by the owner or the destructor, must still close it.
void TQtPrinter::NewPage() {
  if (!FPrinting) return;
  const bool started = FWriter ? FWriter->newPage() : FPrinter->newPage();
  // The engine writes a page out when the next one begins: a failed write shows
  // here, long before the last page.
  if (!started || (FFile && !FFile->Flush()))
    throw EPrinter(Format(Str::PrintCannotPrint(), {FailureSubject()}));
}

void TQtPrinter::EndDoc() {
  if (!FPrinting) return;
  FCanvas.reset();
  // Cleared before anything can throw, so a failed ending is not aborted again by the destructor.
  FPrinting = false;
  const bool ended = FPainter.end();
  // Runs even when the painter failed to end, so the descriptor is closed either way.
  const bool written = !FFile || FFile->Finish();
  if (!ended || !written) throw EPrinter(Format(Str::PrintCannotFinish(), {FailureSubject()}));
}

void TQtPrinter::Abort() {
  if (!FPrinting) return;
  FCanvas.reset();
  // Must precede the painter's end, which would otherwise complete the job normally.
  if (FPrinter) FPrinter->abort();
  FPainter.end();
  if (FFile) FFile->Finish();
  FPrinting = false;
  FAborted = true;
}
