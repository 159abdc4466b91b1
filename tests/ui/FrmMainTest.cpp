#include "main/DlgAbout.h"
#include "main/FileListModel.h"
#include "main/FrmHelp.h"
#include "platform/FileName.h"
#include "main/FrmMain.h"
#include "platform/IniFile.h"

#include "TestUtil.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStackedWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

template <typename T> T* Find(QObject& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class FrmMainTest : public ::testing::Test {
protected:
  void SetUp() override {
    FormerIni = IniFileName();
    SetIniFileName(Ini.filePath("Tessaline.ini"));
    Tree.File("b.txt", 3000);
    Tree.File("a.txt", 1000);
    Tree.File("c.c", 2000);
    Tree.File("日本語.txt", 10);
    Tree.File("sub/d.txt", 500);
  }
  void TearDown() override {
    Form.reset();
    SetIniFileName(FormerIni);
  }
  void WriteIni(const QString& text) {
    QFile f(Ini.filePath("Tessaline.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  TForm_Main& Start(const QStringList& args) {
    Form = std::make_unique<TForm_Main>(args);
    Form->resize(800, 500);
    Form->show();
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->UpdateActions();
    return *Form;
  }
  template <typename T = QAction> T* Get(const char* name) {
    T* child = Form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QStringList Names() {
    QStringList names;
    for (const TListItem& r : Form->FileList().Items())
      names << r.Caption;
    return names;
  }
  QString Panel(int i) { return Form->StatusPanel(i)->text(); }
  QTreeView* Detail() { return Get<QTreeView>("LstFilesDetail"); }

  QTemporaryDir Ini;
  QString FormerIni;
  TFileTree Tree;
  std::unique_ptr<TForm_Main> Form;
};

} // namespace

TEST_F(FrmMainTest, StartsFromTheCommandLine) {
  TForm_Main& f = Start({Tree.Path(), "*.TXT", "/R"});
  EXPECT_EQ(f.Directory(), Tree.Path());
  EXPECT_EQ(f.LstFilter()->currentText(), "*.txt"); // shown as the list's entry
  EXPECT_EQ(f.LstFilter()->currentIndex(), 1);
  EXPECT_TRUE(f.ChkRecursive()->isChecked());
  EXPECT_TRUE(Get("ActRecursive")->isChecked());
  EXPECT_EQ(Names(), QStringList({"a.txt", "b.txt", "日本語.txt", "d.txt"}));
  EXPECT_EQ(Panel(1), "ファイル: 5個のうち4個を表示");
  EXPECT_EQ(Panel(2), "印刷対象: 4個");
  EXPECT_EQ(Detail()->model()->headerData(0, Qt::Horizontal).toString(), "名前↓");
  EXPECT_EQ(Detail()->model()->headerData(4, Qt::Horizontal).toString(), "場所");
  EXPECT_EQ(f.ViewStyle(), vsReport);
  EXPECT_FALSE(Get("ActApplyFilter")->isEnabled());
  EXPECT_TRUE(Get("ActSortByLocation")->isEnabled());
  EXPECT_TRUE(Get("ActSortByName")->isChecked());
  EXPECT_TRUE(Get("ActSortAscend")->isChecked());
  // The first row has the focus but is not selected.
  EXPECT_EQ(Detail()->currentIndex().row(), 0);
  EXPECT_FALSE(Detail()->selectionModel()->hasSelection());
  EXPECT_FALSE(Get("ActListCheck")->isEnabled());
  EXPECT_EQ(Detail()->header()->sectionSize(0), 150);
  EXPECT_EQ(f.windowTitle(), "Tessaline");
}

TEST_F(FrmMainTest, ApplyingAFilter) {
  TForm_Main& f = Start({Tree.Path()});
  EXPECT_EQ(f.LstFilter()->currentText(), "*.*");
  EXPECT_EQ(Names().size(), 4);
  // Typing enables the button; Enter in the box applies the text.
  f.LstFilter()->lineEdit()->selectAll();
  QTest::keyClicks(f.LstFilter()->lineEdit(), "*.C");
  f.UpdateActions();
  EXPECT_TRUE(Get("ActApplyFilter")->isEnabled());
  QTest::keyClick(f.LstFilter()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Names(), QStringList({"c.c"}));
  EXPECT_EQ(f.AppliedFilter(), "*.C");
  EXPECT_EQ(Panel(1), "ファイル: 4個のうち1個を表示");
  f.UpdateActions();
  EXPECT_FALSE(Get("ActApplyFilter")->isEnabled());

  // Choosing another entry from the list applies it at once; the one already
  // chosen does nothing.
  f.LstFilterDropDown();
  f.LstFilter()->setCurrentIndex(1);
  f.LstFilterCloseUp();
  EXPECT_EQ(f.AppliedFilter(), "*.txt");
  EXPECT_EQ(Names().size(), 3);
  f.FileList().SetChecked(0, false);
  f.LstFilterDropDown();
  f.LstFilter()->setCurrentIndex(1);
  f.LstFilterCloseUp();
  EXPECT_FALSE(f.FileList().Item(0).Checked); // not listed again
}

TEST_F(FrmMainTest, ColumnClicksSortAndShowTheArrow) {
  Start({Tree.Path(), "*.txt"});
  QHeaderView* header = Detail()->header();
  const auto click = [&](int section) {
    const QPoint p(header->sectionViewportPosition(section) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
  };
  click(lcSize);
  EXPECT_EQ(Names(), QStringList({"日本語.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), "サイズ↓");
  EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), "名前");
  click(lcSize);
  EXPECT_EQ(Names(), QStringList({"b.txt", "a.txt", "日本語.txt"}));
  EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), "サイズ↑");
  Form->UpdateActions();
  EXPECT_TRUE(Get("ActSortBySize")->isChecked());
  EXPECT_TRUE(Get("ActSortDescend")->isChecked());
  EXPECT_FALSE(Get("ActSortByLocation")->isEnabled()); // a flat listing
}

TEST_F(FrmMainTest, TickingSelectingAndTheStatusPanels) {
  Start({Tree.Path(), "*.txt"});
  ASSERT_EQ(Names(), QStringList({"a.txt", "b.txt", "日本語.txt"}));
  EXPECT_EQ(Panel(2), "印刷対象: 3個");
  // A click on a row's check box.
  const QRect rect = Detail()->visualRect(Detail()->model()->index(1, 0));
  QStyleOptionViewItem option;
  option.initFrom(Detail());
  option.rect = rect;
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect check =
      Detail()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Detail());
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {}, check.center());
  EXPECT_FALSE(Form->FileList().Item(1).Checked);
  EXPECT_EQ(Panel(2), "印刷対象: 2個");

  // Select the first and third rows with the mouse, then toggle with Ctrl+T.
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {},
                    Detail()->visualRect(Detail()->model()->index(0, 2)).center());
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Detail()->visualRect(Detail()->model()->index(2, 2)).center());
  EXPECT_EQ(Form->FileList().SelectedCount(), 2);
  Form->UpdateActions();
  EXPECT_TRUE(Get("ActListToggle")->isEnabled());
  QTest::keyClick(Detail(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Panel(2), "印刷対象: 0個");
  // Ctrl+C ticks and Ctrl+U unticks here, even in a view that knows Ctrl+C as copy.
  QTest::keyClick(Detail(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Panel(2), "印刷対象: 2個");
  QTest::keyClick(Detail(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(Panel(2), "印刷対象: 0個");
  EXPECT_FALSE(Form->FileList().CanPrint(false));
  EXPECT_TRUE(Form->FileList().CanPrint(true));

  // Select all and invert go through the list to the view.
  Get("ActListSelectAll")->trigger();
  EXPECT_EQ(Detail()->selectionModel()->selectedRows().size(), 3);
  Get("ActListInvertSel")->trigger();
  EXPECT_FALSE(Detail()->selectionModel()->hasSelection());
}

TEST_F(FrmMainTest, MovesByAltDownAndByDragDistance) {
  Start({Tree.Path(), "*.txt"});
  Detail()->setFocus();
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {},
                    Detail()->visualRect(Detail()->model()->index(0, 2)).center());
  Form->UpdateActions();
  EXPECT_FALSE(Get("ActMoveUp")->isEnabled());
  EXPECT_TRUE(Get("ActMoveDown")->isEnabled());
  QTest::keyClick(Detail(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names(), QStringList({"b.txt", "a.txt", "日本語.txt"}));
  EXPECT_EQ(Detail()->currentIndex().row(), 1); // the focus moved with the row
  EXPECT_TRUE(Detail()->selectionModel()->isRowSelected(1, {}));
  EXPECT_EQ(Detail()->model()->headerData(0, Qt::Horizontal).toString(), "名前↓");
  Form->UpdateActions();
  EXPECT_FALSE(Get("ActSortByName")->isChecked()); // a hand-made order
  EXPECT_FALSE(Get("ActSortAscend")->isChecked());

  // A drag of row 1 onto row 2 is refused; below the last row it moves to the end.
  const QRect row2 = Detail()->visualRect(Detail()->model()->index(2, 0));
  EXPECT_EQ(Form->GetDropDistance(Detail(), row2.center()), 0);
  EXPECT_EQ(Form->GetDropDistance(Detail(), QPoint(row2.center().x(), row2.bottom() + 40)), 1);
  const QRect row0 = Detail()->visualRect(Detail()->model()->index(0, 0));
  EXPECT_EQ(Form->GetDropDistance(Detail(), row0.center()), -1);
}

TEST_F(FrmMainTest, StatusPanelZeroTakesTheRestButAtLeast40) {
  Start({Tree.Path()});
  QStatusBar* bar = Get<QStatusBar>("FileStatusBar");
  bar->resize(500, bar->height());
  EXPECT_EQ(Form->StatusPanel(0)->width(), 160);
  EXPECT_EQ(Form->StatusPanel(1)->width(), 200);
  EXPECT_EQ(Form->StatusPanel(2)->width(), 140);
  bar->resize(300, bar->height());
  EXPECT_EQ(Form->StatusPanel(0)->width(), 40);
  // Hints go to panel 0.
  QStatusTipEvent tip(Get("ActMoveUp")->statusTip());
  QApplication::sendEvent(Form.get(), &tip);
  EXPECT_EQ(Panel(0), "選択したファイルを上に移動します");
  EXPECT_EQ(Get("ActMoveUp")->toolTip(), "上へ移動");
}

TEST_F(FrmMainTest, ViewStyleFromTheSettings) {
  WriteIni("[FileList]\nViewStyle=7\n");
  Start({Tree.Path()});
  EXPECT_EQ(Form->ViewStyle(), vsReport);
  EXPECT_TRUE(Get("ActViewDetail")->isChecked());
  Form.reset();

  WriteIni("[FileList]\nViewStyle=1\nSortColumn=12\n");
  Start({Tree.Path()});
  EXPECT_EQ(Form->ViewStyle(), vsSmallIcon);
  EXPECT_EQ(Get<QStackedWidget>("LstFiles")->currentWidget(), Get<QListView>("LstFilesIcons"));
  for (QAction* a : {Get("ActViewLarge"), Get("ActViewList"), Get("ActViewDetail")})
    EXPECT_FALSE(a->isChecked());
  EXPECT_EQ(Form->FileList().SortInfo().SortColumn, 0);
  // The icon views share the model and the selection.
  Get("ActViewLarge")->trigger();
  EXPECT_EQ(Form->ViewStyle(), vsIcon);
  EXPECT_EQ(Get<QListView>("LstFilesIcons")->model(), Get<QTreeView>("LstFilesDetail")->model());
  Get("ActListSelectAll")->trigger();
  EXPECT_EQ(Get<QListView>("LstFilesIcons")->selectionModel()->selectedRows().size(), 4);
}

TEST_F(FrmMainTest, SettingsAreWrittenWhenTheWindowCloses) {
  Start({Tree.Abs("sub"), "*.txt", "-R"});
  Get("ActViewList")->trigger();
  Form->FileList().ColumnClick(lcDate);
  Form->FileList().ColumnClick(lcDate);
  Get("ActSortDisc")->trigger();
  Form->close();
  const QSettings ini(Ini.filePath("Tessaline.ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value("FileList/LastDirectory").toString(), Tree.Abs("sub"));
  EXPECT_EQ(ini.value("FileList/Filter").toString(), "*.txt");
  EXPECT_EQ(ini.value("FileList/IncludeSubdir").toString(), "1");
  EXPECT_EQ(ini.value("FileList/ViewStyle").toString(), "2");
  EXPECT_EQ(ini.value("FileList/SortColumn").toString(), "3");
  EXPECT_EQ(ini.value("FileList/SortDescend").toString(), "1");
  EXPECT_EQ(ini.value("FileList/SortGrouped").toString(), "0");
}

TEST_F(FrmMainTest, MenusAndContextMenu) {
  Start({Tree.Path()});
  QStringList captions;
  for (QAction* a : Get<QMenuBar>("MenuMain")->actions())
    captions << a->text();
  EXPECT_EQ(captions, QStringList({"ファイル(&F)", "編集(&E)", "並べ替え(&S)", "表示(&V)", "ヘルプ(&H)"}));
  QStringList view;
  for (QAction* a : Get<QMenu>("MenuView")->actions())
    view << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(view,
            QStringList({"アイコン表示(&I)", "一覧表示(&L)", "詳細表示(&D)", "-", "最新の情報に更新(&F)"}));
  EXPECT_EQ(Get("MenuViewList")->statusTip(), "ファイル名のみ一覧表示します");
  auto* popup = Form->findChild<QMenu*>("PopupListContext");
  ASSERT_NE(popup, nullptr);
  QStringList items;
  for (QAction* a : popup->actions())
    items << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(items, QStringList(
                       {"ActListCheck", "ActListUncheck", "ActListToggle", "-", "ActMoveUp", "ActMoveDown"}));
  EXPECT_EQ(Get("ActMoveDown")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
  EXPECT_EQ(Form->CmdFilter()->text(), "表示");
}

TEST_F(FrmMainTest, AboutDialogShowsTheBuildWhenTheVersionIsKnown) {
  TForm_About about(nullptr, TFileVersion{1, 3, 0, 1});
  EXPECT_EQ(about.windowTitle(), "バージョン情報");
  EXPECT_EQ(Find<QLabel>(about, "LblVersion")->text(), "Version  1.3");
  EXPECT_EQ(Find<QLabel>(about, "LblBuild")->text(), "(Build 1.3.0.1)");
  EXPECT_FALSE(Find<QLabel>(about, "LblBuild")->isHidden());
  EXPECT_TRUE(Find<QLineEdit>(about, "TextURL")->isReadOnly());
  EXPECT_FALSE(Find<QLineEdit>(about, "TextURL")->text().isEmpty());

  TForm_About unknown(nullptr, std::nullopt);
  EXPECT_TRUE(Find<QLabel>(unknown, "LblBuild")->isHidden());
  EXPECT_EQ(ProgramVersion(), (TFileVersion{1, 3, 0, 1}));

  // The close button closes with OK, and so does Esc.
  QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key_Escape); });
  EXPECT_EQ(about.exec(), QDialog::Accepted);
}

TEST_F(FrmMainTest, HelpOpensAtTheTopicOfAContext) {
  EXPECT_EQ(TForm_Help::PageOfContext(27), "filelist.html");
  EXPECT_EQ(TForm_Help::PageOfContext(0), "index.html");
  EXPECT_EQ(TForm_Help::PageOfContext(9999), "index.html");
  TForm_Help help;
  help.ShowContext(23);
  EXPECT_TRUE(help.Browser()->toPlainText().contains("並べ替え"));
}

// A directory whose name is not UTF-8 is in the tree; choosing it lists its files,
// shown readably, and it is stored as the last directory.
TEST_F(FrmMainTest, TheTreeShowsAndListsDirectoriesOfAnyBytes) {
  Tree.RawFile("bad\xFF\xFE/in\xE9.txt", "x\n");
  Tree.RawFile("bad\xFF\xFE/ok.txt", "y\n");
  TForm_Main& f = Start({Tree.Path()});
  auto* tree = Get<QTreeView>("LstDir");
  const QModelIndex current = tree->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(current.data().toString(), ExtractFileName(Tree.Path()));
  // The volume's root is the top item.
  QModelIndex top = current;
  while (top.parent().isValid())
    top = top.parent();
  EXPECT_TRUE(top.data().toString().startsWith('/')) << top.data().toString().toStdString();

  QModelIndex bad;
  for (int r = 0; r < tree->model()->rowCount(current); ++r)
    if (tree->model()->index(r, 0, current).data().toString() == "bad\\xff\\xfe")
      bad = tree->model()->index(r, 0, current);
  ASSERT_TRUE(bad.isValid());
  tree->setCurrentIndex(bad);
  EXPECT_EQ(f.Directory(), Tree.RawAbs("bad\xFF\xFE"));
  EXPECT_EQ(Names(), QStringList({DecodeFileName("in\xE9.txt"), "ok.txt"}));
  EXPECT_EQ(Detail()->model()->index(0, 0).data().toString(), "in\\xe9.txt");
  // A folder without subfolders has no expand mark.
  EXPECT_FALSE(tree->model()->hasChildren(bad));

  Form->close();
  Form.reset();
  TForm_Main& again = Start({});
  EXPECT_EQ(again.Directory(), Tree.RawAbs("bad\xFF\xFE"));
  EXPECT_EQ(Get<QTreeView>("LstDir")->currentIndex().data().toString(), "bad\\xff\\xfe");
}
