// The print command from the main window: printer check, preview closed, layout
// before the print dialog, the chosen printer and the PDF file it writes.

#include "engine/FrmPrint.h"
#include "engine/StartPrinter.h"
#include "engine/PrintDocument.h"
#include "main/FrmMain.h"
#include "support/FakePrinter.h"
#include "platform/IniFile.h"
#include "settings/PrintConfig.h"
#include "main/FileList.h"
#include "pdf/PdfFilePrinter.h"
#include "pdf/PdfPrinter.h"
#include "printer/QtPrinter.h"
#include "platform/SysUtils.h"
#include "preview/FrmPreview.h"
#include "print/PrintTestUtil.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QPageRanges>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

int PdfPages(const QString& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class PrintCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    FTree.Bytes("a.txt", Sjis("一つ目のファイル\n"));
    FTree.Bytes("b.txt", Sjis("二つ目のファイル\n"));
    FTree.Bytes("c.txt", Sjis("三つ目のファイル\n"));
  }
  void TearDown() override {
    FreePreview();
    FForm.reset();
  }
  TForm_Main& Start() {
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path(), "*.txt"});
    FForm->show();
    FForm->UpdateActions();
    return *FForm;
  }
  QAction* Act(const char* name) const { return FForm->findChild<QAction*>(QLatin1String(name)); }

  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TFileTree FTree;
  QTemporaryDir FOut;
  std::unique_ptr<TForm_Main> FForm;
};

} // namespace

TEST_F(PrintCommandTest, NoPrinterShowsTheErrorAndNothingElse) {
  TScopedPrinter none(nullptr);
  int dialogs = 0;
  TScopedPrintDialogExec exec([&](QPrintDialog&) { return ++dialogs, true; });
  Start();
  TModalWatcher watcher;
  for (const char* name : {"ActPrintExecute", "ActPrintExecuteSel"}) {
    FForm->FileList().SelectAll();
    Act(name)->trigger();
  }
  EXPECT_EQ(watcher.Boxes, QStringList({Str::NoPrinter(), Str::NoPrinter()}));
  EXPECT_EQ(watcher.Icons, QList<QMessageBox::Icon>({QMessageBox::Critical, QMessageBox::Critical}));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Printer(), nullptr);
}

// The user picks "print to file" in the print dialog: the PDF holds every page, and
// the folder holds nothing else.
TEST_F(PrintCommandTest, PrintingToAFileWritesThePdf) {
  if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
  const QString pdf = FOut.filePath("chosen.pdf");
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(pdf));
  Start();
  TModalWatcher watcher;
  int offered = 0;
  watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
    offered = dialog.maxPage();
    EXPECT_EQ(dialog.minPage(), 1);
    ChoosePrintToFile(dialog, pdf);
    dialog.accept();
  };
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(watcher.PrintDialogs, 1);
  EXPECT_TRUE(watcher.Boxes.isEmpty()) << watcher.Boxes.join('\n').toStdString();
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(PdfPages(pdf), 3);
  // The status bar says where the pages went.
  EXPECT_EQ(FForm->StatusPanel(0)->text(), Format(Str::PrintedToFile(), {pdf}));
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("一つ目のファイル") && text.contains("三つ目のファイル")) << text.toStdString();
  EXPECT_EQ(QDir(FOut.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"chosen.pdf"}));
  // Later commands print there too.
  auto* current = dynamic_cast<TPdfPrinter*>(Printer());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->PdfFileName(), pdf);
}

