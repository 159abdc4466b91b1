#pragma once
// The printer over a QPrinter: a CUPS queue or the built-in PDF-file printer.

#include "Printer.h"
#include "QtDeviceContext.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

class TQtCanvas;

// The printer's own device context: caps from the page layout, as the printer
// reports them, with (0, 0) at the paint rectangle's top-left.
class TQtPrinterDeviceContext : public TQtDeviceContext {
public:
  explicit TQtPrinterDeviceContext(QPrinter* printer);
  int GetDeviceCaps(int index) const override;

private:
  QPrinter* FPrinter;
};

class TQtPrinter : public TPrinter {
public:
  explicit TQtPrinter(std::unique_ptr<QPrinter> printer);
  ~TQtPrinter() override;

  // The built-in PDF-file printer: A4, full page, the given resolution.
  static std::unique_ptr<TQtPrinter> CreatePdfPrinter(const QString& fileName, int dpi = 1200);

  QPrinter& QtPrinter() { return *FPrinter; }

  TDeviceContext& Handle() override { return FDc; }
  bool Printing() const override { return FPrinting; }
  TCanvas* Canvas() override;
  QString PrinterName() const override;

  void SetTitle(const QString& title) override { FPrinter->setDocName(title); }
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Aborted() const override { return FAborted; }

private:
  std::unique_ptr<QPrinter> FPrinter;
  TQtPrinterDeviceContext FDc;
  QPainter FPainter;
  std::unique_ptr<TQtCanvas> FCanvas;
  bool FPrinting = false;
  bool FAborted = false;
};
