// The zoom-rate dialog and the file list dialog of the preview, with real documents
// laid out on the fake printer.
#include "preview/DlgFileList.h"
#include "preview/DlgZoomRate.h"

#include "engine/EngineFixture.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A control of a dialog by its name in the design.
template <typename T> T& Control(QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QString::fromLatin1(name));
  if (!child) throw std::runtime_error(std::string("no control ") + name);
  return *child;
}

// Both dialogs open modal and centred on the window that owns them.
TEST(PreviewDialogs, OpenCentredOnTheirOwner) {
  QWidget owner;
  // Within the screen, which would otherwise push the dialog back onto it.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  owner.setGeometry(screen.center().x() - 300, screen.center().y() - 220, 560, 420);
  owner.show();
  TForm_ZoomRate zoom(&owner);
  TForm_FileList files(&owner);
  for (QDialog* dialog : {static_cast<QDialog*>(&zoom), static_cast<QDialog*>(&files)}) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    dialog->show();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), &owner);
    const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << ", " << offset.y();
    dialog->hide();
  }
}

// ---- Zoom rate ----

class ZoomRateDialogTest : public testing::Test {
protected:
  ZoomRateDialogTest()
      : FDialog(nullptr), FSpin(Control<QSpinBox>(FDialog, "SpinRate")),
        FEdit(Control<QLineEdit>(FDialog, "EditRate")) {}

  // Replaces the text in the box as a user would: select all, then type.
  void Type(const QString& text) {
    FEdit.setFocus();
    FEdit.selectAll();
    QTest::keyClick(&FEdit, Qt::Key_Delete);
    QTest::keyClicks(&FEdit, text);
  }

  TForm_ZoomRate FDialog;
  QSpinBox& FSpin;
  QLineEdit& FEdit;
};

