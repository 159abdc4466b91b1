#pragma once
// The printer over Qt: a CUPS queue through QPrinter, or a PDF file drawn with
// Qt's own PDF writer (QPdfWriter), which the tests and benchmarks hold our writer
// against (our own PDF-file printer is pdf/PdfFilePrinter.h). The file is written
// through a device of our own so that a failed write ends the job with the file's
// name and the system's reason.
//
// A queue's job is drawn into a spool file of our own and handed to CUPS when it
// ends, so that an aborted job never reaches the queue and a queue that refuses
// the job (or has gone) is reported instead of being taken for success.

#include "platform/Printer.h"
#include "printer/QtDeviceContext.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPdfWriter;
class QTemporaryFile;
class TOutputFile;
class TQtCanvas;

// The printer's own device context: caps from the page layout, as the printer
// reports them, with (0, 0) at the paint rectangle's top-left.
class TQtPrinterDeviceContext : public TQtDeviceContext {
public:
  TQtPrinterDeviceContext(QPagedPaintDevice* device, int dpi);
  int GetDeviceCaps(int index) const override;

private:
  QPagedPaintDevice* FPaged;
  int FDpi;
};

class TQtPrinter : public TPrinter {
public:
  explicit TQtPrinter(std::unique_ptr<QPrinter> printer);
  ~TQtPrinter() override;

  // A PDF file through QPdfWriter: A4, full page, the given resolution. The file is
  // created when the job begins.
  static std::unique_ptr<TQtPrinter> CreatePdfPrinter(const QString& fileName, int dpi = 1200);
  // The name messages give the PDF file, when the file written is a stand-in (a
  // temporary file that becomes the target later); the file's own path otherwise.
  void SetShownFileName(const QString& name) { FShownName = name; }
  // The CUPS queue printed on; empty for the PDF-file printer.
  QString QueueName() const;
  // The file the PDF-file printer writes, as messages name it; empty for a queue.
  QString PdfFileName() const { return FWriter ? FShownName : QString(); }
  // The queue's QPrinter (for its dialogs and the system's page setup); null for the
  // PDF-file printer.
  QPrinter* QueuePrinter() const { return FPrinter.get(); }
  // Options handed to the queue with each job after Qt's own, each "NAME=VALUE" (or
  // several, separated by blanks) as lp's -o takes them.
  void SetJobOptions(const QStringList& options) { FJobOptions = options; }
  // The CUPS job id of the last job the queue accepted; 0 before.
  int LastJobId() const { return FLastJobId; }
  QPageLayout PageLayout() const override;
  // The PDF-file printer takes the paper's size and orientation and stays without
  // margins, so that the options' margins alone decide; a queue takes the layout.
  void SetPageLayout(const QPageLayout& layout) override;

  TDeviceContext& Handle() override { return FDc; }
  bool Printing() const override { return FPrinting; }
  TCanvas* Canvas() override;
  QString PrinterName() const override;

  void SetTitle(const QString& title) override;
  void SetSheetTurned(bool turned) override;
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Aborted() const override { return FAborted; }

private:
  TQtPrinter(std::unique_ptr<TOutputFile> file, int dpi);
  QPaintDevice* Device() const;
  // What an error message names: the queue, or the PDF file with the reason.
  QString FailureSubject() const;
  // Hands the spooled job to the queue; raises an EPrinter when the queue refuses it.
  void SubmitSpool();
  // Turns the paper for a job of turned sheets, and back when the job is over.
  void TurnPaper();
  void RestorePaper();
  // BeginDoc on the paper of the job.
  void StartJob();

  // Exactly one of the two: the queue's QPrinter, or the PDF writer on its file.
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<TOutputFile> FFile;
  std::unique_ptr<QPdfWriter> FWriter;
  std::unique_ptr<QTemporaryFile> FSpool; // a queue's job while it is drawn
  QString FTitle;
  int FLastJobId = 0;
  QString FShownName;
  QStringList FJobOptions;
  TQtPrinterDeviceContext FDc;
  QPainter FPainter;
  std::unique_ptr<TQtCanvas> FCanvas;
  bool FSheetTurned = false;
  std::optional<QPageLayout> FPaperLayout; // the paper as set up, while it is turned
  bool FPrinting = false;
  bool FAborted = false;
};

// Why the print server cannot be asked about its queues (it is not running, or the
// address CUPS_SERVER or the client configuration names leads nowhere), with the
// server and the system's reason; empty when it takes a connection. A queue that
// cannot be found is then no missing queue, and is not reported as one.
QString PrintServerProblem();
