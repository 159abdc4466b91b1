#include "main/DlgAbout.h"
#include "main/DlgFileProperty.h"
#include "main/DlgNetwork.h"
#include "main/FileListModel.h"
#include "main/FrmHelp.h"
#include "main/FileUtil.h"
#include "platform/FileName.h"
#include "main/FrmMain.h"
#include "main/DirTreeModel.h"
#include "platform/IniFile.h"
#include "support/FakePrinter.h"
#include "engine/PrintDocument.h"
#include "preview/FrmPreview.h"
#include "settings/PrintConfig.h"
#include "ui/Application.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include "TestUtil.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QComboBox>
#include <QUrl>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QScopeGuard>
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
    FTree.File("b.txt", 3000);
    FTree.File("a.txt", 1000);
    FTree.File("c.c", 2000);
    FTree.File("日本語.txt", 10);
    FTree.File("sub/d.txt", 500);
  }
  void TearDown() override { FForm.reset(); }
  void WriteIni(const QString& text) {
    QFile f(FIni.filePath("Tessaline.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  TForm_Main& Start(const QStringList& args) {
    FForm = std::make_unique<TForm_Main>(args);
    FForm->resize(800, 500);
    FForm->show();
    FForm->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    FForm->UpdateActions();
    return *FForm;
  }
  template <typename T = QAction> T* Get(const char* name) {
    T* child = FForm->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QStringList Names() {
    QStringList names;
    for (const TListItem& r : FForm->FileList().Items())
      names << r.Caption;
    return names;
  }
  QString Panel(int i) { return FForm->StatusPanel(i)->text(); }
  QTreeView* Detail() { return Get<QTreeView>("LstFilesDetail"); }

  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TFileTree FTree;
  std::unique_ptr<TForm_Main> FForm;
};

} // namespace

TEST_F(FrmMainTest, StartsFromTheCommandLine) {
  TForm_Main& f = Start({FTree.Path(), "*.TXT", "/R"});
  EXPECT_EQ(f.Directory(), FTree.Path());
  EXPECT_EQ(f.LstFilter()->currentText(), "*.txt"); // shown as the list's entry
  EXPECT_EQ(f.LstFilter()->currentIndex(), 1);
  EXPECT_TRUE(f.ChkRecursive()->isChecked());
  EXPECT_TRUE(Get("ActRecursive")->isChecked());
  EXPECT_EQ(Names(), QStringList({"a.txt", "b.txt", "日本語.txt", "d.txt"}));
  EXPECT_EQ(Panel(1), Format(Str::FileCountOf(), {5, 4}));
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {4}));
  EXPECT_EQ(Detail()->model()->headerData(0, Qt::Horizontal).toString(), Str::ColumnName() + "↓");
  EXPECT_EQ(Detail()->model()->headerData(4, Qt::Horizontal).toString(), Str::ColumnLocation());
  EXPECT_EQ(f.ViewStyle(), vsReport);
  EXPECT_FALSE(Get("ActApplyFilter")->isEnabled());
  EXPECT_TRUE(Get("ActSortByLocation")->isEnabled());
  EXPECT_TRUE(Get("ActSortByName")->isChecked());
  EXPECT_TRUE(Get("ActSortAscend")->isChecked());
  // The first row has the focus but is not selected.
  EXPECT_EQ(Detail()->currentIndex().row(), 0);
  EXPECT_FALSE(Detail()->selectionModel()->hasSelection());
  EXPECT_FALSE(Get("ActListCheck")->isEnabled());
  // The designed widths are minimums; the font may ask for more.
  EXPECT_EQ(Detail()->header()->sectionSize(0), f.DefaultColumnWidth(0));
  EXPECT_GE(Detail()->header()->sectionSize(0), 150);
  // The title names the listed folder and where it is.
  EXPECT_EQ(f.windowTitle(), Format(Str::MainTitle(), {QDir(FTree.Path()).dirName(), FTree.Path()}));
}

TEST_F(FrmMainTest, ApplyingAFilter) {
  TForm_Main& f = Start({FTree.Path()});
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
  EXPECT_EQ(Panel(1), Format(Str::FileCountOf(), {4, 1}));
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
  Start({FTree.Path(), "*.txt"});
  QHeaderView* header = Detail()->header();
  const auto click = [&](int section) {
    const QPoint p(header->sectionViewportPosition(section) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
  };
  click(lcSize);
  EXPECT_EQ(Names(), QStringList({"日本語.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), Str::ColumnSize() + "↓");
  EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), Str::ColumnName());
  click(lcSize);
  EXPECT_EQ(Names(), QStringList({"b.txt", "a.txt", "日本語.txt"}));
  EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), Str::ColumnSize() + "↑");
  FForm->UpdateActions();
  EXPECT_TRUE(Get("ActSortBySize")->isChecked());
  EXPECT_TRUE(Get("ActSortDescend")->isChecked());
  EXPECT_FALSE(Get("ActSortByLocation")->isEnabled()); // a flat listing
}

// After a move by hand the arrow stays on the last sort's key while the sort menu
// checks none: only then does the arrow's tip say that the order is hand-made.
TEST_F(FrmMainTest, TheArrowOfAHandMadeOrderSaysSo) {
  Start({FTree.Path(), "*.txt"});
  QAbstractItemModel* model = Detail()->model();
  const auto tip = [model](int section) {
    return model->headerData(section, Qt::Horizontal, Qt::ToolTipRole);
  };
  EXPECT_FALSE(tip(lcName).isValid());
  Detail()->setFocus();
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {},
                    Detail()->visualRect(Detail()->model()->index(0, 2)).center());
  FForm->UpdateActions();
  QTest::keyClick(Detail(), Qt::Key_Down, Qt::AltModifier);
  FForm->UpdateActions();
  EXPECT_EQ(Names(), QStringList({"b.txt", "a.txt", "日本語.txt"}));
  EXPECT_FALSE(Get("ActSortByName")->isChecked());
  EXPECT_EQ(model->headerData(lcName, Qt::Horizontal).toString(), Str::ColumnName() + "↓");
  EXPECT_EQ(tip(lcName).toString(), Str::ColumnHandMadeOrder());
  EXPECT_FALSE(tip(lcSize).isValid());
  // A sort ends the hand-made order and the tip.
  Get("ActSortByName")->trigger();
  EXPECT_FALSE(tip(lcName).isValid());
}

TEST_F(FrmMainTest, TickingSelectingAndTheStatusPanels) {
  Start({FTree.Path(), "*.txt"});
  ASSERT_EQ(Names(), QStringList({"a.txt", "b.txt", "日本語.txt"}));
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {3}));
  // A click on a row's check box.
  const QRect rect = Detail()->visualRect(Detail()->model()->index(1, 0));
  QStyleOptionViewItem option;
  option.initFrom(Detail());
  option.rect = rect;
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect check =
      Detail()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Detail());
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {}, check.center());
  EXPECT_FALSE(FForm->FileList().Item(1).Checked);
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {2}));

  // Select the first and third rows with the mouse, then toggle with Ctrl+T.
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {},
                    Detail()->visualRect(Detail()->model()->index(0, 2)).center());
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Detail()->visualRect(Detail()->model()->index(2, 2)).center());
  EXPECT_EQ(FForm->FileList().SelectedCount(), 2);
  FForm->UpdateActions();
  EXPECT_TRUE(Get("ActListToggle")->isEnabled());
  QTest::keyClick(Detail(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {0}));
  // Ctrl+C ticks and Ctrl+U unticks here, even in a view that knows Ctrl+C as copy.
  QTest::keyClick(Detail(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {2}));
  QTest::keyClick(Detail(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {0}));
  EXPECT_FALSE(FForm->FileList().CanPrint(false));
  EXPECT_TRUE(FForm->FileList().CanPrint(true));

  // Select all and invert go through the list to the view.
  Get("ActListSelectAll")->trigger();
  EXPECT_EQ(Detail()->selectionModel()->selectedRows().size(), 3);
  Get("ActListInvertSel")->trigger();
  EXPECT_FALSE(Detail()->selectionModel()->hasSelection());
}