TEST_F(ZoomRateDialogTest, StartsAtOneHundredWithTheRangeAndStepOfTheArrows) {
  EXPECT_EQ(FDialog.windowTitle(), QString::fromUtf8("倍率指定"));
  EXPECT_TRUE(FDialog.isModal());
  EXPECT_EQ(FEdit.objectName(), "EditRate");
  EXPECT_EQ(FEdit.text(), "100");
  EXPECT_EQ(FDialog.GetRate(), 100);
  EXPECT_EQ(FSpin.minimum(), 1);
  EXPECT_EQ(FSpin.maximum(), 1000);
  EXPECT_EQ(FSpin.singleStep(), 10);
  EXPECT_FALSE(FSpin.wrapping());
  EXPECT_FALSE(FSpin.isGroupSeparatorShown());
  EXPECT_EQ(FEdit.maxLength(), 4);
  EXPECT_FALSE(FEdit.testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(FEdit.inputMethodHints().testFlag(Qt::ImhDigitsOnly));
  EXPECT_TRUE(Control<QPushButton>(FDialog, "CmdOK").isDefault());
  // Only the close box: no maximize or minimize box on a fixed dialog.
  EXPECT_FALSE(FDialog.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
}

TEST_F(ZoomRateDialogTest, SetRateShowsTheRateWithinTheRange) {
  const std::vector<std::pair<int, int>> cases = {{150, 150}, {1, 1},   {1000, 1000},    {1500, 1000},
                                                  {0, 1},     {-20, 1}, {INT_MAX, 1000}, {INT_MIN, 1}};
  for (const auto& [rate, shown] : cases) {
    SCOPED_TRACE(rate);
    FDialog.SetRate(rate);
    EXPECT_EQ(FEdit.text(), QString::number(shown));
    EXPECT_EQ(FDialog.GetRate(), shown);
  }
}

// GetRate reads the text as it stands, also before the box has taken it in (as when
// the user types and presses Enter). A whole number is kept within the range; text
// that is no number gives the last rate the box held.
TEST_F(ZoomRateDialogTest, GetRateReadsTheTypedText) {
  FDialog.show();
  FDialog.SetRate(230);
  const std::vector<std::pair<QString, int>> typed = {{"250", 250}, {"1000", 1000}, {"7", 7},  {"0", 1},
                                                      {"", 230},    {"-", 230},     {"+", 230}};
  for (const auto& [text, rate] : typed) {
    SCOPED_TRACE(text.toStdString());
    Type(text);
    EXPECT_EQ(FDialog.GetRate(), rate);
    FDialog.SetRate(230);
  }
  // Text put into the box by other means than typing.
  for (const QString& text : {QString("abc"), QString("12x"), QString(" "), QString::fromUtf8("１２")}) {
    SCOPED_TRACE(text.toStdString());
    FEdit.setText(text);
    EXPECT_EQ(FDialog.GetRate(), 230);
  }
}

TEST_F(ZoomRateDialogTest, TheBoxRefusesLettersAndAFifthDigit) {
  FDialog.show();
  FDialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&FDialog));
  FDialog.SetRate(100);
  Type("12a3");
  EXPECT_EQ(FEdit.text(), "123");
  // Nothing above the largest rate, and no more digits than it has.
  Type("1001");
  EXPECT_EQ(FEdit.text(), "100");
  Type("00050");
  EXPECT_EQ(FEdit.text(), "0005");
  EXPECT_EQ(FDialog.GetRate(), 5);
  // Focused and typed into, the box still takes no composed input.
  EXPECT_TRUE(FEdit.hasFocus());
  EXPECT_FALSE(FEdit.testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(ZoomRateDialogTest, ArrowsStepByTenAndStopAtTheEnds) {
  FDialog.show();
  struct TCase {
    int From;
    Qt::Key Key;
    int To;
  };
  for (const TCase& c :
       {TCase{100, Qt::Key_Up, 110}, TCase{100, Qt::Key_Down, 90}, TCase{995, Qt::Key_Up, 1000},
        TCase{1000, Qt::Key_Up, 1000}, TCase{5, Qt::Key_Down, 1}, TCase{1, Qt::Key_Down, 1}}) {
    SCOPED_TRACE(c.From);
    FDialog.SetRate(c.From);
    QTest::keyClick(&FSpin, c.Key);
    EXPECT_EQ(FDialog.GetRate(), c.To);
    EXPECT_EQ(FEdit.text(), QString::number(c.To));
  }
}

TEST_F(ZoomRateDialogTest, EnterTakesTheTypedRateAndEscapeCancels) {
  FDialog.show();
  Type("375");
  QTest::keyClick(&FEdit, Qt::Key_Return);
  EXPECT_FALSE(FDialog.isVisible());
  EXPECT_EQ(FDialog.result(), QDialog::Accepted);
  EXPECT_EQ(FDialog.GetRate(), 375);

  FDialog.show();
  QTest::keyClick(&FEdit, Qt::Key_Escape);
  EXPECT_FALSE(FDialog.isVisible());
  EXPECT_EQ(FDialog.result(), QDialog::Rejected);
}

TEST_F(ZoomRateDialogTest, TheDialogKeepsItsSize) {
  FDialog.show();
  EXPECT_EQ(FDialog.minimumSize(), FDialog.maximumSize());
  EXPECT_EQ(FDialog.size(), FDialog.minimumSize());
}

// ---- File list ----

// Documents on the fake printer: a page holds 10 rows, and every file starts a page.
class FileListDialogTest : public EngineTest {
protected:
  FileListDialogTest() : FDialog(nullptr), FList(Control<QTreeWidget>(FDialog, "LstFiles")) {}

  // The rows as they show: name and pages.
  std::vector<std::pair<QString, QString>> Rows() const {
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < FList.topLevelItemCount(); ++i)
      rows.emplace_back(FList.topLevelItem(i)->text(0), FList.topLevelItem(i)->text(1));
    return rows;
  }
  // n files of lines[i] lines each, named f01.txt, f02.txt, ...
  std::unique_ptr<TPrintDocument> Files(const std::vector<int>& lines) {
    auto doc = Doc({});
    for (std::size_t i = 0; i < lines.size(); ++i)
      doc->AddFile(Lines(QString::asprintf("f%02zu.txt", i + 1), lines[i]));
    return doc;
  }
  bool RowFullyVisible(int index) const {
    const QRect row = FList.visualItemRect(FList.topLevelItem(index));
    return !row.isEmpty() && FList.viewport()->rect().contains(row);
  }
  QPoint RowCentre(int index) const { return FList.visualItemRect(FList.topLevelItem(index)).center(); }
  // What the system delivers for a double click: press, release, the double click
  // in place of the second press, release.
  static void DoubleClick(QWidget* widget, QPoint pos) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
  }
  QPushButton& CmdOK() { return Control<QPushButton>(FDialog, "CmdOK"); }

  TForm_FileList FDialog;
  QTreeWidget& FList;
};

