#pragma once
// The print command and its progress dialog. The command lays the document out on
// the current printer, lets the user choose the printer and the pages in the
// platform's print dialog, and prints behind TForm_Print, which runs the job page
// by page, lets events through between pages and aborts on its button or Esc.

#include "engine/PrintJob.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPrintDialog;
class QProgressBar;
class QPushButton;
class TPrintDocument;
class TPrinter;
namespace Ui {
class Form_Print;
}

enum TPrintState : quint8 { psIdle = 0, psPrinting = 1, psAborted = 2, psDone = 3 };

class TForm_Print : public QDialog {
  Q_OBJECT
public:
  explicit TForm_Print(QWidget* owner = nullptr);
  ~TForm_Print() override;

  // The document to print on the current printer; not owned.
  void SetDocument(TPrintDocument* doc);
  // The pages chosen in the print dialog: its range or list of page numbers (all
  // pages as 0 and 0) and, for a queue, its odd or even page set.
  void SetRange(const QPrintDialog& dialog);
  void SetRange(int fromPage, int toPage);
  void SetRange(const TPageRange& range);

  TPrintState State() const { return FState; }
  int FromPage() const { return FFromPage; }
  int ToPage() const { return FToPage; }
  int CurrentPage() const { return FCurrentPage; }
  // Whether the job ended on an error (its message has been shown).
  bool Failed() const { return FFailed; }
  QLabel* LblStatus() const;
  QProgressBar* BarProgress() const;
  QLabel* LblProgress() const;
  QPushButton* CmdAbort() const;

  // Aborts the running job; with no job running, closes the dialog (Cancel).
  void CmdAbortClick();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc acts as the abort button.
  void reject() override;

private:
  void WMStartPrint();
  void RunJob();
  void ShowProgress();

  std::unique_ptr<Ui::Form_Print> FUi;
  TPrintDocument* FDocument = nullptr;
  int FFromPage = 0;
  int FToPage = 0;
  TPageRange FRange; // the pages between them that are printed
  int FCurrentPage = 0;
  TPrintState FState = psIdle;
  bool FFailed = false;
  bool FStartPosted = false;
};

// Runs the print dialog; true when the user confirmed it. Tests put their own in
// place with TScopedPrintDialogExec.
using TPrintDialogExec = std::function<bool(QPrintDialog&)>;

class TScopedPrintDialogExec {
public:
  explicit TScopedPrintDialogExec(TPrintDialogExec exec);
  ~TScopedPrintDialogExec();
  TScopedPrintDialogExec(const TScopedPrintDialogExec&) = delete;
  TScopedPrintDialogExec& operator=(const TScopedPrintDialogExec&) = delete;

private:
  TPrintDialogExec FFormer;
};

// The pages chosen in an accepted print dialog. Only the pages the user listed are
// printed, by our own page loop, on a queue and into a file alike; the page set
// counts the document's page numbers and applies where the dialog offers it.
TPageRange ChosenPages(const QPrintDialog& dialog);

// The print command on a built document: its layout on the current printer (a
// layout error passes on before any dialog), the print dialog for pages 1 to the
// page count, and, when the user confirms it, the job on the chosen printer behind
// the progress dialog. The chosen printer becomes the current one; when it
// measures differently from the one the layout was made on, the document is laid
// out again on it; when that changes the page count of a choice of pages, the user
// is told and chooses again. A PDF file replaces its target only when the job has
// ended, and never one of the document's own files. The dialog starts on the
// current printer, and the confirmed one is remembered for the next start. Returns
// the PDF file the job wrote in full, or nothing (a queue, a job cancelled or failed).
QString ExecutePrint(QWidget* owner, TPrintDocument& doc);