TEST_F(FrmMainTest, MovesByAltDownAndByDragDistance) {
  Start({FTree.Path(), "*.txt"});
  Detail()->setFocus();
  QTest::mouseClick(Detail()->viewport(), Qt::LeftButton, {},
                    Detail()->visualRect(Detail()->model()->index(0, 2)).center());
  FForm->UpdateActions();
  EXPECT_FALSE(Get("ActMoveUp")->isEnabled());
  EXPECT_TRUE(Get("ActMoveDown")->isEnabled());
  QTest::keyClick(Detail(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names(), QStringList({"b.txt", "a.txt", "日本語.txt"}));
  EXPECT_EQ(Detail()->currentIndex().row(), 1); // the focus moved with the row
  EXPECT_TRUE(Detail()->selectionModel()->isRowSelected(1, {}));
  EXPECT_EQ(Detail()->model()->headerData(0, Qt::Horizontal).toString(), Str::ColumnName() + "↓");
  FForm->UpdateActions();
  EXPECT_FALSE(Get("ActSortByName")->isChecked()); // a hand-made order
  EXPECT_FALSE(Get("ActSortAscend")->isChecked());

  // A drag of row 1 onto row 2 is refused; below the last row it moves to the end.
  const QRect row2 = Detail()->visualRect(Detail()->model()->index(2, 0));
  EXPECT_EQ(FForm->GetDropDistance(Detail(), row2.center()), 0);
  EXPECT_EQ(FForm->GetDropDistance(Detail(), QPoint(row2.center().x(), row2.bottom() + 40)), 1);
  const QRect row0 = Detail()->visualRect(Detail()->model()->index(0, 0));
  EXPECT_EQ(FForm->GetDropDistance(Detail(), row0.center()), -1);
}

TEST_F(FrmMainTest, StatusPanelZeroTakesTheRestButAtLeast40) {
  Start({FTree.Path()});
  QStatusBar* bar = Get<QStatusBar>("FileStatusBar");
  bar->resize(700, bar->height());
  // Panels 1 and 2 are at least as designed, wider where the font needs it.
  const int w1 = FForm->StatusPanel(1)->width(), w2 = FForm->StatusPanel(2)->width();
  EXPECT_GE(w1, 200);
  EXPECT_GE(w2, 140);
  EXPECT_EQ(FForm->StatusPanel(0)->width(), 700 - w1 - w2);
  bar->resize(w1 + w2 + 10, bar->height());
  EXPECT_EQ(FForm->StatusPanel(0)->width(), 40);
  // Hints go to panel 0.
  QStatusTipEvent tip(Get("ActMoveUp")->statusTip());
  QApplication::sendEvent(FForm.get(), &tip);
  EXPECT_EQ(Panel(0), "選択したファイルを上に移動します");
  EXPECT_EQ(Get("ActMoveUp")->toolTip(), "上へ移動");
}

TEST_F(FrmMainTest, ViewStyleFromTheSettings) {
  WriteIni("[FileList]\nViewStyle=7\n");
  Start({FTree.Path()});
  EXPECT_EQ(FForm->ViewStyle(), vsReport);
  EXPECT_TRUE(Get("ActViewDetail")->isChecked());
  FForm.reset();

  WriteIni("[FileList]\nViewStyle=1\nSortColumn=12\n");
  Start({FTree.Path()});
  EXPECT_EQ(FForm->ViewStyle(), vsSmallIcon);
  EXPECT_EQ(Get<QStackedWidget>("LstFiles")->currentWidget(), Get<QListView>("LstFilesIcons"));
  for (QAction* a : {Get("ActViewLarge"), Get("ActViewList"), Get("ActViewDetail")})
    EXPECT_FALSE(a->isChecked());
  EXPECT_EQ(FForm->FileList().SortInfo().SortColumn, 0);
  // The icon views share the model and the selection.
  Get("ActViewLarge")->trigger();
  EXPECT_EQ(FForm->ViewStyle(), vsIcon);
  EXPECT_EQ(Get<QListView>("LstFilesIcons")->model(), Get<QTreeView>("LstFilesDetail")->model());
  Get("ActListSelectAll")->trigger();
  EXPECT_EQ(Get<QListView>("LstFilesIcons")->selectionModel()->selectedRows().size(), 4);
}

TEST_F(FrmMainTest, SettingsAreWrittenWhenTheWindowCloses) {
  Start({FTree.Abs("sub"), "*.txt", "-R"});
  Get("ActViewList")->trigger();
  FForm->FileList().ColumnClick(lcDate);
  FForm->FileList().ColumnClick(lcDate);
  Get("ActSortDisc")->trigger();
  FForm->close();
  const QSettings ini(FIni.filePath("Tessaline.ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value("FileList/LastDirectory").toString(), FTree.Abs("sub"));
  EXPECT_EQ(ini.value("FileList/Filter").toString(), "*.txt");
  EXPECT_EQ(ini.value("FileList/IncludeSubdir").toString(), "1");
  EXPECT_EQ(ini.value("FileList/ViewStyle").toString(), "2");
  EXPECT_EQ(ini.value("FileList/SortColumn").toString(), "3");
  EXPECT_EQ(ini.value("FileList/SortDescend").toString(), "1");
  EXPECT_EQ(ini.value("FileList/SortGrouped").toString(), "0");
}

// "Open with" in a file manager starts the program with the chosen files: the list
// holds exactly those, ticked, in the order given, and the stored filter stays.
TEST_F(FrmMainTest, NamedFilesAreListedAloneAndTheFilterStays) {
  for (const char* name : {"assert.h", "ctype.h", "errno.h", "limits.h", "stdio.h"})
    FTree.File(QStringLiteral("five/") + name, 100);
  const struct {
    QStringList args;
    QStringList names;
  } cases[] = {
      {{FTree.Abs("five/stdio.h"), FTree.Abs("five/assert.h")}, {"stdio.h", "assert.h"}},
      {{FTree.Abs("five/errno.h")}, {"errno.h"}},
      {{FTree.Abs("five/limits.h"), FTree.Abs("sub"), FTree.Abs("a.txt")}, {"limits.h", "a.txt"}},
      {{FTree.Abs("five/*.h")}, {"assert.h", "ctype.h", "errno.h", "limits.h", "stdio.h"}},
  };
  for (const auto& c : cases) {
    const std::string what = c.args.join(' ').toStdString();
    WriteIni("[FileList]\nFilter=\"*.txt\"\n");
    TForm_Main& form = Start(c.args);
    EXPECT_EQ(Names(), c.names) << what;
    EXPECT_EQ(form.FileList().CheckedCount(), c.names.size()) << what;
    EXPECT_EQ(Panel(1), Format(Str::FileCount(), {static_cast<int>(c.names.size())})) << what;
    EXPECT_EQ(QDir(form.Directory()), QDir(FTree.Abs("five"))) << what;
    const bool mask = c.args.front().contains(u'*');
    EXPECT_EQ(form.LstFilter()->currentText(), mask ? "*.h" : "*.txt") << what;
    form.close();
    const QSettings ini(FIni.filePath("Tessaline.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("FileList/Filter").toString(), mask ? "*.h" : "*.txt") << what;
    FForm.reset();
  }
}

TEST_F(FrmMainTest, MenusAndContextMenu) {
  Start({FTree.Path()});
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
  auto* popup = FForm->findChild<QMenu*>("PopupListContext");
  ASSERT_NE(popup, nullptr);
  QStringList items;
  for (QAction* a : popup->actions())
    items << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(items, QStringList({"ActListCheck", "ActListUncheck", "ActListToggle", "-", "ActMoveUp",
                                "ActMoveDown", "-", "ActPrintExecuteSel", "ActPrintPreviewSel", "-",
                                "ActFileEncoding", "-", "ActFileProperty"}));
  QStringList file;
  for (QAction* a : Get<QMenu>("MenuFile")->actions())
    file << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(file,
            QStringList({"ActPrintExecute", "ActPrintPreview", "ActPrintSetup", "-", "ActPrintExecuteSel",
                         "ActPrintPreviewSel", "-", "ActConfig", "-", "ActQuit"}));
  QStringList edit;
  for (QAction* a : Get<QMenu>("MenuEdit")->actions())
    edit << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(edit, QStringList({"ActListSelectAll", "ActListInvertSel", "-", "ActListCheck", "ActListUncheck",
                               "ActListToggle", "-", "ActMoveUp", "ActMoveDown", "-", "ActFileProperty"}));
  EXPECT_EQ(Get("ActFileProperty")->text(), "プロパティ(&P)...");
  EXPECT_EQ(Get("ActFileProperty")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));
  EXPECT_EQ(Get("ActPrintPreview")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
  EXPECT_EQ(Get("ActMoveDown")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Down));
  EXPECT_EQ(FForm->CmdFilter()->text(), "表示");
}

TEST_F(FrmMainTest, TheContextMenuNamesTheEncodingOfTheSelectedFiles) {
  FTree.Bytes("latin1.txt", "Gr\xfc\xdf"
                            "e f\xfcr alle\n");
  TForm_Main& form = Start({FTree.Path()});
  TFileList& list = form.FileList();
  list.WaitForContentCheck();
  const int row = FindListItem(list.Items(), FTree.Abs("latin1.txt"), list.BaseDir());
  ASSERT_GE(row, 0);
  Detail()->selectionModel()->select(Detail()->model()->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  auto* menu = FForm->findChild<QMenu*>("MenuFileEncoding");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), Str::MenuFileEncoding());
  QStringList names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) names << a->text();
  EXPECT_EQ(names.first(), Str::MenuEncodingAuto());
  EXPECT_EQ(names.last(), Str::MenuEncodingOther());
  EXPECT_TRUE(names.contains("KOI8-U") && names.contains("TIS-620") && names.contains("Shift_JIS"));
  for (QAction* a : menu->actions())
    if (a->text() == "ISO-8859-2") a->trigger();
  EXPECT_EQ(list.Item(row).Encoding, "ISO-8859-2");
  EXPECT_EQ(Detail()->model()->index(row, lcEncoding).data().toString(), "ISO-8859-2");
  EXPECT_EQ(Detail()->model()->headerData(lcEncoding, Qt::Horizontal).toString(), Str::ColumnEncoding());
  // The other rows keep the detection.
  for (int i = 0; i < list.Count(); ++i)
    if (i != row) EXPECT_EQ(list.Item(i).Encoding, "") << i;
  Find<QAction>(*menu, "ActEncodingAuto")->trigger();
  EXPECT_EQ(list.Item(row).Encoding, "");
}

TEST_F(FrmMainTest, AboutDialogShowsTheBuildWhenTheVersionIsKnown) {
  TForm_About about(nullptr, TFileVersion{1, 3, 0, 1});
  EXPECT_EQ(about.windowTitle(), "バージョン情報");
  EXPECT_EQ(Find<QLabel>(about, "LblVersion")->text(), "Version  1.3");
  EXPECT_EQ(Find<QLabel>(about, "LblBuild")->text(), "(Build 1.3.0.1)");
  EXPECT_FALSE(Find<QLabel>(about, "LblBuild")->isHidden());
  // Only what is true: the licence and where the manual is, and no support page
  // unless the build names one.
  about.show();
  EXPECT_TRUE(Find<QLabel>(about, "LblLicense")->isVisible());
  EXPECT_TRUE(Find<QLabel>(about, "LblManual")->isVisible());
  EXPECT_TRUE(Find<QLabel>(about, "LblCopyright")->isVisible());
  EXPECT_FALSE(SupportAddress().contains("example"));
  EXPECT_EQ(Find<QLabel>(about, "LblSupport")->isVisible(), !SupportAddress().isEmpty());
  EXPECT_EQ(Find<QLineEdit>(about, "TextURL")->isVisible(), !SupportAddress().isEmpty());
  for (const QLabel* label : about.findChildren<QLabel*>())
    EXPECT_FALSE(label->text().contains("example")) << label->objectName().toStdString();
  about.hide();
  TForm_About unsupported(nullptr, TFileVersion{1, 3, 0, 1}, "");
  unsupported.show();
  EXPECT_FALSE(Find<QLabel>(unsupported, "LblSupport")->isVisible());
  EXPECT_FALSE(Find<QLineEdit>(unsupported, "TextURL")->isVisible());
  unsupported.hide();
  TForm_About supported(nullptr, TFileVersion{1, 3, 0, 1}, "https://support.invalid/tessaline/");
  supported.show();
  EXPECT_TRUE(Find<QLabel>(supported, "LblSupport")->isVisible());
  EXPECT_TRUE(Find<QLineEdit>(supported, "TextURL")->isVisible());
  EXPECT_TRUE(Find<QLineEdit>(supported, "TextURL")->isReadOnly());
  EXPECT_EQ(Find<QLineEdit>(supported, "TextURL")->text(), "https://support.invalid/tessaline/");
  supported.hide();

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
  EXPECT_EQ(help.windowTitle(), Str::HelpTitle());
  help.ShowContext(23);
  EXPECT_TRUE(help.Browser()->toPlainText().contains(Str::HelpTopicSort()));
}

// The contents page links every topic, and the window closes with Esc or Ctrl+W.
TEST_F(FrmMainTest, TheHelpContentsLinkEveryTopicAndTheWindowClosesByKey) {
  QFile index(":/help/index.html");
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(index.readAll());
  for (const char* page : {"mainwindow.html", "filelist.html", "sort.html", "printing.html", "preview.html",
                           "printsettings.html", "config.html", "commandline.html", "about.html"})
    EXPECT_TRUE(text.contains(QStringLiteral("href=\"%1\"").arg(QLatin1String(page)))) << page;
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    TForm_Help help;
    help.show();
    help.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    QTest::keySequence(&help, key);
    EXPECT_FALSE(help.isVisible()) << key.toString().toStdString();
  }
}

// The help window opens the first time over the window that asked, wholly on the
// screen; where it was moved to afterwards, it opens again.
TEST_F(FrmMainTest, TheHelpWindowOpensOverTheWindowThatAsked) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const auto open = [](QWidget& owner) {
    ShowHelp(&owner, 0);
    return owner.findChild<TForm_Help*>();
  };
  const auto closeHelp = [](TForm_Help* help) {
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  {
    QWidget owner;
    owner.setGeometry(QRect(QPoint(0, 0), area.size() / 2)
                          .translated(area.center() - QPoint(area.width() / 4, area.height() / 4)));
    owner.show();
    TForm_Help* help = open(owner);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(area.contains(help->frameGeometry()));
    EXPECT_LE((help->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    help->move(area.topLeft() + QPoint(5, 7));
    EXPECT_EQ(open(owner), help);
    EXPECT_EQ(help->pos(), area.topLeft() + QPoint(5, 7));
    closeHelp(help);
  }
  {
    // An owner in the screen's far corner: the help moves in as far as it must.
    QWidget owner;
    owner.setGeometry(area.right() - 199, area.bottom() - 149, 200, 150);
    owner.show();
    TForm_Help* help = open(owner);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(area.contains(help->frameGeometry()))
        << help->frameGeometry().x() << "," << help->frameGeometry().y();
    closeHelp(help);
  }
}

// A directory whose name is not UTF-8 is in the tree; choosing it lists its files,
// shown readably, and it is stored as the last directory.
TEST_F(FrmMainTest, TheTreeShowsAndListsDirectoriesOfAnyBytes) {
  FTree.RawFile("bad\xFF\xFE/in\xE9.txt", "x\n");
  FTree.RawFile("bad\xFF\xFE/ok.txt", "y\n");
  TForm_Main& f = Start({FTree.Path()});
  auto* tree = Get<QTreeView>("LstDir");
  const QModelIndex current = tree->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(current.data().toString(), ExtractFileName(FTree.Path()));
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
  EXPECT_EQ(f.Directory(), FTree.RawAbs("bad\xFF\xFE"));
  EXPECT_EQ(Names(), QStringList({DecodeFileName("in\xE9.txt"), "ok.txt"}));
  EXPECT_EQ(Detail()->model()->index(0, 0).data().toString(), "in\\xe9.txt");
  // A folder without subfolders has no expand mark.
  EXPECT_FALSE(tree->model()->hasChildren(bad));

  FForm->close();
  FForm.reset();
  TForm_Main& again = Start({});
  EXPECT_EQ(again.Directory(), FTree.RawAbs("bad\xFF\xFE"));
  EXPECT_EQ(Get<QTreeView>("LstDir")->currentIndex().data().toString(), "bad\\xff\\xfe");
}

namespace {

// Whether the item of row shows its whole name: on one line beside its icon in the
// list styles, wrapped below it in the icon style.
::testing::AssertionResult ShowsWholeName(const QListView* view, int row) {
  const QModelIndex index = view->model()->index(row, 0);
  const QString name = index.data().toString();
  const QRect rect = view->visualRect(index);
  const QFontMetrics fm(view->font());
  if (view->viewMode() == QListView::ListMode) {
    const int needed = fm.horizontalAdvance(name) + view->iconSize().width();
    if (rect.width() >= needed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name.toStdString() << ": " << rect.width() << " < " << needed;
  }
  // Laid out at the item's width less the margins, the lines must fit under the icon.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  QTextLayout layout(name, view->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0, width = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(rect.width() - 2 * margin);
    height += line.height();
    width = std::max(width, line.naturalTextWidth());
  }
  layout.endLayout();
  // The icon is drawn at the size the theme has, at most the view's.
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  const int needed = qCeil(height) + icon.actualSize(view->iconSize()).height();
  if (rect.height() >= needed && width <= rect.width() - 2 * margin) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name.toStdString() << ": " << rect.width() << "x" << rect.height()
                                       << " for lines " << width << "x" << height;
}

} // namespace

// Every item of the list and icon styles is as large as its own name needs, in any
// order and after any style before.
TEST_F(FrmMainTest, IconStylesShowWholeNames) {
  FTree.File("readme_with_a_rather_long_name.txt", 10);
  FTree.File("日本語の長い名前のファイルです.txt", 10);
  FTree.File("sub/empty_but_long_named_file.txt", 0);
  const struct {
    QStringList args;
    bool descend;
  } listings[] = {{{FTree.Path()}, true}, {{FTree.Path(), "-R"}, false}};
  for (const auto& l : listings) {
    Start(l.args);
    FForm->FileList().SetSortDescend(l.descend);
    auto* icons = Get<QListView>("LstFilesIcons");
    for (int style : {vsList, vsSmallIcon, vsIcon, vsReport, vsList, vsIcon, vsSmallIcon}) {
      FForm->SetViewStyle(style);
      if (style == vsReport) continue;
      for (int r = 0; r < icons->model()->rowCount(); ++r)
        EXPECT_TRUE(ShowsWholeName(icons, r)) << "style " << style << ", row " << r;
    }
    FForm.reset();
  }
}

// Each style sets its own flow and wrapping, whichever style was shown before.
TEST_F(FrmMainTest, EachStyleSetsItsOwnFlow) {
  const struct {
    int before, style;
    QListView::ViewMode mode;
    QListView::Flow flow;
  } cases[] = {
      {vsReport, vsIcon, QListView::IconMode, QListView::LeftToRight},
      {vsList, vsIcon, QListView::IconMode, QListView::LeftToRight},
      {vsSmallIcon, vsIcon, QListView::IconMode, QListView::LeftToRight},
      {vsIcon, vsList, QListView::ListMode, QListView::TopToBottom},
      {vsSmallIcon, vsList, QListView::ListMode, QListView::TopToBottom},
      {vsList, vsSmallIcon, QListView::ListMode, QListView::LeftToRight},
      {vsIcon, vsSmallIcon, QListView::ListMode, QListView::LeftToRight},
  };
  Start({FTree.Path()});
  auto* icons = Get<QListView>("LstFilesIcons");
  for (const auto& c : cases) {
    FForm->SetViewStyle(c.before);
    FForm->SetViewStyle(c.style);
    EXPECT_EQ(icons->viewMode(), c.mode) << c.before << " -> " << c.style;
    EXPECT_EQ(icons->flow(), c.flow) << c.before << " -> " << c.style;
    EXPECT_TRUE(icons->isWrapping()) << c.before << " -> " << c.style;
  }
}

// A listed directory that is deleted: nothing else is listed or stored, whether
// the tree is left alone for a while or read again.
TEST_F(FrmMainTest, ADeletedListedDirectoryListsNothingElse) {
  FTree.File("dd/a_shown/one.txt");
  FTree.File("dd/b_other/two.txt");
  FTree.File("dd/b_other/three.txt");
  const QString shown = FTree.Abs("dd/a_shown");
  Start({shown});
  ASSERT_EQ(Names(), QStringList({"one.txt"}));
  ASSERT_TRUE(QDir(shown).removeRecursively());
  QTest::qWait(1500); // a watcher would have moved the tree by now
  EXPECT_EQ(FForm->Directory(), shown);
  EXPECT_EQ(Names(), QStringList({"one.txt"})); // as listed until read again

  Get("ActRefresh")->trigger();
  EXPECT_TRUE(Names().isEmpty());
  EXPECT_EQ(Panel(1), Format(Str::FileCount(), {0}));
  const QString current = FForm->Directory();
  EXPECT_TRUE(current == shown || current == FTree.Abs("dd")) << current.toStdString();
  const QModelIndex item = Get<QTreeView>("LstDir")->currentIndex();
  if (item.isValid()) EXPECT_NE(item.data().toString(), "b_other");
  FForm->close();
  const QSettings ini(FIni.filePath("Tessaline.ini"), QSettings::IniFormat);
  EXPECT_NE(ini.value("FileList/LastDirectory").toString(), FTree.Abs("dd/b_other"));
}

// The volume's root is the tree's root item and can be listed; picking the drive
// that is already current keeps the listed directory.
TEST_F(FrmMainTest, TheVolumeRootAndTheCurrentDrive) {
  TForm_Main& f = Start({FTree.Abs("sub")});
  auto* tree = Get<QTreeView>("LstDir");
  QModelIndex top = tree->currentIndex();
  ASSERT_TRUE(top.isValid());
  while (top.parent().isValid())
    top = top.parent();
  auto* drive = Get<QComboBox>("LstDrive");
  ASSERT_GE(drive->currentIndex(), 0);
  EXPECT_EQ(top.data(TDirTreeModel::PathRole).toString(), drive->currentData().toString());
  EXPECT_EQ(tree->model()->rowCount(), 1); // one root item, not the root's children

  // Re-picking the current drive, as the user does in the box.
  emit drive->activated(drive->currentIndex());
  EXPECT_EQ(f.Directory(), FTree.Abs("sub"));
  EXPECT_EQ(Names(), QStringList({"d.txt"}));
  EXPECT_EQ(tree->currentIndex().data().toString(), "sub");

  f.SetDirectory("/");
  EXPECT_EQ(f.Directory(), "/");
  EXPECT_EQ(tree->currentIndex().data(TDirTreeModel::PathRole).toString(), "/");
  EXPECT_FALSE(tree->currentIndex().parent().isValid());
}

// At the window's default size the status panels show their longest texts whole,
// and the details view shows every column without scrolling sideways, the
// location taking the rest.
TEST_F(FrmMainTest, DefaultSizeShowsPanelsAndColumnsWhole) {
  FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
  FForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  QCoreApplication::processEvents();
  // The first window never reaches beyond the screen, though the test screen is
  // narrower than the columns need; at the width they need they all show whole.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(FForm->width(), area.width());
  EXPECT_LE(FForm->height(), area.height());
  EXPECT_GT(FForm->ColumnsFitWidth(), area.width());
  FForm->resize(FForm->ColumnsFitWidth(), FForm->height());
  QCoreApplication::processEvents();
  for (const auto& [panel, text] : {std::pair{1, Format(Str::FileCountOf(), {5825, 112})},
                                    std::pair{1, Format(Str::FileCountOf(), {99999, 99999})},
                                    std::pair{2, Format(Str::CheckedCount(), {99999})}}) {
    QLabel* label = FForm->StatusPanel(panel);
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text))
        << text.toStdString();
  }
  // A count longer than measured for widens its panel.
  FForm->StatusPanel(1)->setText(QString());
  FForm->FileList().RefreshFileList(FTree.Path(), true);
  EXPECT_EQ(FForm->StatusPanel(1)->text(), Panel(1));

  // The tree keeps its starting width beside the wider list.
  EXPECT_GE(Get<QWidget>("PanelLeft")->width(), 200);

  QTreeView* detail = Detail();
  QHeaderView* header = detail->header();
  const int designed[] = {150, 80, 120, 120};
  for (int c = 0; c < 4; ++c) {
    EXPECT_GE(header->sectionSize(c), designed[c]) << c;
    const QString caption = Str::ColumnType() + "↓";
    if (c == lcType) EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption));
  }
  EXPECT_EQ(detail->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(header->sectionViewportPosition(lcLocation) + header->sectionSize(lcLocation),
            detail->viewport()->width());
  EXPECT_GE(header->sectionSize(lcLocation), header->fontMetrics().horizontalAdvance(Str::ColumnLocation()));
}

