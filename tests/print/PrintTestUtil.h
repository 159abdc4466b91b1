#pragma once
// What the print tests share: a fake printer that counts the job calls, and a
// watcher that answers the modal dialogs a command opens.

#include "engine/FrmPrint.h"
#include "support/FakePrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

// A fake printer that counts its job calls and lets a test act at every page end.
class TCountingPrinter : public TFakePrinter {
public:
  using TFakePrinter::TFakePrinter;
  int Begins = 0;
  int Ends = 0;
  int Aborts = 0;
  // Called when a page has been drawn (at the new page or at the end of the job).
  std::function<void()> PageDone;

  void BeginDoc() override {
    ++Begins;
    TFakePrinter::BeginDoc();
  }
  void NewPage() override {
    if (PageDone) PageDone();
    TFakePrinter::NewPage();
  }
  void EndDoc() override {
    ++Ends;
    if (PageDone) PageDone();
    TFakePrinter::EndDoc();
  }
  void Abort() override {
    ++Aborts;
    TFakePrinter::Abort();
  }
};

// Chooses "print to file" into path in the print dialog, as a user would: the last
// entry of its printer list, and the file name.
inline void ChoosePrintToFile(QPrintDialog& dialog, const QString& path) {
  auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
  auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
  if (!printers || !file) return;
  printers->setCurrentIndex(printers->count() - 1);
  file->setText(path);
}

// Answers whatever modal dialog comes up while it lives: message boxes with OK
// (their texts are kept), the print dialog through OnPrintDialog (accepted when
// that is not set).
class TModalWatcher {
public:
  TModalWatcher() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Check(); });
    FTimer.start(5);
  }
  QStringList Boxes;              // the texts of the message boxes, in order
  QList<QMessageBox::Icon> Icons; // and their icons
  int PrintDialogs = 0;
  std::function<void(QPrintDialog&)> OnPrintDialog;
  // Closes a progress dialog that stays open after a failed job, as a user would.
  bool CloseFailedJobs = false;

private:
  void Check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
      Boxes << box->text();
      Icons << box->icon();
      box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<QPrintDialog*>(modal); dialog && dialog->isVisible()) {
      ++PrintDialogs;
      if (OnPrintDialog)
        OnPrintDialog(*dialog);
      else
        dialog->accept();
    } else if (auto* form = qobject_cast<TForm_Print*>(modal); form && CloseFailedJobs && form->Failed()) {
      form->CmdAbort()->click();
    }
  }
  QTimer FTimer;
};
