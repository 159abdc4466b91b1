/*
 * Runs the print progress dialog modally on a printer that records drawn pages and counts jobs
 * begun, ended and aborted, then compares the dialog's state, labels and result with that record.
 * exec() blocks for the whole job, so whatever a test does in the middle goes through the
 * printer's PageDone hook or a timer, set up beforehand. The later tests check how a list of pages
 * and an odd or even set are resolved against the document's length, down to the pages drawn.
 */
#include "engine/EngineFixture.h"
#include "engine/FrmPrint.h"
#include "engine/PrintJob.h"
#include "print/PrintTestUtil.h"

#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPageRanges>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The progress dialog on a fake printer at 72 dpi: ten rows to a page.
class FrmPrintTest : public EngineTest {
protected:
  // The cast holds because FScoped is built with a TCountingPrinter. The assignment runs after the
  // member initializers, so the nullptr default cannot overwrite it.
  FrmPrintTest() { FCounting = static_cast<TCountingPrinter*>(&FScoped.Get()); }

  // Runs the dialog on doc and keeps the progress label of every page drawn.
  int Run(TPrintDocument& doc, int from, int to) {
    FForm.SetDocument(&doc);
    FForm.SetRange(from, to);
    // The hook must be in place before exec(), which returns only when the dialog has closed. It
    // reads the label while it still shows the page just drawn.
    FCounting->PageDone = [this] { FLabels << FForm.LblProgress()->text(); };
    return FForm.exec();
  }
  // The first text drawn on each page.
  QStringList FirstRows() const {
    QStringList rows;
    for (const auto& page : FCounting->Pages) {
      QString first;
      // The break leaves only this inner loop. A page without text adds an empty string, so the
      // list keeps one entry a page and its indexes match the recorded pages.
      for (const TCanvasOp& op : page)
        if (op.Kind == TCanvasOp::opText) {
          first = op.Text;
          break;
        }
      rows << first;
    }
    return rows;
  }

  // Declared before FForm, so the printer outlives the form. No test hands a printer to the form:
  // it finds this one as the current printer. FCounting only points at it and owns nothing.
  TScopedPrinter FScoped{std::make_unique<TCountingPrinter>(72)};
  TCountingPrinter* FCounting = nullptr;
  TModalWatcher FWatcher;
  TForm_Print FForm;
  QStringList FLabels;
};

// Built from the same format string as the dialog's label, so a change of its wording does not
// break the tests.
QString Page(int page, int last) {
  return Format(Str::PrintProgress(), {page, last});
}

} // namespace

TEST_F(FrmPrintTest, PrintsTheRangeWithItsProgress) {
  auto doc = Doc({Lines("a", 60)}); // six pages
  EXPECT_EQ(Run(*doc, 3, 5), QDialog::Accepted);
  // The second number is the last page of the range, 5, not the document's page count, 6.
  EXPECT_EQ(FLabels, QStringList({Page(3, 5), Page(4, 5), Page(5, 5)}));
  // With ten rows to a page, page n starts at row 10(n - 1) + 1: pages 3, 4 and 5 at rows 21, 31
  // and 41.
  EXPECT_EQ(FirstRows(), QStringList({"a21", "a31", "a41"}));
  EXPECT_EQ(FForm.State(), psDone);
  EXPECT_EQ(FForm.LblStatus()->text(), Str::PrintStatusDone());
  // The bar counts in page numbers, so it starts at 3 rather than at 0.
  EXPECT_EQ(FForm.BarProgress()->minimum(), 3);
  EXPECT_EQ(FForm.BarProgress()->maximum(), 5);
  EXPECT_EQ(FForm.BarProgress()->value(), 5);
  EXPECT_EQ(FCounting->Title, "Tessaline - 1個のファイル");
  EXPECT_EQ(FCounting->Begins, 1);
  EXPECT_EQ(FCounting->Ends, 1);
  EXPECT_EQ(FCounting->Aborts, 0);
  EXPECT_TRUE(FWatcher.Boxes.isEmpty());
}

TEST_F(FrmPrintTest, AllPagesPrintsFromOneToThePageCount) {
  // A file starts on a new page: 25 rows take three pages, the last half full, and the 5 rows of
  // the second file a fourth.
  auto doc = Doc({Lines("a", 25), Lines("b", 5)});
  EXPECT_EQ(Run(*doc, 0, 0), QDialog::Accepted);
  // The 0 and 0 passed in have been replaced by the real bounds once the job has run.
  EXPECT_EQ(FForm.FromPage(), 1);
  EXPECT_EQ(FForm.ToPage(), 4);
  EXPECT_EQ(FLabels, QStringList({Page(1, 4), Page(2, 4), Page(3, 4), Page(4, 4)}));
  EXPECT_EQ(FirstRows(), QStringList({"a1", "a11", "a21", "b1"}));
  EXPECT_EQ(FCounting->Title, "Tessaline - 2個のファイル");
}