// The window's place, size, maximised state and column widths come back from its own
// section; a place off every screen is not used.
TEST_F(FrmMainTest, TheWindowRemembersItsPlaceAndColumns) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  Start({FTree.Path()});
  FForm->resize(700, 420);
  FForm->move(screen.left() + 30, screen.top() + 40);
  Detail()->header()->resizeSection(lcName, 230);
  Detail()->header()->resizeSection(lcDate, 171);
  FForm->close();
  FForm.reset();
  {
    const QSettings ini(FIni.filePath("Tessaline.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("MainWindow/Width").toInt(), 700);
    EXPECT_EQ(ini.value("MainWindow/Height").toInt(), 420);
    EXPECT_EQ(ini.value("MainWindow/ColumnWidth.Name").toInt(), 230);
    EXPECT_EQ(ini.value("MainWindow/Maximized").toString(), "0");
  }
  FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
  EXPECT_EQ(FForm->size(), QSize(700, 420));
  EXPECT_EQ(FForm->pos(), QPoint(screen.left() + 30, screen.top() + 40));
  EXPECT_EQ(Detail()->header()->sectionSize(lcName), 230);
  EXPECT_EQ(Detail()->header()->sectionSize(lcDate), 171);
  FForm.reset();

  const struct {
    int left, top;
    bool maximized;
    bool restored; // the place is used
  } cases[] = {
      {screen.left() + 10, screen.top() + 20, false, true},
      {screen.right() + 2000, screen.top() + 20, false, false},  // right of every screen
      {screen.left() + 10, screen.bottom() + 500, false, false}, // below
      {screen.left() - 5000, screen.top() - 5000, false, false},
      {screen.left() + 10, screen.top() + 20, true, true},
  };
  for (const auto& c : cases) {
    WriteIni(QStringLiteral("[MainWindow]\nLeft=%1\nTop=%2\nWidth=640\nHeight=400\nMaximized=%3\n")
                 .arg(c.left)
                 .arg(c.top)
                 .arg(c.maximized ? 1 : 0));
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
    EXPECT_EQ(FForm->pos() == QPoint(c.left, c.top), c.restored) << c.left << "," << c.top;
    EXPECT_EQ(FForm->isMaximized(), c.maximized);
    if (!c.restored) EXPECT_TRUE(screen.contains(FForm->pos())) << c.left << "," << c.top;
    FForm.reset();
  }
}

// A stored size larger than the screen shrinks to the screen's available area (a
// window of 100000 pixels ate memory without end), and a frame whose edges lie past
// the int coordinates keeps its size without its place.
TEST_F(FrmMainTest, StoredSizesBeyondTheScreenOrTheCoordinates) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* keys;
    QSize size;
    bool placed; // Left and Top are used
  } cases[] = {
      {"Left=0\nTop=0\nWidth=100000\nHeight=100000", area.size(), true},
      {"Left=0\nTop=0\nWidth=2147483647\nHeight=300", QSize(area.width(), 300), false},
      {"Left=2147483647\nTop=0\nWidth=800\nHeight=400", QSize(800, 400), false},
      {"Left=0\nTop=2147483000\nWidth=800\nHeight=2147483647", QSize(800, area.height()), false},
      {"Left=-2147483648\nTop=-2147483648\nWidth=640\nHeight=400", QSize(640, 400), false},
      {"Left=-2147483648\nTop=0\nWidth=2147483647\nHeight=400", QSize(area.width(), 400), false},
  };
  for (const auto& c : cases) {
    WriteIni(QStringLiteral("[MainWindow]\n%1\n").arg(QLatin1String(c.keys)));
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
    EXPECT_EQ(FForm->size(), c.size) << c.keys;
    if (c.placed)
      EXPECT_EQ(FForm->pos(), QPoint(0, 0)) << c.keys;
    else
      EXPECT_TRUE(area.contains(FForm->pos()))
          << c.keys << " " << FForm->pos().x() << "," << FForm->pos().y();
    // What a normal exit saves again is the limited size.
    FForm->close();
    FForm.reset();
    const QSettings ini(FIni.filePath("Tessaline.ini"), QSettings::IniFormat);
    EXPECT_LE(ini.value("MainWindow/Width").toInt(), area.width()) << c.keys;
    EXPECT_LE(ini.value("MainWindow/Height").toInt(), area.height()) << c.keys;
  }
}

