#include "engine/FrmPrint.h"

#include "ui_FrmPrint.h"

#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "main/BatchOutput.h"
#include "platform/Printer.h"
#include "platform/PdfFilePrinter.h"
#include "platform/PdfPrinter.h"
#include "platform/QtPrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "ui/Application.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

// ---- The progress dialog ----

TForm_Print::TForm_Print(QWidget* owner) : QDialog(owner), FUi(std::make_unique<Ui::Form_Print>()) {
  FUi->setupUi(this);
  // No buttons on the title bar: the job ends by its own button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  connect(FUi->CmdAbort, &QPushButton::clicked, this, &TForm_Print::CmdAbortClick);
}

TForm_Print::~TForm_Print() = default;

QLabel* TForm_Print::LblStatus() const {
  return FUi->LblStatus;
}
QProgressBar* TForm_Print::BarProgress() const {
  return FUi->BarProgress;
}
QLabel* TForm_Print::LblProgress() const {
  return FUi->LblProgress;
}
QPushButton* TForm_Print::CmdAbort() const {
  return FUi->CmdAbort;
}

void TForm_Print::SetDocument(TPrintDocument* doc) {
  FDocument = doc;
  if (doc) doc->Previewing = false;
}

void TForm_Print::SetRange(const QPrintDialog& dialog) {
  if (dialog.printRange() == QAbstractPrintDialog::PageRange)
    SetRange(dialog.fromPage(), dialog.toPage());
  else
    SetRange(0, 0);
}

void TForm_Print::SetRange(int fromPage, int toPage) {
  FFromPage = fromPage;
  FToPage = toPage;
}

void TForm_Print::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FUi->LblStatus->setText(Str::PrintStatusPreparing());
  // The job starts once the dialog is on screen and its modal loop runs.
  if (FStartPosted) return;
  FStartPosted = true;
  QMetaObject::invokeMethod(this, &TForm_Print::WMStartPrint, Qt::QueuedConnection);
}

void TForm_Print::WMStartPrint() {
  if (FDocument) RunJob();
}

void TForm_Print::ShowProgress() {
  FUi->BarProgress->setValue(FCurrentPage);
  FUi->LblProgress->setText(Format(Str::PrintProgress(), {FCurrentPage, FToPage}));
}

void TForm_Print::RunJob() {
  QString error;
  try {
    TPrinter* printer = Printer();
    if (!printer) throw EPrinter(Str::NoPrinter());
    const QString title =
        Format(Str::PrintJobTitle(), {QCoreApplication::applicationName(), FDocument->FileCount()});
    if (FFromPage <= 0 || FToPage <= 0) {
      FFromPage = 1;
      FToPage = FDocument->PageCount();
    }
    FCurrentPage = FFromPage;
    FUi->BarProgress->setRange(FFromPage, std::max(FFromPage, FToPage));
    FUi->BarProgress->setValue(FCurrentPage);
    FUi->LblStatus->setText(Str::PrintStatusPrinting());
    FState = psPrinting;
    PrintPages(*FDocument, *printer, title,
               [this](int page, int) {
                 FCurrentPage = page;
                 ShowProgress();
                 // Here the abort button is heard, and the window repaints.
                 QCoreApplication::processEvents();
                 return FState == psPrinting;
               },
               {FFromPage, FToPage});
  } catch (const Exception& e) {
    error = e.Message();
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  // The page loop has ended the job unless it was aborted, also on an error.
  if (FState != psAborted) {
    FUi->LblStatus->setText(Str::PrintStatusDone());
    FState = psDone;
  }
  if (!error.isEmpty()) {
    // The pages so far have come out; the dialog stays until the user closes it.
    FFailed = true;
    TApplication::ShowException(error);
    return;
  }
  if (FState == psAborted) {
    QMessageBox::information(this, QCoreApplication::applicationName(), Str::PrintStatusAborted());
    done(QDialog::Rejected);
  } else {
    done(QDialog::Accepted);
  }
}

void TForm_Print::CmdAbortClick() {
  if (FState != psPrinting) {
    done(QDialog::Rejected);
    return;
  }
  if (TPrinter* printer = Printer()) printer->Abort();
  FUi->LblStatus->setText(Str::PrintStatusAborted());
  FState = psAborted;
}

void TForm_Print::reject() {
  CmdAbortClick();
}

void TForm_Print::closeEvent(QCloseEvent* event) {
  if (FState == psPrinting) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// ---- The print command ----

namespace {

TPrintDialogExec& DialogExec() {
  static TPrintDialogExec exec;
  return exec;
}

bool RunPrintDialog(QPrintDialog& dialog) {
  if (const TPrintDialogExec& exec = DialogExec()) return exec(dialog);
  return dialog.exec() == QDialog::Accepted;
}

// Whether a layout made on one device holds on the other: the same resolution, paper
// and printable area.
bool SameGeometry(const TDeviceContext& a, const TDeviceContext& b) {
  for (const int cap : {HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, PHYSICALWIDTH, PHYSICALHEIGHT,
                        PHYSICALOFFSETX, PHYSICALOFFSETY})
    if (a.GetDeviceCaps(cap) != b.GetDeviceCaps(cap)) return false;
  return true;
}

// The printer the dialog opens with: the current queue, or the current PDF file.
std::unique_ptr<QPrinter> DialogPrinter() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  const TPrinter* current = Printer();
  if (const auto* qt = dynamic_cast<const TQtPrinter*>(current); qt && qt->QueuePrinter()) {
    printer->setPrinterName(qt->QueuePrinter()->printerName());
    printer->setPageLayout(qt->QueuePrinter()->pageLayout());
  } else if (const auto* pdf = dynamic_cast<const TPdfPrinter*>(current)) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf->PdfFileName());
    printer->setFullPage(true);
    printer->setPageLayout(pdf->PageLayout());
  } else if (qt) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(qt->PdfFileName());
  }
  return printer;
}

} // namespace