TEST_F(FileListDialogTest, TheDesign) {
  EXPECT_EQ(FDialog.windowTitle(), QString::fromUtf8("ファイル一覧"));
  EXPECT_TRUE(FDialog.isModal());
  EXPECT_TRUE(FDialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(FList.headerItem()->text(0), QString::fromUtf8("ファイル名"));
  EXPECT_EQ(FList.headerItem()->text(1), QString::fromUtf8("ページ"));
  EXPECT_FALSE(FList.header()->sectionsClickable());
  EXPECT_EQ(FList.header()->sectionResizeMode(0), QHeaderView::Stretch);
  EXPECT_EQ(FList.columnWidth(1), 80);
  EXPECT_EQ(FList.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(FList.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(FList.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_GE(FList.minimumWidth(), 200);
  EXPECT_GE(FList.minimumHeight(), 100);
  EXPECT_EQ(Control<QWidget>(FDialog, "PaneCtrl").height(), 41);
  EXPECT_EQ(CmdOK().text(), QString::fromUtf8("ジャンプ"));
  EXPECT_TRUE(CmdOK().isDefault());
  // The dialog can be made larger, and the list grows with it.
  FDialog.show();
  const QSize list = FList.size();
  FDialog.resize(FDialog.size() + QSize(100, 80));
  QApplication::processEvents();
  EXPECT_EQ(FList.size(), list + QSize(100, 80));
  EXPECT_EQ(Control<QWidget>(FDialog, "PaneCtrl").height(), 41);
}

// One page gives a single number; several give first-last. Names are relative to
// the listed directory.
TEST_F(FileListDialogTest, ListsEveryFileWithItsPages) {
  QDir(FDir.path()).mkpath("sub");
  auto doc = Doc({Lines("a.txt", 3), Lines("b.txt", 25), Lines("sub/c.txt", 10), Lines("d.txt", 11)});
  ASSERT_EQ(doc->PageCount(), 7);
  FDialog.LoadFiles(doc.get());
  const std::vector<std::pair<QString, QString>> expected = {
      {"a.txt", "1"}, {"b.txt", "2-4"}, {"sub/c.txt", "5"}, {"d.txt", "6-7"}};
  EXPECT_EQ(Rows(), expected);
  // Loading again lists the files once, and no document lists nothing.
  FDialog.LoadFiles(doc.get());
  EXPECT_EQ(Rows(), expected);
  FDialog.LoadFiles(nullptr);
  EXPECT_EQ(FList.topLevelItemCount(), 0);
  EXPECT_EQ(FDialog.SelectedIndex(), -1);
}

// A name that is not UTF-8 shows its odd bytes as \xNN, as the main window shows it.
TEST_F(FileListDialogTest, NamesOfBytesThatAreNotUtf8ShowTheirBytes) {
  TFileTree tree; // removes what Qt cannot name
  tree.RawFile("\x82\xa0.txt", "x\n");
  tree.RawFile("sub/b.txt", "y\n");
  TPrintDocument doc;
  doc.BaseDir = tree.Path() + u'/';
  doc.SetOptions(FOptions);
  doc.AddFile(tree.RawAbs("\x82\xa0.txt"));
  doc.AddFile(tree.RawAbs("sub/b.txt"));
  ASSERT_EQ(doc.PageCount(), 2);
  FDialog.LoadFiles(&doc);
  const std::vector<std::pair<QString, QString>> expected = {{"\\x82\\xa0.txt", "1"}, {"sub/b.txt", "2"}};
  EXPECT_EQ(Rows(), expected);
}

// The document stops laying out files once the limit is reached; the list shows
// the files the document kept, and of the file during which the limit was reached
// only the pages the preview has.
TEST_F(FileListDialogTest, APageLimitListsOnlyTheFilesTheDocumentKept) {
  auto doc = Files({5, 25, 5, 5});
  doc->PageLimit = 2;
  ASSERT_EQ(doc->PageCount(), 2);
  FDialog.LoadFiles(doc.get());
  // The file the limit cuts ends at the last page shown.
  const std::vector<std::pair<QString, QString>> expected = {{"f01.txt", "1"}, {"f02.txt", "2"}};
  EXPECT_EQ(Rows(), expected);
}

// As the preview opens it: the row of the file that holds the current page is
// selected, current and, once the dialog shows, fully in view.
TEST_F(FileListDialogTest, SelectsTheRowOfTheCurrentPageAndShowsIt) {
  std::vector<int> lines(40, 5);
  lines[4] = 25; // the fifth file is on pages 5 to 7
  auto doc = Files(lines);
  ASSERT_EQ(doc->PageCount(), 42);
  FDialog.resize(300, 200); // far fewer rows than files fit
  FDialog.LoadFiles(doc.get());
  struct TCase {
    int Page, Row;
  };
  for (const TCase& c : {TCase{6, 4}, TCase{42, 39}, TCase{1, 0}, TCase{30, 27}}) {
    SCOPED_TRACE(c.Page);
    FDialog.SelectIndex(doc->FileOfPage(c.Page));
    FDialog.show();
    EXPECT_EQ(FDialog.SelectedIndex(), c.Row);
    EXPECT_EQ(FList.currentItem(), FList.topLevelItem(c.Row));
    EXPECT_TRUE(RowFullyVisible(c.Row));
    EXPECT_TRUE(CmdOK().isEnabled());
    // The list is short: the last rows are out of view of the first.
    if (c.Row == 39) EXPECT_FALSE(RowFullyVisible(0));
    FDialog.hide();
  }
}

TEST_F(FileListDialogTest, SelectIndexOutsideTheRows) {
  auto doc = Files({5, 5, 5});
  doc->PageCount();
  FDialog.LoadFiles(doc.get());
  EXPECT_FALSE(CmdOK().isEnabled());
  FDialog.SelectIndex(1);
  EXPECT_TRUE(CmdOK().isEnabled());
  // Past the last row: nothing changes.
  FDialog.SelectIndex(3);
  EXPECT_EQ(FDialog.SelectedIndex(), 1);
  EXPECT_TRUE(CmdOK().isEnabled());
  // Negative: no row is selected, and there is nothing to jump to.
  FDialog.SelectIndex(-1);
  EXPECT_EQ(FDialog.SelectedIndex(), -1);
  EXPECT_FALSE(CmdOK().isEnabled());
}

// A double click on a row jumps to it; on the empty space below the rows it does
// nothing, whether or not a row is selected.
TEST_F(FileListDialogTest, DoubleClicks) {
  auto doc = Files({5, 5, 5});
  doc->PageCount();
  FDialog.resize(400, 400);
  FDialog.LoadFiles(doc.get());
  FDialog.show();
  QWidget* viewport = FList.viewport();
  const QPoint empty(viewport->width() / 2, viewport->height() - 5);
  ASSERT_EQ(FList.itemAt(empty), nullptr);

  QSignalSpy finished(&FDialog, &QDialog::finished);
  DoubleClick(viewport, empty);
  EXPECT_TRUE(FDialog.isVisible());
  EXPECT_FALSE(CmdOK().isEnabled());
  FDialog.SelectIndex(2);
  DoubleClick(viewport, empty);
  EXPECT_TRUE(FDialog.isVisible());
  EXPECT_EQ(finished.count(), 0);

  DoubleClick(viewport, RowCentre(1));
  EXPECT_FALSE(FDialog.isVisible());
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
  EXPECT_EQ(FDialog.SelectedIndex(), 1);
}

// Clicking selects a row and enables the jump; Enter jumps, Escape cancels.
TEST_F(FileListDialogTest, ClickAndKeys) {
  auto doc = Files({5, 5, 5});
  doc->PageCount();
  FDialog.LoadFiles(doc.get());
  FDialog.show();
  EXPECT_FALSE(CmdOK().isEnabled());
  QTest::mouseClick(FList.viewport(), Qt::LeftButton, {}, RowCentre(2));
  EXPECT_EQ(FDialog.SelectedIndex(), 2);
  EXPECT_TRUE(CmdOK().isEnabled());
  QTest::keyClick(&FList, Qt::Key_Return);
  EXPECT_FALSE(FDialog.isVisible());
  EXPECT_EQ(FDialog.result(), QDialog::Accepted);

  FDialog.show();
  QTest::keyClick(&FList, Qt::Key_Escape);
  EXPECT_FALSE(FDialog.isVisible());
  EXPECT_EQ(FDialog.result(), QDialog::Rejected);
}

} // namespace