// A place kept from a larger screen, or from a smaller scale, moves as far as the
// whole window needs to show on this screen; a window that fits stays where it was.
TEST_F(FrmMainTest, AStoredPlaceKeepsTheWholeWindowOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    QRect stored, shown;
  } cases[] = {
      {QRect(area.left() + 10, area.top() + 20, 400, 300),
       QRect(area.left() + 10, area.top() + 20, 400, 300)},
      {QRect(area.center(), area.size()), area},
      {QRect(area.right() - 100, area.top() + 20, 400, 300),
       QRect(area.right() - 399, area.top() + 20, 400, 300)},
      {QRect(area.left() + 10, area.bottom() - 10, 400, 300),
       QRect(area.left() + 10, area.bottom() - 299, 400, 300)},
  };
  for (const auto& c : cases) {
    WriteIni(QStringLiteral("[MainWindow]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                 .arg(c.stored.left())
                 .arg(c.stored.top())
                 .arg(c.stored.width())
                 .arg(c.stored.height()));
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
    EXPECT_EQ(FForm->geometry(), c.shown) << c.stored.x() << "," << c.stored.y();
    FForm.reset();
  }
}

// The network button shows whole at the first size, at 1200 pixels and with the
// tree pane at its narrowest, however long the mount points' names are.
TEST_F(FrmMainTest, TheNetworkButtonShowsWhole) {
  FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
  auto* drive = Get<QComboBox>("LstDrive");
  drive->addItem(QStringLiteral("/media/user/") + QString(60, u'x'));
  FForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  QSplitter* splitter = Get<QSplitter>("Splitter");
  const auto whole = [&](const char* when) {
    QCoreApplication::processEvents();
    const auto* button = Get<QToolButton>("CmdNetworkConnect");
    const QWidget* pane = Get<QWidget>("PanelLeft");
    EXPECT_GE(button->width(), button->sizeHint().width()) << when;
    const QRect inPane(button->mapTo(pane, QPoint(0, 0)), button->size());
    EXPECT_TRUE(pane->rect().contains(inPane)) << when;
    EXPECT_TRUE(drive->isVisible()) << when;
  };
  whole("first size");
  FForm->resize(1200, FForm->height());
  whole("1200 pixels");
  splitter->setSizes({1, 2000});
  whole("narrowest tree");
}

