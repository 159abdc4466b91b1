#include "engine/FrmPrint.h"

#include "ui_FrmPrint.h"

#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "engine/StartPrinter.h"
#include "main/BatchOutput.h"
#include "platform/Printer.h"
#include "pdf/PdfFilePrinter.h"
#include "pdf/PdfPrinter.h"
#include "printer/QtPrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "ui/Application.h"
#include "ui/PrinterProperties.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>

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
  SetRange(ChosenPages(dialog));
}

void TForm_Print::SetRange(int fromPage, int toPage) {
  SetRange(TPageRange{fromPage, toPage});
}

void TForm_Print::SetRange(const TPageRange& range) {
  FRange = range;
  FFromPage = range.All() ? 0 : range.From;
  FToPage = range.All() ? 0 : range.To;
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
    // A list of pages or a page set runs from its first to its last printed page.
    if (const std::vector<int> pages = FRange.Pages(FDocument->PageCount()); !pages.empty()) {
      FFromPage = pages.front();
      FToPage = pages.back();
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
               FRange);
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

// The PDF file the current printer writes; empty for a queue.
QString CurrentPdfFile() {
  const TPrinter* current = Printer();
  if (const auto* pdf = dynamic_cast<const TPdfPrinter*>(current)) return pdf->PdfFileName();
  if (const auto* qt = dynamic_cast<const TQtPrinter*>(current)) return qt->PdfFileName();
  return {};
}

// The file the dialog offers: the current printer's, or the one printed to last.
QString OfferedPdfFile() {
  if (const QString current = CurrentPdfFile(); !current.isEmpty()) return current;
  return RememberedPdfFile();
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

// The path the dialog's file box names, as the dialog itself completes it.
QString DialogFileName(const QPrintDialog& dialog) {
  const auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
  QString path = box ? box->text() : dialog.printer()->outputFileName();
  if (!path.isEmpty() && QDir::isRelativePath(path)) path = QDir::homePath() + u'/' + path;
  return path;
}

// Whether writing path would replace one of the document's own files.
bool IsDocumentFile(const QString& path, TPrintDocument& doc) {
  const std::optional<TFileIdentity> target = FileIdentity(path);
  if (!target) return false;
  const TFileMan& files = doc.FileMan();
  for (int i = 0; i < files.Count(); ++i)
    if (FileIdentity(files.GetName(i)) == target) return true;
  return false;
}

void ShowTargetIsInput(QWidget* owner, const QString& path) {
  QMessageBox::critical(owner, QCoreApplication::applicationName(),
                        Format(Str::BatchTargetIsInput(), {path}));
}

// Readies the platform's print dialog for the document: pages 1 to the page count,
// the current printer as the one it starts on (Qt's dialog itself falls back to the
// system's default queue), the file it offers, no copies for a file, and a refusal of
// the document's own files before the dialog asks whether to replace them.
void PrepareDialog(QPrintDialog& dialog, TPrintDocument& doc, int pageCount, bool startOnFile,
                   const QString& file) {
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // An empty document still offers page 1, which prints nothing.
  dialog.setMinMax(1, std::max(1, pageCount));
  dialog.setFromTo(1, std::max(1, pageCount));

  HideProgramLayoutControls(dialog);

  QPrinter* printer = dialog.printer();
  if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) box->setText(file);
  if (startOnFile) {
    // The dialog picks the file entry when it is shown, if the printer writes a file.
    const QPageLayout layout = printer->pageLayout();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
  }

  // A PDF file holds each page once: the copies are a queue's.
  auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
  auto* collate = dialog.findChild<QCheckBox*>(QStringLiteral("collate"));
  // The dialog offers a list of pages and odd or even pages only where CUPS picks
  // them; the job picks its pages itself, so a file gets them as a queue does.
  auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
  auto* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
  // Called again after this function has returned: everything is captured by value.
  QPrintDialog* const shown = &dialog;
  const auto followOutput = [shown, copies, collate, pages, pageSet] {
    const bool toFile = shown->printer()->outputFormat() == QPrinter::PdfFormat;
    if (copies) {
      if (toFile) copies->setValue(1);
      copies->setEnabled(!toFile);
    }
    if (collate) collate->setEnabled(!toFile);
    if (pages) pages->setEnabled(true);
    if (pageSet) pageSet->setEnabled(true);
  };
  followOutput();
  // What comes later only while the dialog shows: once it has closed, its printer
  // may be gone while the dialog object itself still lives.
  const auto whileShown = [shown, followOutput] {
    if (shown->isVisible()) followOutput();
  };
  // The dialog chooses its file entry as it shows, after this.
  QTimer::singleShot(0, &dialog, whileShown);
  // After the dialog's own handling of the change, which sets the output format.
  if (auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers")))
    QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, whileShown, Qt::QueuedConnection);

  // The dialog's OK button: the document's own files are refused before the
  // dialog's question whether to overwrite an existing file, and it stays open.
  auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
  if (!buttons) return;
  QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, nullptr);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, &doc] {
    // Choosing the file entry makes the dialog's printer write a PDF.
    if (dialog.printer()->outputFormat() == QPrinter::PdfFormat) {
      const QString path = DialogFileName(dialog);
      if (IsDocumentFile(path, doc)) {
        ShowTargetIsInput(&dialog, path);
        return;
      }
    }
    // The dialog's own checks (a folder, a file that cannot be written, the
    // question whether to replace one) and its acceptance.
    if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields")) dialog.accept();
  });
}

} // namespace