TEST_F(PrintCommandTest, TheSelectedFilesAndAnAbortedFileJobLeaveNoFile) {
  const QString pdf = FOut.filePath("sel.pdf");
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(pdf));
  int offered = 0;
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    offered = dialog.maxPage();
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    return true;
  });
  Start();
  FForm->FileList().SetSelected(1, true);
  FForm->UpdateActions();
  ASSERT_TRUE(Act("ActPrintExecuteSel")->isEnabled());
  TModalWatcher watcher;
  Act("ActPrintExecuteSel")->trigger();
  EXPECT_EQ(offered, 1);
  if (HavePdfTools()) EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_TRUE(PdfText(pdf).contains("二つ目のファイル"));

  // Aborted at once: the file written before stays as it was, nothing else is left.
  const QByteArray former = QByteArray::fromStdString(ReadBytes(pdf));
  QTimer abort;
  QObject::connect(&abort, &QTimer::timeout, [] {
    if (auto* form = qobject_cast<TForm_Print*>(QApplication::activeModalWidget()))
      if (form->State() == psPrinting) form->CmdAbort()->click();
  });
  abort.start(0);
  TScopedPrintDialogExec again([&](QPrintDialog& dialog) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    return true;
  });
  FTree.Bytes("d.txt", std::string(20000, 'x') + "\n");
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(watcher.Boxes, QStringList({Str::PrintStatusAborted()}));
  EXPECT_EQ(QByteArray::fromStdString(ReadBytes(pdf)), former);
  EXPECT_EQ(QDir(FOut.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"sel.pdf"}));
}

// The layout made before the dialog is printed when the chosen printer measures
// alike; a printer of another resolution or paper gets a layout of its own, or
// the pages would come out at the wrong scale.
TEST_F(PrintCommandTest, AChosenPrinterThatMeasuresDifferentlyLaysTheDocumentOutAgain) {
  const QString pdf = FOut.filePath("scaled.pdf");
  TScopedPrinter scoped(std::make_unique<TFakePrinter>(72));
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    return true;
  });
  TPrintDocument doc;
  TPrintOptions options;
  options.SetDefaultFonts();
  doc.SetOptions(options);
  doc.BaseDir = FTree.Path() + "/";
  std::string lines;
  for (int i = 1; i <= 200; ++i)
    lines += "line " + std::to_string(i) + "\n";
  FTree.Bytes("long.txt", lines);
  doc.AddFile(FTree.Abs("long.txt"));
  const int fakeRows = (doc.PageCount(), doc.RowsPerPage());

  TModalWatcher watcher;
  ExecutePrint(nullptr, doc);
  EXPECT_TRUE(watcher.Boxes.isEmpty()) << watcher.Boxes.join('\n').toStdString();

  // The same document laid out on the PDF printer from the start.
  TScopedPrinter fresh(TQtPrinter::CreatePdfPrinter(FOut.filePath("unused.pdf")));
  TPrintDocument expected;
  expected.SetOptions(options);
  expected.AddFile(FTree.Abs("long.txt"));
  const int pages = expected.PageCount();
  EXPECT_NE(expected.RowsPerPage(), fakeRows);
  EXPECT_EQ(doc.RowsPerPage(), expected.RowsPerPage());
  EXPECT_EQ(doc.LineHeight(), expected.LineHeight());
  if (HavePdfTools()) EXPECT_EQ(PdfPages(pdf), pages);
}

TEST_F(PrintCommandTest, TheMarginErrorEndsTheCommandBeforeTheDialog) {
  TScopedPrinter scoped(std::make_unique<TFakePrinter>(72));
  int dialogs = 0;
  TScopedPrintDialogExec exec([&](QPrintDialog&) { return ++dialogs, true; });
  TPrintDocument doc;
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SetMargin(MarginTop, {50, luCentimeter});
  doc.SetOptions(options);
  doc.AddFile(FTree.Abs("a.txt"));
  try {
    ExecutePrint(nullptr, doc);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Str::BodyTooSmall());
  }
  EXPECT_EQ(dialogs, 0);
}