// The splitter between the tree and the list comes back where the user left it,
// within both panes' least widths.
TEST_F(FrmMainTest, TheSplitterRemembersItsPlace) {
  Start({FTree.Path()});
  QSplitter* splitter = Get<QSplitter>("Splitter");
  const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
  splitter->setSizes({310, total - 310});
  const int least = Get<QWidget>("PanelLeft")->minimumWidth();
  FForm->close();
  FForm.reset();
  EXPECT_EQ(
      QSettings(FIni.filePath("Tessaline.ini"), QSettings::IniFormat).value("MainWindow/TreeWidth").toInt(),
      310);
  for (const auto& [stored, shown] : {std::pair{310, 310}, std::pair{5, least}, std::pair{100000, -1}}) {
    WriteIni(QStringLiteral("[MainWindow]\nWidth=800\nHeight=500\nTreeWidth=%1\n").arg(stored));
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    QCoreApplication::processEvents();
    const QWidget* left = Get<QWidget>("PanelLeft");
    const QWidget* right = Get<QWidget>("PanelRight");
    if (shown > 0) EXPECT_EQ(left->width(), shown) << stored;
    EXPECT_GE(left->width(), 100) << stored;
    EXPECT_GE(right->width(), 100) << stored;
    FForm.reset();
  }
}

// Files show their type's icon from the icon theme, not one page for every file.
TEST_F(FrmMainTest, FileIconsByType) {
  ChooseIconTheme();
  ASSERT_FALSE(QIcon::themeName().isEmpty());
  ASSERT_NE(QIcon::themeName(), "hicolor") << "no full icon theme installed";
  Start({FTree.Path()});
  const QAbstractItemModel* model = Detail()->model();
  const auto icon = [&](const QString& name) {
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->index(r, 0).data().toString() == name)
        return model->index(r, 0).data(Qt::DecorationRole).value<QIcon>();
    return QIcon();
  };
  const QIcon text = icon("a.txt");
  const QIcon source = icon("c.c");
  ASSERT_FALSE(text.isNull());
  ASSERT_FALSE(source.isNull());
  const QIcon fallback(QStringLiteral(":/icons/file.png"));
  const QImage page = fallback.pixmap(16, 16).toImage();
  EXPECT_NE(text.pixmap(16, 16).toImage(), page);
  EXPECT_NE(source.pixmap(16, 16).toImage(), page);
  EXPECT_FALSE(text.name().isEmpty()); // from the theme
}

// The commands' icons are sharp at scale 2: a 16 pixel icon is drawn from 32
// pixels of the theme's picture, never a smaller picture blown up, in the main
// window and in the preview alike.
TEST_F(FrmMainTest, CommandIconsAreSharpAtEveryScale) {
  ChooseIconTheme();
  ASSERT_NE(QIcon::themeName(), "hicolor") << "no full icon theme installed";
  Start({FTree.Path()});
  TForm_Preview preview;
  const std::pair<const char*, QIcon> icons[] = {
      {"ActPrintExecute", Get<QAction>("ActPrintExecute")->icon()},
      {"ActPrintPreview", Get<QAction>("ActPrintPreview")->icon()},
      {"ActPrintSetup", Get<QAction>("ActPrintSetup")->icon()},
      {"CmdPrint", preview.Action("CmdPrint")->icon()},
      {"CmdClose", preview.Action("CmdClose")->icon()},
  };
  for (const auto& [name, icon] : icons) {
    if (icon.isNull()) continue; // the theme has none
    for (const qreal scale : {1.0, 1.5, 2.0}) {
      const QPixmap drawn = icon.pixmap(QSize(16, 16), scale);
      const int device = qRound(16 * scale);
      EXPECT_EQ(drawn.size(), QSize(device, device)) << name << " at " << scale;
    }
  }
}

// The interface is drawn in a proportional face with Japanese letters.
TEST_F(FrmMainTest, InterfaceFontIsProportionalJapanese) {
  const QFont before = QApplication::font();
  ChooseInterfaceFont();
  const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
  Start({FTree.Path()});
  for (QWidget* w : {static_cast<QWidget*>(FForm.get()), static_cast<QWidget*>(Detail()),
                     static_cast<QWidget*>(FForm->StatusPanel(1))}) {
    const QFontInfo info(w->font());
    EXPECT_FALSE(info.fixedPitch()) << info.family().toStdString();
    EXPECT_TRUE(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Japanese))
        << info.family().toStdString();
  }
  // Proportional indeed: "i" is narrower than "W" also in the Japanese face.
  const QFontMetrics fm(FForm->font());
  EXPECT_LT(fm.horizontalAdvance("iiii"), fm.horizontalAdvance("WWWW"));
}