TScopedPrintDialogExec::TScopedPrintDialogExec(TPrintDialogExec exec) : FFormer(std::move(DialogExec())) {
  DialogExec() = std::move(exec);
}

TScopedPrintDialogExec::~TScopedPrintDialogExec() {
  DialogExec() = std::move(FFormer);
}

void ExecutePrint(QWidget* owner, TPrintDocument& doc) {
  TPrinter* current = Printer();
  if (!current) throw EPrinter(Str::NoPrinter());
  const int pageCount = doc.PageCount(); // the margin error ends the command here

  std::unique_ptr<QPrinter> choice = DialogPrinter();
  QPrintDialog dialog(choice.get(), owner);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // An empty document still offers page 1, which prints nothing.
  dialog.setMinMax(1, std::max(1, pageCount));
  dialog.setFromTo(1, std::max(1, pageCount));
  if (!RunPrintDialog(dialog)) return;

  TForm_Print form(owner);
  form.SetRange(dialog);

  // The job runs on the chosen printer, which stays the current one afterwards.
  std::optional<TBatchOutput> output;
  QString pdfFile;
  std::unique_ptr<TPrinter> chosen;
  QPageLayout paper;
  if (choice->outputFormat() == QPrinter::PdfFormat) {
    pdfFile = choice->outputFileName();
    paper = choice->pageLayout();
    // Written beside the target and put in place only when the job has ended, so a
    // failed job never leaves half a file.
    output.emplace(pdfFile);
    chosen = CreatePdfFilePrinter(output->WorkFile(), 1200, pdfFile);
    chosen->SetPageLayout(paper); // the paper chosen in the dialog
  } else {
    chosen = std::make_unique<TQtPrinter>(std::move(choice));
  }
  const bool relayout = !SameGeometry(current->Handle(), chosen->Handle());
  SetPrinter(std::move(chosen));
  // Afterwards the PDF printer writes the chosen file itself, not the work file.
  const auto settle = qScopeGuard([&] {
    if (pdfFile.isEmpty()) return;
    auto settled = CreatePdfFilePrinter(pdfFile);
    settled->SetPageLayout(paper);
    SetPrinter(std::move(settled));
  });
  if (relayout) {
    // Drawn at another resolution or on other paper, the old layout would come out
    // at the wrong scale.
    doc.Invalidate();
    const int count = doc.PageCount();
    if (form.ToPage() > 0) {
      const int to = std::min(form.ToPage(), std::max(1, count));
      form.SetRange(std::min(form.FromPage(), to), to);
    }
  }

  form.SetDocument(&doc);
  form.exec();
  if (output && form.State() == psDone && (!form.Failed() || IsCompletePdf(output->WorkFile())))
    output->Commit();
}