TEST_F(PrintCommandTest, PrintingClosesThePreviewAndFollowsTheTicksAndSelection) {
  TScopedPrinter scoped(std::make_unique<TFakePrinter>(72));
  int dialogs = 0;
  TScopedPrintDialogExec exec([&](QPrintDialog&) { return ++dialogs, false; }); // cancelled
  Start();
  EXPECT_TRUE(Act("ActPrintExecute")->isEnabled());
  EXPECT_FALSE(Act("ActPrintExecuteSel")->isEnabled()); // nothing selected
  Act("ActPrintPreview")->trigger();
  ASSERT_NE(Form_Preview(), nullptr);
  EXPECT_TRUE(Form_Preview()->isVisible());
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(Form_Preview()->isVisible());

  FForm->FileList().SelectAll();
  FForm->FileList().SetCheckOfSelected(ckUncheck);
  FForm->UpdateActions();
  EXPECT_FALSE(Act("ActPrintExecute")->isEnabled());
  EXPECT_TRUE(Act("ActPrintExecuteSel")->isEnabled());
  auto* button = FForm->findChild<QToolButton*>("CmdPrintExecute");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->text(), "印刷...");

  QStringList file;
  for (QAction* a : FForm->findChild<QMenu*>("MenuFile")->actions())
    file << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(file,
            QStringList({"ActPrintExecute", "ActPrintPreview", "ActPrintSetup", "-", "ActPrintExecuteSel",
                         "ActPrintPreviewSel", "-", "ActConfig", "-", "ActQuit"}));
  EXPECT_EQ(Act("ActPrintExecute")->text(), "印刷(&P)...");
  EXPECT_EQ(Act("ActPrintExecute")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_EQ(Act("ActPrintExecuteSel")->text(), "選択ファイルを印刷(&L)...");
}

// A file that can no longer be read ends the job: the PDF keeps the pages before it
// and the user sees why.
TEST_F(PrintCommandTest, APdfJobEndedByAVanishedFileKeepsThePagesSoFar) {
  if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
  const QString pdf = FOut.filePath("partial.pdf");
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(pdf));
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    // Laid out already; gone by the time its page is drawn.
    EXPECT_TRUE(QFile::remove(FTree.Abs("c.txt")));
    return true;
  });
  Start();
  TModalWatcher watcher;
  watcher.CloseFailedJobs = true;
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(watcher.Boxes, QStringList({Format(Str::CannotOpenFile(), {FTree.Abs("c.txt")})}));
  // The pages of a.txt and b.txt, and the page begun for c.txt, where it failed.
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_EQ(QDir(FOut.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"partial.pdf"}));
}

// Pages "2,4" chosen for a file print pages 2 and 4, as on a queue.
TEST_F(PrintCommandTest, APageListPrintsThosePagesIntoTheFile) {
  if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
  FTree.Bytes("d.txt", Sjis("四つ目のファイル\n"));
  const QString pdf = FOut.filePath("two.pdf");
  TScopedPrinter scoped(CreatePdfFilePrinter(pdf));
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    EXPECT_EQ(dialog.maxPage(), 4);
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    dialog.printer()->setPageRanges(QPageRanges::fromString(QStringLiteral("2,4")));
    return true;
  });
  Start();
  TModalWatcher watcher;
  Act("ActPrintExecute")->trigger();
  EXPECT_TRUE(watcher.Boxes.isEmpty()) << watcher.Boxes.join('\n').toStdString();
  EXPECT_EQ(PdfPages(pdf), 2);
  const QStringList pages = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains("二つ目のファイル")) << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains("四つ目のファイル")) << pages[1].toStdString();
}