// While rows are dragged, a bar shows where they would land: before the row under
// the pointer, after the last row below them, none where the drop moves nothing.
TEST_F(FrmMainTest, DraggingShowsWhereRowsLand) {
  Start({FTree.Path(), "*.txt"});
  ASSERT_EQ(Names().size(), 3);
  auto* detail = static_cast<TFileDetailView*>(Detail());
  QTest::mouseClick(detail->viewport(), Qt::LeftButton, {},
                    detail->visualRect(detail->model()->index(1, 2)).center());
  const QRect row0 = detail->visualRect(detail->model()->index(0, 0));
  const QRect row2 = detail->visualRect(detail->model()->index(2, 0));
  const struct {
    QPoint at;
    int y; // the bar's middle; -1: no bar
  } cases[] = {
      {row0.center(), row0.top()},
      {row2.center(), -1}, // the rows would stay where they are
      {QPoint(row2.center().x(), row2.bottom() + 40), row2.bottom() + 1},
  };
  for (const auto& c : cases) {
    detail->ShowDropMark(c.at);
    if (c.y < 0) {
      EXPECT_TRUE(detail->DropMark().isEmpty());
      continue;
    }
    EXPECT_EQ(detail->DropMark().center().y(), c.y);
    EXPECT_EQ(detail->DropMark().width(), detail->viewport()->width());
    // It is drawn.
    const QImage shot = detail->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(detail->viewport()->width() / 2, c.y),
              detail->palette().color(QPalette::Highlight));
  }
  detail->HideDropMark();
  EXPECT_TRUE(detail->DropMark().isEmpty());

  // In the small-icon style the items run across: the bar stands upright before the item.
  FForm->SetViewStyle(vsSmallIcon);
  auto* icons = static_cast<TFileIconView*>(Get<QListView>("LstFilesIcons"));
  const QRect item0 = icons->visualRect(icons->model()->index(0, 0));
  icons->ShowDropMark(item0.center());
  EXPECT_EQ(icons->DropMark().center().x(), item0.left());
  EXPECT_EQ(icons->DropMark().height(), item0.height());
}

// The preview commands: the ticked or the selected files, the preview page limit,
// no printer, and the preview window going with the main window.
TEST_F(FrmMainTest, PreviewCommandsShowTheTickedOrSelectedFiles) {
  TScopedPrinter printer(std::make_unique<TFakePrinter>(600));
  FTree.Bytes("pages.txt", "1\f2\f3\f4\f5\f6\n");
  TForm_Main& form = Start({FTree.Path(), "*.txt"});
  ASSERT_EQ(Names().size(), 4);
  form.PrintConfig().MaxPreviewPages = 3;
  ASSERT_TRUE(Get("ActPrintPreview")->isEnabled());
  EXPECT_FALSE(Get("ActPrintPreviewSel")->isEnabled());
  Get("ActPrintPreview")->trigger();
  TForm_Preview* preview = Form_Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  // The limit, not the 9 pages of the files; the file after the limit is left out.
  EXPECT_EQ(preview->PageCount(), 3);
  EXPECT_EQ(preview->Document()->FileCount(), 3);

  form.FileList().SetSelected(Names().indexOf("a.txt"), true);
  form.UpdateActions();
  ASSERT_TRUE(Get("ActPrintPreviewSel")->isEnabled());
  Get("ActPrintPreviewSel")->trigger();
  EXPECT_EQ(Form_Preview(), preview);
  ASSERT_EQ(preview->Document()->FileCount(), 1);
  EXPECT_EQ(QFileInfo(preview->Document()->GetFileName(0)).fileName(), "a.txt");

  FForm.reset();
  EXPECT_EQ(Form_Preview(), nullptr);
}

// A line the highlighting cannot match prints plain, and the status bar names its file.
TEST_F(FrmMainTest, TheStatusBarNamesAFileWhoseLineCouldNotBeHighlighted) {
  TScopedPrinter printer(std::make_unique<TFakePrinter>(600));
  WriteIni("[Format]\nHighlight=2\n");
  FTree.Bytes("key.c",
              "/* a key */\nstatic const char *modulus = \"" + std::string(512, 'f') + "\";\nint x;\n");
  Start({FTree.Path(), "key.c"});
  ASSERT_EQ(Names().size(), 1);
  Get("ActPrintPreview")->trigger();
  TForm_Preview* preview = Form_Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->PageCount(), 1);
  EXPECT_TRUE(Panel(0).contains(Format(Str::StatusHighlightGaveUp(), {preview->Document()->GetFileName(0)})))
      << Panel(0).toStdString();
}

// The preview shows its first page before the later files are read; the status bar
// names the marks of a later file once they are.
TEST_F(FrmMainTest, TheStatusBarNamesMarksOfAFileAfterTheFirstPages) {
  TScopedPrinter printer(std::make_unique<TFakePrinter>(600));
  for (int i = 0; i < 30; ++i)
    FTree.Bytes(QStringLiteral("many/a%1.txt").arg(i, 2, 10, QLatin1Char('0')), "one line\n");
  FTree.Bytes("many/z.txt", std::string("a zero \0 byte\n", 14));
  Start({FTree.Abs("many"), "*.txt"});
  ASSERT_EQ(Names().size(), 31);
  Get("ActPrintPreview")->trigger();
  TForm_Preview* preview = Form_Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->PageCount(), 31);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Panel(0).contains(Format(Str::StatusReplacedChars(), {1, "z.txt"}))) << Panel(0).toStdString();
}

TEST_F(FrmMainTest, PreviewWithoutAPrinterOnlySaysSo) {
  TScopedPrinter none(nullptr);
  TForm_Main& form = Start({FTree.Path()});
  EXPECT_FALSE(form.HasPrinter());
  QString shown;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  Get("ActPrintPreview")->trigger();
  EXPECT_EQ(shown, "プリンタがインストールされていません");
  EXPECT_EQ(Form_Preview(), nullptr);
}

// Drops from the desktop: one folder is listed; folders dropped with files are
// passed over; names keep their bytes.
TEST_F(FrmMainTest, DroppedFoldersAreListedAndFilesAdded) {
  FTree.File("other/x.txt", 10);
  TForm_Main& form = Start({FTree.Path(), "*.txt"});
  const int rows = Names().size();
  form.DropFiles({FTree.Abs("other"), FTree.Abs("other/x.txt")});
  EXPECT_EQ(Names().size(), rows + 1);
  EXPECT_EQ(Names().last(), "x.txt");
  EXPECT_TRUE(Get("ActSortByLocation")->isEnabled());
  EXPECT_FALSE(Get("ActSortByName")->isChecked());

  form.DropFiles({FTree.Abs("sub")});
  EXPECT_EQ(QDir(form.Directory()), QDir(FTree.Abs("sub")));
  EXPECT_EQ(Names(), QStringList({"d.txt"}));

  // A drag from the file manager is taken over the file list too.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(FTree.Abs("a.txt"))});
  QWidget* viewport = Detail()->viewport();
  QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());

  QMimeData raw;
  raw.setUrls({QUrl::fromEncoded("file:///tmp/%FFname%20x.txt")});
  EXPECT_EQ(TForm_Main::DroppedPaths(&raw), QStringList({DecodeFileName("/tmp/\xFFname x.txt")}));
  QMimeData remote;
  remote.setUrls({QUrl("https://example.com/a.txt")});
  EXPECT_TRUE(TForm_Main::DroppedPaths(&remote).isEmpty());
}

// A dropped URL that names no local file (a NUL in its path, another host) is
// refused with the drop's error: the files before it are added, those after it not.
TEST_F(FrmMainTest, DroppedUrlsOfNoLocalFileAreRefused) {
  FTree.File("other/x.txt", 10);
  FTree.File("other/y.txt", 10);
  TForm_Main& form = Start({FTree.Path(), "*.txt"});
  const QByteArray x = QUrl::fromLocalFile(FTree.Abs("other/x.txt")).toEncoded();
  for (const QByteArray& bad : {x + "%00.jpg", QByteArray("file://evil.example") + x.mid(7)}) {
    SCOPED_TRACE(bad.toStdString());
    form.DropFiles({FTree.Abs("sub")});
    const int rows = Names().size();
    QMimeData data;
    data.setUrls(
        {QUrl::fromEncoded(x), QUrl::fromEncoded(bad), QUrl::fromLocalFile(FTree.Abs("other/y.txt"))});
    EXPECT_EQ(TForm_Main::DroppedPaths(&data).at(1), QString());
    // The drop goes where the drag was taken.
    QDragEnterEvent enter(form.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(form.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    try {
      QApplication::sendEvent(&form, &drop);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), ShownUrl(QUrl::fromEncoded(bad)) + ": ファイルが存在しません");
    }
    EXPECT_EQ(Names().size(), rows + 1);
    EXPECT_EQ(Names().last(), "x.txt");
  }
}

