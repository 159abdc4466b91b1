#pragma once
// The printer object: the current printer, its device context for measuring and,
// during a print job, its canvas.

#include "platform/DeviceContext.h"

#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <memory>

class TCanvas;

class TPrinter {
public:
  virtual ~TPrinter() = default;

  // The device context on which the engine measures (the printer's own).
  virtual TDeviceContext& Handle() = 0;
  // True between BeginDoc and EndDoc/Abort.
  virtual bool Printing() const = 0;
  // The canvas of the open print job; null while not printing.
  virtual TCanvas* Canvas() = 0;
  virtual QString PrinterName() const = 0;

  virtual void SetTitle(const QString& title) = 0;
  // Where a printed file begins (its name as shown, its first page), for a
  // printer that keeps an outline of the document; others ignore it.
  // The paper, orientation and margins that later layouts measure on; printers
  // without a page setup keep theirs.
  virtual QPageLayout PageLayout() const { return {}; }
  virtual void SetPageLayout(const QPageLayout& layout) { (void)layout; }
  // The sheets of the next job are the paper turned to its other orientation (two
  // pages reduced side by side); measuring stays on the paper as it is set up. The
  // job's end or abort turns the paper back.
  virtual void SetSheetTurned(bool turned) { (void)turned; }
  virtual void AddBookmark(const QString& title, int page) {
    (void)title;
    (void)page;
  }
  // A link on the sheet being drawn: the area, in the canvas's coordinates, leads to
  // the given sheet of the job. Printers without links ignore it.
  virtual void AddLink(const QRectF& area, int sheet) {
    (void)area;
    (void)sheet;
  }
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() = 0;
  virtual bool Aborted() const = 0;
};

// The current printer; null when none has been installed. The program installs the
// Qt printer at start-up; tests install a printer on a fake device context.
TPrinter* Printer();
// Installs a new current printer and returns the previous one.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);