TPageRange ChosenPages(const QPrintDialog& dialog) {
  // The page set where the dialog offers it: for a queue, not for a file.
  TPageSet set = pgAllPages;
  if (const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
      combo && combo->isEnabled() && combo->currentIndex() > 0 && combo->currentIndex() <= pgEvenPages)
    set = static_cast<TPageSet>(combo->currentIndex());
  if (dialog.printRange() != QAbstractPrintDialog::PageRange) return TPageRange::FromList({}, set);
  QPageRanges list = dialog.printer()->pageRanges();
  if (list.isEmpty() && dialog.fromPage() > 0)
    list.addRange(dialog.fromPage(), std::max(dialog.fromPage(), dialog.toPage()));
  return TPageRange::FromList(list, set);
}

TScopedPrintDialogExec::TScopedPrintDialogExec(TPrintDialogExec exec) : FFormer(std::move(DialogExec())) {
  DialogExec() = std::move(exec);
}

TScopedPrintDialogExec::~TScopedPrintDialogExec() {
  DialogExec() = std::move(FFormer);
}

QString ExecutePrint(QWidget* owner, TPrintDocument& doc) {
  if (!Printer()) throw EPrinter(Str::NoPrinter());
  int pageCount = doc.PageCount(*Printer()); // the margin error ends the command here

  // The job runs on the chosen printer, which stays the current one afterwards. A
  // dialog opened again (the pages to choose anew) that is cancelled gives the former
  // printer back.
  std::unique_ptr<TPrinter> former;
  bool replaced = false;
  std::optional<TBatchOutput> output;
  QString pdfFile;
  QPageLayout paper;
  TPageRange range;
  std::unique_ptr<QPrinter> choice;
  bool startOnFile = false;
  QString offeredFile;
  for (;;) {
    if (!choice) {
      choice = DialogPrinter();
      offeredFile = OfferedPdfFile();
      startOnFile = !CurrentPdfFile().isEmpty();
    }
    QPrintDialog dialog(choice.get(), owner);
    PrepareDialog(dialog, doc, pageCount, startOnFile, offeredFile);
    if (!RunPrintDialog(dialog)) {
      if (replaced) {
        SetPrinter(std::move(former));
        doc.Invalidate();
      }
      return {};
    }
    const bool toFile = choice->outputFormat() == QPrinter::PdfFormat;
    if (toFile && IsDocumentFile(choice->outputFileName(), doc)) {
      // Writing it would replace a file the job is about to read.
      ShowTargetIsInput(owner, choice->outputFileName());
      startOnFile = true;
      offeredFile = choice->outputFileName();
      continue;
    }
    range = ChosenPages(dialog);
    if (pageCount > 0 && range.Pages(pageCount).empty()) {
      // A list of pages past the document's end ("7" of five pages).
      QMessageBox::warning(owner, QCoreApplication::applicationName(),
                           Format(Str::PrintNoPages(), {pageCount}));
      startOnFile = toFile;
      if (toFile) offeredFile = choice->outputFileName();
      continue;
    }

    output.reset();
    pdfFile.clear();
    std::unique_ptr<TPrinter> chosen;
    if (toFile) {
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
    choice.reset();
    const bool relayout = !SameGeometry(Printer()->Handle(), chosen->Handle());
    std::unique_ptr<TPrinter> previous = SetPrinter(std::move(chosen));
    if (!replaced) {
      former = std::move(previous);
      replaced = true;
    }
    if (!relayout) break;
    // Drawn at another resolution or on other paper, the old layout would come out
    // at the wrong scale.
    doc.Invalidate();
    const int count = doc.PageCount(*Printer());
    // Every page (or every odd or even one) follows the new layout by itself; page
    // numbers chosen on the old one may name other text now.
    if (count == pageCount || range.All()) break;
    QMessageBox::information(owner, QCoreApplication::applicationName(),
                             Format(Str::PrintPageCountChanged(), {pageCount, count}));
    pageCount = count;
  }
  former.reset();

  TForm_Print form(owner);
  form.SetRange(range);
  {
    const TPrinter* current = Printer();
    const auto* queue = dynamic_cast<const TQtPrinter*>(current);
    RememberPrinter(queue && queue->QueuePrinter() ? queue->QueueName() : QString(), pdfFile);
  }

  // Afterwards the PDF printer writes the chosen file itself, not the work file.
  const auto settle = qScopeGuard([&] {
    if (pdfFile.isEmpty()) return;
    auto settled = CreatePdfFilePrinter(pdfFile);
    settled->SetPageLayout(paper);
    SetPrinter(std::move(settled));
  });

  form.SetDocument(&doc);
  form.exec();
  if (output && form.State() == psDone && (!form.Failed() || IsCompletePdf(output->WorkFile()))) {
    output->Commit();
    if (!form.Failed()) return pdfFile;
  }
  return {};
}