TEST_F(FrmMainTest, FilePropertiesShowTheSelectedFile) {
  TForm_Main& form = Start({FTree.Path(), "*.txt"});
  ASSERT_TRUE(
      QFile::setPermissions(FTree.Abs("b.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  EXPECT_FALSE(Get("ActFileProperty")->isEnabled());
  form.FileList().SetSelected(Names().indexOf("b.txt"), true);
  form.UpdateActions();
  EXPECT_TRUE(Get("ActFileProperty")->isEnabled());
  TForm_FileProperty dialog(FTree.Abs("b.txt"));
  EXPECT_EQ(dialog.Value("名前:"), "b.txt");
  EXPECT_EQ(dialog.Value("サイズ:"), FormatFileSize(3000) + " (3,000 バイト)");
  EXPECT_EQ(dialog.Value("アクセス権:"), "-rw-r----- (640)");
  EXPECT_THROW(TForm_FileProperty(FTree.Abs("gone.txt")), Exception);
}

// A name of 255 bytes (and a deep folder) wrap: the dialog and its Close button stay
// within the screen, and the values read whole.
TEST_F(FrmMainTest, FilePropertiesOfALongNameFitTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QString name = QString(251, u'n') + ".txt";
  const QString dir = QString(200, u'd') + "/" + QString(200, u'e');
  FTree.File(dir + "/" + name, 10);
  TForm_FileProperty dialog(FTree.Abs(dir + "/" + name));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_LE(dialog.frameGeometry().width(), area.width());
  EXPECT_LE(dialog.frameGeometry().height(), area.height());
  EXPECT_EQ(dialog.Value("名前:"), name);
  EXPECT_EQ(dialog.Value("場所:"), FTree.Abs(dir));
  const QPushButton* close = dialog.findChild<QPushButton*>();
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(dialog.rect().contains(QRect(close->mapTo(&dialog, QPoint(0, 0)), close->size())));
}

// Alt+Enter, with the main Enter key or the keypad's, shows the selected file's
// properties from the list.
TEST_F(FrmMainTest, AltEnterShowsThePropertiesOfTheSelectedFile) {
  TForm_Main& form = Start({FTree.Path(), "*.txt"});
  form.FileList().SetSelected(Names().indexOf("b.txt"), true);
  form.UpdateActions();
  for (const Qt::Key key : {Qt::Key_Enter, Qt::Key_Return}) {
    SCOPED_TRACE(static_cast<int>(key));
    FForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
    Detail()->setFocus();
    QString shown;
    QTimer::singleShot(0, FForm.get(), [&] {
      if (auto* dialog = qobject_cast<TForm_FileProperty*>(QApplication::activeModalWidget())) {
        shown = dialog->Value(Str::PropertyName());
        dialog->accept();
      }
    });
    QTest::keyClick(Detail(), key,
                    key == Qt::Key_Enter ? Qt::AltModifier | Qt::KeypadModifier : Qt::AltModifier);
    EXPECT_EQ(shown, "b.txt");
  }
}

// The print buttons of the toolbar show their commands' hints in panel 0, as the
// menu items do, and take them away when the pointer leaves.
TEST_F(FrmMainTest, ToolbarButtonsShowTheirHintsInPanelZero) {
  Start({FTree.Path()});
  const std::pair<const char*, const char*> buttons[] = {{"CmdPrintExecute", "ActPrintExecute"},
                                                         {"CmdPrintPreview", "ActPrintPreview"},
                                                         {"CmdPrintSetup", "ActPrintSetup"},
                                                         {"CmdNetworkConnect", "ActNetworkConnect"}};
  for (const auto& [name, action] : buttons) {
    SCOPED_TRACE(name);
    auto* button = Get<QToolButton>(name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->toolTip().isEmpty() || QLatin1String(name) == QLatin1String("CmdNetworkConnect"));
    QTest::mouseMove(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Panel(0).isEmpty(); }, 2000));
    EXPECT_EQ(Panel(0), Get(action)->statusTip());
    EXPECT_FALSE(Panel(0).isEmpty());
    QTest::mouseMove(FForm->StatusPanel(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Panel(0).isEmpty(); }, 2000));
  }
}

namespace {

// Closes each error box that comes up, keeping its text and icon.
class TErrorBoxes : public QObject {
public:
  TErrorBoxes() {
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Texts << box->text();
        Icons << box->icon();
        box->accept();
      }
    });
    FTimer.start();
  }
  QStringList Texts;
  QList<QMessageBox::Icon> Icons;

private:
  QTimer FTimer;
};

} // namespace

TEST_F(FrmMainTest, NetworkDialogMountsThroughTheProgramAndShowsItsError) {
  for (const char* good :
       {"smb://server/share", "sftp://user@host/home", "sftp://host-1:22/", "dav://[::1]/x"})
    EXPECT_TRUE(TForm_NetworkConnect::IsNetworkAddress(good)) << good;
  for (const char* bad : {"", "smb://", "-v", "server/share", "file:///etc", "smb://a b/c"})
    EXPECT_EQ(TForm_NetworkConnect::AddressError(bad),
              Format(Str::NetworkNotAddress(), {QString(bad).trimmed()}))
        << bad;
  // A host beginning with "-" would reach ssh and the like as an option.
  for (const char* bad : {"sftp://-oProxyCommand=touch%20x/", "smb://user@-host/share", "sftp://%2Doption/",
                          "sftp://[-oProxyCommand=x]/"})
    EXPECT_EQ(TForm_NetworkConnect::AddressError(bad), Format(Str::NetworkBadHost(), {bad})) << bad;

  // A stand-in for the mount program that records its arguments.
  QTemporaryDir bin;
  const QString program = bin.filePath("mount");
  const QString args = bin.filePath("args");
  const auto script = [&](int code, const char* message) {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\necho '%2' >&2\nexit %3\n")
                .arg(args, message)
                .arg(code)
                .toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
  };
  TForm_NetworkConnect dialog;
  dialog.Program = program;
  dialog.show();
  TErrorBoxes boxes;

  // A refused address says why in an error box and never reaches the program; the
  // dialog stays open with the address for a correction.
  script(0, "");
  const QString hostile = "sftp://-oProxyCommand=touch%20x/";
  dialog.EditAddress()->setEditText(hostile);
  EXPECT_TRUE(dialog.CmdOK()->isEnabled());
  dialog.CmdOK()->click();
  EXPECT_EQ(boxes.Texts, QStringList({Format(Str::NetworkBadHost(), {hostile})}));
  EXPECT_EQ(boxes.Icons, QList<QMessageBox::Icon>({QMessageBox::Critical}));
  EXPECT_FALSE(QFile::exists(args));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.EditAddress()->currentText(), hostile);

  // The program's own message goes to an error box too.
  boxes.Texts.clear();
  dialog.EditAddress()->setEditText("smb://server/share");
  script(2, "gio: smb://server/share: 接続が拒否されました");
  dialog.Connect();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 5000));
  EXPECT_EQ(boxes.Texts, QStringList({"gio: smb://server/share: 接続が拒否されました"}));
  EXPECT_TRUE(dialog.isVisible());
  QFile recorded(args);
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
  EXPECT_EQ(recorded.readAll(), "mount\n--\nsmb://server/share\n");

  script(0, "");
  dialog.Connect();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A path typed or pasted into the filter box goes to that folder; the filter in
// force stays, unless the path ends in a mask. The title follows the folder.
TEST_F(FrmMainTest, APathInTheFilterBoxGoesToThatFolder) {
  const QByteArray home = qgetenv("HOME");
  const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
  qputenv("HOME", EncodeFileName(FTree.Abs("sub")));
  FTree.File("sub/deeper/e.txt", 10);
  const QString root = FTree.Path();
  const struct {
    QString Typed;
    QString Dir;
    QString Filter;
    QStringList Names;
  } cases[] = {
      {FTree.Abs("sub"), FTree.Abs("sub"), "*.txt", {"d.txt"}},
      {"  " + root + "  ", root, "*.txt", {"a.txt", "b.txt", "日本語.txt"}},
      {"~", FTree.Abs("sub"), "*.txt", {"d.txt"}},
      {"~/deeper", FTree.Abs("sub/deeper"), "*.txt", {"e.txt"}},
      {FTree.Abs("sub/") + "*.t?t", FTree.Abs("sub"), "*.t?t", {"d.txt"}},
      {FTree.Abs("c.c"), root, "*.txt", {"a.txt", "b.txt", "日本語.txt"}},
  };
  for (const auto& c : cases) {
    const std::string what = c.Typed.toStdString();
    TForm_Main& form = Start({root, "*.txt"});
    form.LstFilter()->setEditText(c.Typed);
    form.UpdateActions();
    ASSERT_TRUE(Get("ActApplyFilter")->isEnabled()) << what;
    QTest::keyClick(form.LstFilter()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form.Directory(), c.Dir) << what;
    EXPECT_EQ(form.LstFilter()->currentText(), c.Filter) << what;
    EXPECT_EQ(form.AppliedFilter(), c.Filter) << what;
    EXPECT_EQ(Names(), c.Names) << what;
    EXPECT_EQ(form.windowTitle(), Format(Str::MainTitle(), {QDir(c.Dir).dirName(), c.Dir})) << what;
    form.UpdateActions();
    EXPECT_FALSE(Get("ActApplyFilter")->isEnabled()) << what;
    FForm.reset();
  }
  // A path to nothing says so and goes nowhere; masks stay masks.
  TForm_Main& form = Start({root, "*.txt"});
  TErrorBoxes boxes;
  form.LstFilter()->setEditText(FTree.Abs("nothere"));
  form.UpdateActions();
  Get("ActApplyFilter")->trigger();
  EXPECT_EQ(boxes.Texts, QStringList({Format(Str::LocationNotFound(), {FTree.Abs("nothere")})}));
  EXPECT_EQ(form.Directory(), root);
  form.LstFilter()->setEditText("*.c");
  form.UpdateActions();
  Get("ActApplyFilter")->trigger();
  EXPECT_EQ(Names(), QStringList({"c.c"}));
  EXPECT_EQ(form.Directory(), root);
  Start({"/"});
  EXPECT_EQ(FForm->windowTitle(), Format(Str::MainTitleRoot(), {"/"}));
}