// The print dialog's choice: a range of page numbers, or every page as 0 and 0.
TEST_F(FrmPrintTest, TheRangeComesFromThePrintDialog) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  QPrintDialog dialog(&printer);
  dialog.setMinMax(1, 6);
  dialog.setFromTo(3, 5);
  dialog.setPrintRange(QAbstractPrintDialog::PageRange);
  FForm.SetRange(dialog);
  EXPECT_EQ(std::pair(FForm.FromPage(), FForm.ToPage()), std::pair(3, 5));
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  FForm.SetRange(dialog);
  // The 0 and 0 stay as they are here, since no job has run to resolve them; they must also
  // replace the 3 and 5 taken before.
  EXPECT_EQ(std::pair(FForm.FromPage(), FForm.ToPage()), std::pair(0, 0));
}

TEST_F(FrmPrintTest, AnEmptyDocumentRunsTheLoopOnceAndDrawsNothing) {
  auto doc = Doc({File("empty", "")});
  ASSERT_EQ(doc->PageCount(), 0);
  EXPECT_EQ(Run(*doc, 0, 0), QDialog::Accepted);
  // The range becomes 1 to 0, and the label shows it because the first pass is made before the end
  // is tested. That pass leaves one page with nothing on it.
  EXPECT_EQ(FLabels, QStringList({Page(1, 0)}));
  EXPECT_EQ(FCounting->Begins, 1);
  EXPECT_EQ(FCounting->Ends, 1);
  ASSERT_EQ(FCounting->Pages.size(), 1u);
  EXPECT_TRUE(FCounting->Pages[0].empty());
}

TEST_F(FrmPrintTest, AbortBetweenPagesTwoAndThree) {
  auto doc = Doc({Lines("a", 60)});
  int done = 0;
  FForm.SetDocument(doc.get());
  FCounting->PageDone = [&] {
    // The zero timer lets the hook return first: page 2 is complete, and the click is handled when
    // events are next processed, before page 3 is drawn.
    if (++done == 2) QTimer::singleShot(0, FForm.CmdAbort(), &QPushButton::click);
  };
  EXPECT_EQ(FForm.exec(), QDialog::Rejected);
  EXPECT_EQ(FirstRows(), QStringList({"a1", "a11"})); // no page 3
  EXPECT_EQ(FCounting->Ends, 0);
  EXPECT_EQ(FCounting->Aborts, 1);
  EXPECT_EQ(FForm.State(), psAborted);
  // The dialog had already moved on to page 3 when it stopped, though only two pages were drawn.
  EXPECT_EQ(FForm.CurrentPage(), 3);
  EXPECT_EQ(FForm.LblStatus()->text(), Str::PrintStatusAborted());
  EXPECT_EQ(FWatcher.Boxes, QStringList({Str::PrintStatusAborted()}));
  EXPECT_EQ(FWatcher.Icons, QList<QMessageBox::Icon>({QMessageBox::Information}));
}

TEST_F(FrmPrintTest, EscAbortsAndClosingIsRefusedWhilePrinting) {
  auto doc = Doc({Lines("a", 60)});
  int done = 0;
  bool stayed = false;
  FForm.SetDocument(doc.get());
  FCounting->PageDone = [&] {
    if (++done == 1) {
      // A QCloseEvent starts out accepted, so finding it not accepted means the dialog refused it.
      // sendEvent() delivers at once, so the outcome can be read on the next line.
      QCloseEvent close;
      QApplication::sendEvent(&FForm, &close);
      stayed = !close.isAccepted() && FForm.isVisible() && FForm.State() == psPrinting;
    } else if (done == 3) {
      QTimer::singleShot(0, &FForm, [this] { QTest::keyClick(&FForm, Qt::Key_Escape); });
    }
  };
  EXPECT_EQ(FForm.exec(), QDialog::Rejected);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(FCounting->Pages.size(), 3u);
  EXPECT_EQ(FCounting->Aborts, 1);
  EXPECT_EQ(FCounting->Ends, 0);
}

TEST_F(FrmPrintTest, AFileThatVanishesEndsTheJobWithThePagesSoFar) {
  const QString a = Lines("a", 10);
  const QString b = Lines("b", 10);
  const QString c = Lines("c", 10);
  auto doc = Doc({a, b, c});
  ASSERT_EQ(doc->PageCount(), 3);
  int done = 0;
  FForm.SetDocument(doc.get());
  bool openAfterError = false;
  FCounting->PageDone = [&] {
    // The pages were counted while the file still existed; it goes after page 1, so the failure
    // comes only when its own page is due.
    if (++done == 1) ASSERT_TRUE(QFile::remove(c));
  };
  // The dialog stays open after the error until the user presses the button.
  QTimer poll;
  // exec() does not return until the button is pressed, so a timer has to watch for the error box
  // and then click.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (FForm.isVisible() && FForm.Failed() && FWatcher.Boxes.size() == 1) {
      openAfterError = FForm.State() == psDone;
      FForm.CmdAbort()->click();
    }
  });
  poll.start(10);
  EXPECT_EQ(FForm.exec(), QDialog::Rejected);
  EXPECT_TRUE(openAfterError);
  EXPECT_EQ(FCounting->Ends, 1); // the pages before the error come out
  EXPECT_EQ(FCounting->Aborts, 0);
  // Only the first two entries are compared, so the test does not depend on whether a third page
  // was begun before the file failed to open.
  EXPECT_EQ(FirstRows().mid(0, 2), QStringList({"a1", "b1"}));
  EXPECT_EQ(FForm.LblStatus()->text(), Str::PrintStatusDone());
  EXPECT_EQ(FWatcher.Boxes, QStringList({Format(Str::CannotOpenFile(), {c})}));
  EXPECT_EQ(FWatcher.Icons, QList<QMessageBox::Icon>({QMessageBox::Critical}));
}