// The dialog's list of pages and its odd or even pages are offered for a file too,
// and the file holds exactly the pages chosen there.
TEST_F(PrintCommandTest, TheDialogsPageListAndPageSetReachAFile) {
  if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
  FTree.Bytes("d.txt", Sjis("四つ目のファイル\n"));
  const struct {
    const char* List; // empty: all pages
    int Set;          // the page set box's entry: 0 all, 1 odd, 2 even
    QStringList Texts;
  } cases[] = {
      {"2,4", 0, {"二つ目のファイル", "四つ目のファイル"}},
      {"", 1, {"一つ目のファイル", "三つ目のファイル"}},
      {"2-4", 2, {"二つ目のファイル", "四つ目のファイル"}},
  };
  Start();
  for (const auto& c : cases) {
    const QString pdf = FOut.filePath(QStringLiteral("pages%1.pdf").arg(c.Set));
    TScopedPrinter scoped(CreatePdfFilePrinter(pdf));
    TModalWatcher watcher;
    bool offered = false;
    watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
      auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
      auto* list = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
      auto* set = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
      auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
      ASSERT_TRUE(pages && list && set && buttons);
      ChoosePrintToFile(dialog, pdf);
      QTest::qWait(20);
      offered = pages->isEnabled() && set->isEnabled();
      if (*c.List) {
        pages->setChecked(true);
        list->setText(QString::fromLatin1(c.List));
      }
      set->setCurrentIndex(c.Set);
      buttons->button(QDialogButtonBox::Ok)->click();
    };
    Act("ActPrintExecute")->trigger();
    EXPECT_TRUE(offered) << c.List;
    EXPECT_TRUE(watcher.Boxes.isEmpty()) << watcher.Boxes.join('\n').toStdString();
    const QStringList pages = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), c.Texts.size()) << c.List;
    for (int i = 0; i < pages.size(); ++i)
      EXPECT_TRUE(pages[i].contains(c.Texts[i])) << c.List << ": " << pages[i].toStdString();
  }
}

// The preview's print command prints the files the preview shows, past its page
// limit, and closes the preview; with the selected files previewed, those.
TEST_F(PrintCommandTest, ThePreviewsPrintCommandPrintsWhatItShowsWithoutItsLimit) {
  if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
  const struct {
    const char* Preview;
    int Pages;
  } cases[] = {{"ActPrintPreview", 3}, {"ActPrintPreviewSel", 1}};
  for (const auto& c : cases) {
    const QString pdf = FOut.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(c.Preview)));
    TScopedPrinter scoped(CreatePdfFilePrinter(pdf));
    TForm_Main& form = Start();
    form.PrintConfig().MaxPreviewPages = 1;
    form.FileList().SetSelected(2, true);
    form.UpdateActions();
    Act(c.Preview)->trigger();
    ASSERT_NE(Form_Preview(), nullptr);
    EXPECT_EQ(Form_Preview()->PageCount(), 1) << c.Preview;
    TModalWatcher watcher;
    watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
      ChoosePrintToFile(dialog, pdf);
      dialog.accept();
    };
    Form_Preview()->Action("CmdPrint")->trigger();
    EXPECT_EQ(watcher.PrintDialogs, 1) << c.Preview;
    EXPECT_FALSE(Form_Preview()->isVisible()) << c.Preview;
    EXPECT_EQ(PdfPages(pdf), c.Pages) << c.Preview;
    FreePreview();
    FForm.reset();
  }
}

// Pages past the document's end are no choice: the user is told and chooses again.
TEST_F(PrintCommandTest, APageListPastTheEndIsChosenAgain) {
  const QString pdf = FOut.filePath("none.pdf");
  TScopedPrinter scoped(CreatePdfFilePrinter(pdf));
  int dialogs = 0;
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(pdf);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    dialog.printer()->setPageRanges(QPageRanges::fromString(QStringLiteral("7")));
    return ++dialogs == 1;
  });
  Start();
  TModalWatcher watcher;
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(watcher.Boxes, QStringList({Format(Str::PrintNoPages(), {3})}));
  EXPECT_EQ(watcher.Icons, QList<QMessageBox::Icon>({QMessageBox::Warning}));
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