// The tree shows the listed folder with its parents above it, however it got there,
// and its tooltips give the whole path.
TEST_F(FrmMainTest, TheTreeKeepsTheParentsOfTheFolderInSight) {
  for (int i = 0; i < 80; ++i)
    FTree.Dir(QStringLiteral("deep/d%1").arg(i, 2, 10, QChar(u'0')));
  FTree.Dir("deep/zz/inner");
  // Also the folder the window starts in, placed before the tree had its height.
  TForm_Main& form = Start({FTree.Abs("deep/d01")});
  auto* tree = Get<QTreeView>("LstDir");
  QCoreApplication::processEvents();
  ASSERT_TRUE(tree->currentIndex().isValid());
  EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex().parent())));
  // The parent of "deep/zz" and "deep/d40" is 41 and more rows above them: too far.
  const struct {
    const char* Rel;
    bool ParentShown;
  } cases[] = {{"deep/zz/inner", true}, {"deep/d00", true}, {"deep/zz", false},
               {"deep/d40", false},     {"deep", true},     {"deep/d01", true}};
  for (const auto& [rel, parentShown] : cases) {
    form.SetDirectory(FTree.Abs(rel));
    QCoreApplication::processEvents();
    const QModelIndex index = tree->currentIndex();
    ASSERT_TRUE(index.isValid()) << rel;
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), FTree.Abs(rel)) << rel;
    const QRect shown = tree->viewport()->rect();
    EXPECT_TRUE(shown.contains(tree->visualRect(index))) << rel;
    if (parentShown) EXPECT_TRUE(shown.contains(tree->visualRect(index.parent()))) << rel;
  }
}

// The first time, the window takes a good share of the screen, in its middle, and
// never more than the screen; it shows the program's icon in all its sizes.
TEST_F(FrmMainTest, TheFirstSizeIsAShareOfTheScreenAndTheIconHasEverySize) {
  FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
  const QRect area = FForm->screen()->availableGeometry();
  const QSize size = FForm->size();
  // The columns' least width may exceed a small screen (the test screen's 800).
  EXPECT_GE(size.width(), area.width() * 2 / 3) << size.width();
  EXPECT_GE(size.height(), area.height() * 3 / 4) << size.height();
  EXPECT_LE(size.height(), area.height());
  EXPECT_GE(FForm->geometry().left(), area.left());
  if (size.width() < area.width()) EXPECT_LE(std::abs(FForm->geometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(FForm->geometry().center().y() - area.center().y()), 1);
  const QList<QSize> sizes = FForm->windowIcon().availableSizes();
  for (const int px : {32, 48, 128})
    EXPECT_TRUE(sizes.contains(QSize(px, px))) << px;
  // Afterwards the stored size, as it was left.
  FForm->resize(700, 420);
  FForm->close();
  FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path()});
  EXPECT_EQ(FForm->size(), QSize(700, 420));
}

// Refreshing: a limit raised or taken away in the settings lists what the old one
// cut; F5 keeps what was open in the tree; a folder made in the folder shown appears
// in the tree by itself.
TEST_F(FrmMainTest, RefreshingKeepsTheTreeAndFollowsTheLimitAndNewFolders) {
  FTree.Dir("open/inner");
  FTree.Dir("other/deeper");
  TForm_Main& form = Start({FTree.Path()});
  auto* tree = Get<QTreeView>("LstDir");
  // F5 makes the tree's model anew.
  const auto model = [tree] { return qobject_cast<TDirTreeModel*>(tree->model()); };
  ASSERT_NE(model(), nullptr);

  const struct {
    int Before;
    int After;
    int Rows; // after the settings dialog's OK
  } limits[] = {{2, 0, 4}, {2, 3, 3}, {3, 2, 3}, {0, 1, 4}};
  for (const auto& c : limits) {
    form.PrintConfig().MaxFiles = c.Before;
    form.RefreshFileList();
    QTimer::singleShot(0, [&] {
      auto* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QSpinBox*>("SpinMaxFiles")->setValue(c.After);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    Get("ActConfig")->trigger();
    EXPECT_EQ(form.PrintConfig().MaxFiles, c.After);
    EXPECT_EQ(Names().size(), c.Rows) << c.Before << " to " << c.After;
  }

  const QModelIndex open = model()->IndexOf(FTree.Abs("open"));
  ASSERT_TRUE(open.isValid());
  tree->expand(open);
  Get("ActRefresh")->trigger();
  const QModelIndex reopened = model()->IndexOf(FTree.Abs("open"));
  ASSERT_TRUE(reopened.isValid());
  EXPECT_TRUE(tree->isExpanded(reopened));
  EXPECT_FALSE(tree->isExpanded(model()->IndexOf(FTree.Abs("other"))));
  EXPECT_TRUE(tree->isExpanded(tree->currentIndex()));

  const auto children = [&] {
    QStringList names;
    const QModelIndex here = model()->IndexOf(FTree.Path());
    for (int r = 0; r < model()->rowCount(here); ++r)
      names << model()->index(r, 0, here).data().toString();
    return names;
  };
  EXPECT_FALSE(children().contains("made"));
  FTree.Dir("made");
  for (int i = 0; i < 200 && !children().contains("made"); ++i)
    QTest::qWait(10);
  EXPECT_TRUE(children().contains("made"));
  // What was open below stays open.
  EXPECT_TRUE(tree->isExpanded(model()->IndexOf(FTree.Abs("open"))));
}

// Space turns over the ticks of every selected row; a double-click on a file shows
// it alone in the preview, from its first page.
TEST_F(FrmMainTest, SpaceTicksTheSelectionAndADoubleClickPreviewsTheFile) {
  TScopedPrinter printer(std::make_unique<TFakePrinter>(600));
  TForm_Main& form = Start({FTree.Path(), "*.txt"}); // a.txt, b.txt, 日本語.txt
  QTreeView* view = Detail();
  view->setFocus();
  const auto ticks = [&] {
    QList<bool> t;
    for (const TListItem& r : form.FileList().Items())
      t << r.Checked;
    return t;
  };
  view->selectionModel()->select(QItemSelection(view->model()->index(0, 0), view->model()->index(1, 0)),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
  const struct { QList<bool> Ticks; } steps[] = {{{false, false, true}}, {{true, true, true}}};
  for (const auto& s : steps) {
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(ticks(), s.Ticks);
  }
  EXPECT_EQ(Panel(2), Format(Str::CheckedCount(), {3}));
  // One row alone: as before, its own tick.
  view->setCurrentIndex(view->model()->index(2, 0));
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_EQ(ticks(), QList<bool>({true, true, false}));

  const auto closePreview = qScopeGuard([] { FreePreview(); });
  const QRect cell = view->visualRect(view->model()->index(1, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_NE(Form_Preview(), nullptr);
  ASSERT_NE(Form_Preview()->Document(), nullptr);
  EXPECT_EQ(Form_Preview()->Document()->FileCount(), 1);
  EXPECT_TRUE(Form_Preview()->Document()->GetFileName(0).endsWith("b.txt"));
  EXPECT_EQ(Form_Preview()->CurrentPage(), 1);
}

// Every file's icon comes in the size each style draws, whatever its type: no small
// picture among the large icons.
TEST_F(FrmMainTest, IconsComeInTheSizeOfTheStyle) {
  FTree.File("noext", 10);
  FTree.File("x.unknownkind", 10);
  TForm_Main& form = Start({FTree.Path()});
  const QAbstractItemModel* model = Get<QListView>("LstFilesIcons")->model();
  for (const auto& [style, px] : {std::pair{vsIcon, 32}, std::pair{vsSmallIcon, 16}, std::pair{vsList, 16}}) {
    form.SetViewStyle(style);
    for (int r = 0; r < model->rowCount(); ++r) {
      const QIcon icon = model->index(r, 0).data(Qt::DecorationRole).value<QIcon>();
      EXPECT_EQ(icon.actualSize(QSize(px, px)), QSize(px, px))
          << "style " << style << ", " << model->index(r, 0).data().toString().toStdString();
    }
  }
}