TEST_F(FrmPrintTest, WithoutAJobTheButtonCloses) {
  EXPECT_EQ(FForm.windowTitle(), "印刷");
  EXPECT_EQ(FForm.CmdAbort()->text(), "中断");
  EXPECT_FALSE(FForm.windowFlags() & Qt::WindowCloseButtonHint);
  // Set before exec(), which would otherwise wait for the button without end, as there is no job
  // to finish.
  QTimer::singleShot(50, FForm.CmdAbort(), &QPushButton::click);
  EXPECT_EQ(FForm.exec(), QDialog::Rejected); // no document: no job
  EXPECT_EQ(FForm.State(), psIdle);
  EXPECT_EQ(FForm.LblStatus()->text(), Str::PrintStatusPreparing());
  EXPECT_EQ(FCounting->Begins, 0);
}

namespace {

std::vector<int> PagesOf(const char* list, TPageSet set, int count) {
  const QPageRanges ranges = QPageRanges::fromString(QString::fromLatin1(list));
  return TPageRange::FromList(ranges, set).Pages(count);
}

} // namespace

// The pages a choice names in a document of a given length: the listed ones within
// the document, odd and even counted in the document's page numbers.
TEST(PageSelectionTest, TheListedPagesOfTheDocument) {
  struct TCase {
    const char* List; // empty: every page
    TPageSet Set;
    int Count;
    std::vector<int> Pages;
  };
  // Pages past the end are dropped: "1-2,4-9" in five pages gives 1, 2, 4 and 5, and "7,9" in six
  // gives an empty list, not an error.
  const TCase cases[] = {
      {"", pgAllPages, 4, {1, 2, 3, 4}},
      {"2,4", pgAllPages, 4, {2, 4}},
      {"1-2,4-9", pgAllPages, 5, {1, 2, 4, 5}},
      {"", pgOddPages, 5, {1, 3, 5}},
      {"", pgEvenPages, 5, {2, 4}},
      {"2-4", pgOddPages, 6, {3}}, // odd by the document's numbers, not the range's
      {"2-5", pgEvenPages, 6, {2, 4}},
      {"7,9", pgAllPages, 6, {}},
      {"", pgEvenPages, 1, {}},
      {"", pgAllPages, 0, {}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PagesOf(c.List, c.Set, c.Count), c.Pages)
        << c.List << " set " << int(c.Set) << " of " << c.Count;
}

// Pages "2,4" typed into the print dialog print pages 2 and 4, nothing between them.
TEST_F(FrmPrintTest, AListOfPagesFromTheDialogPrintsThosePagesOnly) {
  auto doc = Doc({Lines("a", 50)}); // five pages
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer);
  dialog.setMinMax(1, 5);
  dialog.setFromTo(1, 5);
  // These are object names inside Qt's own dialog, hence the check for null before use.
  auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
  auto* list = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
  ASSERT_TRUE(pages && list);
  pages->setChecked(true);
  list->setText(QStringLiteral("2,4"));
  // Accepting carries the widgets' choices over to the printer, so it comes before SetRange()
  // reads them.
  dialog.accept();
  FForm.SetDocument(doc.get());
  FForm.SetRange(dialog);
  // Only the outer bounds of the list; page 3 lies between them but is skipped, as the rows and
  // labels below show.
  EXPECT_EQ(std::pair(FForm.FromPage(), FForm.ToPage()), std::pair(2, 4));
  FCounting->PageDone = [this] { FLabels << FForm.LblProgress()->text(); };
  EXPECT_EQ(FForm.exec(), QDialog::Accepted);
  EXPECT_EQ(FirstRows(), QStringList({"a11", "a31"}));
  EXPECT_EQ(FLabels, QStringList({Page(2, 4), Page(4, 4)}));
  EXPECT_EQ(FForm.BarProgress()->minimum(), 2);
  EXPECT_EQ(FForm.BarProgress()->maximum(), 4);
}

// A choice that names no page of the document is an error before any job begins.
TEST_F(FrmPrintTest, AChoiceOfNoPageOfTheDocumentBeginsNoJob) {
  auto doc = Doc({Lines("a", 20)}); // two pages
  // Page 5 is beyond the two pages, so the selection is empty and PrintPages throws before it
  // begins a job on the printer.
  EXPECT_THROW(PrintPages(*doc, *FCounting, "t", {}, TPageRange::FromList(QPageRanges::fromString("5"))),
               Exception);
  EXPECT_EQ(FCounting->Begins, 0);
}