// A PDF file holds each page once: the copies box is off while the file is chosen,
// and on again for a queue.
TEST_F(PrintCommandTest, TheCopiesBoxIsOffForAFile) {
  const QString pdf = FOut.filePath("copies.pdf");
  TScopedPrinter scoped(CreatePdfFilePrinter(pdf));
  Start();
  TModalWatcher watcher;
  bool checked = false;
  watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
    auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_TRUE(copies && printers);
    ChoosePrintToFile(dialog, pdf);
    QTest::qWait(20);
    EXPECT_FALSE(copies->isEnabled());
    EXPECT_EQ(copies->value(), 1);
    if (printers->count() > 1) { // a queue is there: its copies are offered
      printers->setCurrentIndex(0);
      QTest::qWait(20);
      EXPECT_TRUE(copies->isEnabled());
    }
    checked = true;
    dialog.reject();
  };
  Act("ActPrintExecute")->trigger();
  EXPECT_TRUE(checked);
}

// The file chosen for the PDF is one of the files to print: the batch mode's
// message, in the dialog before its question whether to replace the file, and the
// file stays as it is.
TEST_F(PrintCommandTest, PrintingIntoOneOfTheInputsIsRefused) {
  const std::string before = ReadBytes(FTree.Abs("a.txt"));
  TScopedPrinter scoped(CreatePdfFilePrinter(FOut.filePath("x.pdf")));
  Start();
  {
    TModalWatcher watcher;
    bool stayed = false;
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
    watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
      ChoosePrintToFile(dialog, FTree.Abs("a.txt"));
      QTest::qWait(20);
      auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
      ASSERT_NE(buttons, nullptr);
      // The watcher is busy here: a timer of its own answers the boxes the click opens.
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          boxes << box->text();
          icons << box->icon();
          if (QAbstractButton* no = box->button(QMessageBox::No))
            no->click();
          else
            box->done(QMessageBox::Ok);
        }
      });
      answer.start(5);
      buttons->button(QDialogButtonBox::Ok)->click();
      stayed = dialog.isVisible();
      // Another file that exists gets the dialog's own question, answered No.
      ChoosePrintToFile(dialog, FOut.filePath("older.pdf"));
      buttons->button(QDialogButtonBox::Ok)->click();
      stayed = stayed && dialog.isVisible();
      dialog.reject();
    };
    WriteBytes(FOut.filePath("older.pdf"), "older");
    Act("ActPrintExecute")->trigger();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], Format(Str::BatchTargetIsInput(), {FTree.Abs("a.txt")}));
    EXPECT_EQ(icons, QList<QMessageBox::Icon>({QMessageBox::Critical, QMessageBox::Question}));
    EXPECT_TRUE(boxes[1].contains(FOut.filePath("older.pdf"))) << boxes[1].toStdString();
    EXPECT_EQ(ReadBytes(FOut.filePath("older.pdf")), "older");
  }
  // A dialog confirmed with such a file by other means: the same message, and the
  // dialog comes back for another choice.
  int dialogs = 0;
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(FTree.Abs("b.txt"));
    return ++dialogs == 1;
  });
  TModalWatcher watcher;
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(watcher.Boxes, QStringList({Format(Str::BatchTargetIsInput(), {FTree.Abs("b.txt")})}));
  EXPECT_EQ(ReadBytes(FTree.Abs("a.txt")), before);
  EXPECT_EQ(ReadBytes(FTree.Abs("b.txt")), Sjis("二つ目のファイル\n"));
}

// Landscape chosen in the dialog lays the document out again: with a choice of
// pages made on the old layout the user is told that the page count changed and
// chooses again; every page follows the new layout.
TEST_F(PrintCommandTest, APageCountChangedByTheDialogIsToldAndChosenAgain) {
  if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
  std::string lines;
  for (int i = 1; i <= 400; ++i)
    lines += "line " + std::to_string(i) + "\n";
  FTree.Bytes("long.txt", lines);
  const QString pdf = FOut.filePath("landscape.pdf");
  TScopedPrinter scoped(CreatePdfFilePrinter(pdf));
  TPrintDocument doc;
  TPrintOptions options;
  options.SetDefaultFonts();
  doc.SetOptions(options);
  doc.BaseDir = FTree.Path() + "/";
  doc.AddFile(FTree.Abs("long.txt"));
  const int portrait = doc.PageCount();

  QList<int> offered;
  TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
    offered << dialog.maxPage();
    if (offered.size() == 1) {
      dialog.printer()->setPageOrientation(QPageLayout::Landscape);
      dialog.setPrintRange(QAbstractPrintDialog::PageRange);
      dialog.setFromTo(1, portrait);
    }
    return true;
  });
  TModalWatcher watcher;
  ExecutePrint(nullptr, doc);
  const int landscape = doc.PageCount();
  ASSERT_NE(landscape, portrait);
  EXPECT_EQ(offered, QList<int>({portrait, landscape}));
  EXPECT_EQ(watcher.Boxes, QStringList({Format(Str::PrintPageCountChanged(), {portrait, landscape})}));
  EXPECT_EQ(watcher.Icons, QList<QMessageBox::Icon>({QMessageBox::Information}));
  EXPECT_EQ(PdfPages(pdf), landscape);
}

namespace {

// Points HOME (and the desktop's folder settings) at a folder of the test's own.
class TScopedHome {
public:
  explicit TScopedHome(const QString& home)
      : FHome(qgetenv("HOME")), FConfig(qgetenv("XDG_CONFIG_HOME")),
        FHadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
  }
  ~TScopedHome() {
    qputenv("HOME", FHome);
    if (FHadConfig)
      qputenv("XDG_CONFIG_HOME", FConfig);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  TScopedHome(const TScopedHome&) = delete;
  TScopedHome& operator=(const TScopedHome&) = delete;

private:
  QByteArray FHome;
  QByteArray FConfig;
  bool FHadConfig;
};

} // namespace

// The file offered at first lies in the documents folder, or in the home folder
// where that folder has not been made.
TEST_F(PrintCommandTest, TheDefaultFileIsInAFolderThatExists) {
  QTemporaryDir home;
  const TScopedHome scopedHome(home.path());
  EXPECT_EQ(DefaultPdfFile(), home.filePath("Tessaline.pdf"));
  ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
  EXPECT_EQ(DefaultPdfFile(), home.filePath("Documents/Tessaline.pdf"));

  // The dialog offers it while nothing has been printed into a file.
  TScopedPrinter scoped(std::make_unique<TFakePrinter>(72));
  Start();
  TModalWatcher watcher;
  QString offered;
  watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) offered = file->text();
    dialog.reject();
  };
  Act("ActPrintExecute")->trigger();
  EXPECT_EQ(offered, home.filePath("Documents/Tessaline.pdf"));
}

// The printer confirmed last is the one the program starts with: a PDF file, or a
// queue while it is there.
TEST_F(PrintCommandTest, TheProgramStartsOnThePrinterConfirmedLast) {
  const QString pdf = FOut.filePath("last.pdf");
  {
    TScopedPrinter scoped(std::make_unique<TFakePrinter>(72));
    TScopedPrintDialogExec exec([&](QPrintDialog& dialog) {
      dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog.printer()->setOutputFileName(pdf);
      return true;
    });
    Start();
    TModalWatcher watcher;
    Act("ActPrintExecute")->trigger();
  }
  const std::unique_ptr<TPrinter> start = CreateStartPrinter();
  const auto* file = dynamic_cast<const TPdfPrinter*>(start.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->PdfFileName(), pdf);

  // A remembered queue that is gone gives the system's default, which is never the
  // vanished name.
  TIniFile(IniFileName()).WriteString("Printer", "Name", "NoSuchQueue");
  EXPECT_NE(CreateStartPrinter()->PrinterName(), "NoSuchQueue");
}
