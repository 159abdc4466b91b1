#include "main/FileList.h"
#include "TestUtil.h"
#include "settings/PrintConfig.h"
#include "engine/PrintDocument.h"
#include "options/PrintOptions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList Names(const TFileList& list) {
  QStringList names;
  for (const TListItem& r : list.Items())
    names << r.Caption;
  return names;
}

QStringList Paths(const TFileList& list) {
  QStringList names;
  for (const TListItem& r : list.Items())
    names << (r.SubItems[3].isEmpty() ? r.Caption : r.SubItems[3] + "/" + r.Caption);
  return names;
}

QDateTime Day(int d) {
  return QDateTime(QDate(2024, 5, d), QTime(12, 0));
}

class FileListTest : public ::testing::Test {
protected:
  void SetUp() override {
    Config.MaxFiles = 0;
    List.SetPrintConfig(&Config);
    List.SetMasks({"*.*"});
  }
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < List.Count(); ++i)
      List.SetSelected(i, false);
    for (int r : rows)
      List.SetSelected(r, true);
  }
  QStringList Selected() const {
    QStringList names;
    for (const TListItem& r : List.Items())
      if (r.Selected) names << r.Caption;
    return names;
  }
  TFileTree Tree;
  TPrintConfig Config;
  TFileList List;
};

} // namespace

TEST_F(FileListTest, RecursiveListingGroupsByLocationAndNeverShowsHiddenEntries) {
  Tree.File("b.txt", 10);
  Tree.File("a.txt", 10);
  Tree.File("big.txt", 3000);
  Tree.File("sub/c.txt", 1);
  Tree.File("sub/deep/d.txt", 1);
  Tree.File("sub1/e.txt", 1);
  Tree.File(".hidden.txt");
  Tree.File(".git/config.txt");
  Tree.File("sub/.cache/x.txt");
  List.SetMasks({"*.txt"});
  List.SetSortInfo({lcSize, false, true});
  List.RefreshFileList(Tree.Path(), true);
  // The listed directory first (by size, equal sizes by name), then sub and the
  // directories below it, then sub1.
  EXPECT_EQ(Paths(List),
            QStringList({"a.txt", "b.txt", "big.txt", "sub/c.txt", "sub/deep/d.txt", "sub1/e.txt"}));
  EXPECT_TRUE(List.HasLocations());
  EXPECT_EQ(List.BaseDir(), Tree.Path() + "/");
  EXPECT_EQ(GetListItemPath(List.Item(4), List.BaseDir()), Tree.Abs("sub/deep/d.txt"));
  EXPECT_EQ(List.FileCountText(), "ファイル: 6個");
  EXPECT_EQ(List.CheckedCountText(), "印刷対象: 6個");
  EXPECT_EQ(List.FocusedIndex(), 0); // focused, not selected
  EXPECT_FALSE(List.HasSelection());
  EXPECT_EQ(List.ColumnCaption(lcSize), "サイズ↓");
  EXPECT_EQ(List.ColumnCaption(lcName), "名前");

  List.RefreshFileList(Tree.Path(), false);
  EXPECT_EQ(Names(List), QStringList({"a.txt", "b.txt", "big.txt"}));
  EXPECT_FALSE(List.HasLocations());
}

TEST_F(FileListTest, SymbolicLinkCyclesAreNotFollowed) {
  Tree.File("a.txt");
  Tree.File("sub/b.txt");
  ASSERT_TRUE(QFile::link(Tree.Path(), Tree.Abs("sub/up")));
  ASSERT_TRUE(QFile::link(Tree.Abs("sub"), Tree.Abs("sub/self")));
  // Not a cycle, but the same folder as sub: its file is listed once, where the walk
  // (in name order) meets the folder first.
  ASSERT_TRUE(QFile::link(Tree.Abs("sub"), Tree.Abs("alias")));
  List.RefreshFileList(Tree.Path(), true);
  EXPECT_EQ(Paths(List), QStringList({"a.txt", "alias/b.txt"}));
}

TEST_F(FileListTest, FileLimitCountsRowsAndStopsTheSearch) {
  for (const char* n : {"a.txt", "b.log", "c.txt", "d.txt", "e.txt"})
    Tree.File(n);
  Config.MaxFiles = 3;
  List.SetMasks({"*.txt"});
  List.RefreshFileList(Tree.Path(), false);
  EXPECT_EQ(Names(List), QStringList({"a.txt", "c.txt", "d.txt"})); // e.txt is never looked at
  EXPECT_EQ(List.ScannedCount(), 4);
  EXPECT_EQ(List.FileCountText(), "ファイル: 4個のうち3個を表示");

  List.SetMasks({"*.*"});
  List.RefreshFileList(Tree.Path(), false);
  EXPECT_EQ(List.Count(), 3);
  EXPECT_EQ(List.FileCountText(), "ファイル: 3個");

  for (int limit : {0, -5}) {
    Config.MaxFiles = limit;
    List.RefreshFileList(Tree.Path(), false);
    EXPECT_EQ(List.Count(), 5) << limit;
  }
}

TEST_F(FileListTest, FileLimitStopsEveryLevelOfTheRecursion) {
  Tree.File("a/1.txt");
  Tree.File("a/2.txt");
  Tree.File("b/3.txt");
  Tree.File("z.txt");
  Config.MaxFiles = 2;
  List.RefreshFileList(Tree.Path(), true);
  EXPECT_EQ(Paths(List), QStringList({"a/1.txt", "a/2.txt"}));
  EXPECT_EQ(List.FileCountText(), "ファイル: 2個");
}

TEST_F(FileListTest, EmptyFilterListsNothingButCountsWhatItSaw) {
  for (const char* n : {"a.txt", "b.txt", "c.c"})
    Tree.File(n);
  List.SetMasks({});
  List.RefreshFileList(Tree.Path(), false);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.FileCountText(), "ファイル: 3個のうち0個を表示");
  EXPECT_EQ(List.FocusedIndex(), -1);

  List.SetMasks({"*.*"});
  List.RefreshFileList(Tree.Abs("missing"), false);
  EXPECT_EQ(List.FileCountText(), "ファイル: 0個");
}

TEST_F(FileListTest, ExclusionMasksListFilesUnticked) {
  for (const char* n : {"a.txt", "b.bak", "c.log", "d.c"})
    Tree.File(n);
  Config.ExcludeFiles = {"*.bak", "*.LOG; *.obj"};
  List.RefreshFileList(Tree.Path(), false);
  ASSERT_EQ(Names(List), QStringList({"a.txt", "b.bak", "c.log", "d.c"}));
  EXPECT_TRUE(List.Item(0).Checked);
  EXPECT_FALSE(List.Item(1).Checked);
  EXPECT_FALSE(List.Item(2).Checked);
  EXPECT_TRUE(List.Item(3).Checked);
  EXPECT_EQ(List.CheckedCountText(), "印刷対象: 2個");
}

TEST_F(FileListTest, TicksAndSelection) {
  for (const char* n : {"a", "b", "c", "d"})
    Tree.File(n);
  List.RefreshFileList(Tree.Path(), false);
  QSignalSpy counted(&List, &TFileList::CheckedCountPanelChanged);

  List.SetChecked(0, false); // a single change recounts at once
  EXPECT_EQ(List.CheckedCount(), 3);
  EXPECT_EQ(counted.count(), 1);
  List.BeginUpdate(); // ...but not during an operation on many rows
  List.SetChecked(1, false);
  List.EndUpdate();
  EXPECT_EQ(List.CheckedCount(), 3);
  EXPECT_EQ(counted.count(), 1);

  Select({0, 2});
  List.SetCheckOfSelected(ckToggle);
  EXPECT_EQ(List.CheckedCountText(), "印刷対象: 2個"); // a on, b off, c off, d on
  EXPECT_TRUE(List.Item(0).Checked);
  EXPECT_FALSE(List.Item(2).Checked);
  List.SetCheckOfSelected(ckCheck);
  EXPECT_EQ(List.CheckedCount(), 3);
  List.SetCheckOfSelected(ckUncheck);
  EXPECT_EQ(List.CheckedCount(), 1);

  List.SelectAll();
  EXPECT_EQ(List.SelectedCount(), 4);
  Select({1});
  List.InvertSelection();
  EXPECT_EQ(Selected(), QStringList({"a", "c", "d"}));

  List.SetCheckOfSelected(ckUncheck);
  EXPECT_FALSE(List.CanPrint(false)); // rows selected, none ticked
  EXPECT_TRUE(List.CanPrint(true));
  Select({});
  EXPECT_FALSE(List.CanPrint(true));
}

TEST_F(FileListTest, SortRequestsAndTheirArrows) {
  Tree.File("b.txt", 3000, Day(1));
  Tree.File("a.log", 1000, Day(3));
  Tree.File("c.txt", 2000, Day(2));
  List.SetSortInfo({lcSize, false, true});
  List.RefreshFileList(Tree.Path(), false);
  EXPECT_EQ(Names(List), QStringList({"a.log", "c.txt", "b.txt"}));

  // A click on another header sorts by it ascending, a second click descending.
  List.ColumnClick(lcName);
  EXPECT_EQ(Names(List), QStringList({"a.log", "b.txt", "c.txt"}));
  EXPECT_EQ(List.ColumnCaption(lcName), "名前↓");
  EXPECT_EQ(List.ColumnCaption(lcSize), "サイズ");
  List.ColumnClick(lcName);
  EXPECT_EQ(Names(List), QStringList({"c.txt", "b.txt", "a.log"}));
  EXPECT_EQ(List.ColumnCaption(lcName), "名前↑");

  List.SortBy(lcDate); // keeps the direction
  EXPECT_EQ(Names(List), QStringList({"a.log", "c.txt", "b.txt"}));
  List.SetSortDescend(false);
  EXPECT_EQ(Names(List), QStringList({"b.txt", "c.txt", "a.log"}));
  EXPECT_EQ(List.ColumnCaption(lcDate), "更新日時↓");

  // After a hand move, a click on the sorted column sorts ascending again; the
  // arrow stayed meanwhile.
  Select({2});
  List.MoveSelected(-2);
  EXPECT_TRUE(List.ManualOrder());
  EXPECT_EQ(List.ColumnCaption(lcDate), "更新日時↓");
  List.ColumnClick(lcDate);
  EXPECT_FALSE(List.SortInfo().SortDescend);
  EXPECT_FALSE(List.ManualOrder());
  EXPECT_EQ(Names(List), QStringList({"b.txt", "c.txt", "a.log"}));
}

TEST_F(FileListTest, SortingIsStableAndBreaksTiesByNameOnlyAfterAHandMove) {
  // Equal dates, sizes in reverse name order.
  Tree.File("a.txt", 30, Day(1));
  Tree.File("b.txt", 20, Day(1));
  Tree.File("c.txt", 10, Day(1));
  Tree.File("d.txt", 40, Day(2));
  List.SetSortInfo({lcSize, false, true});
  List.RefreshFileList(Tree.Path(), false);
  ASSERT_EQ(Names(List), QStringList({"c.txt", "b.txt", "a.txt", "d.txt"}));
  // Sorting by date keeps the present (size) order among equal dates, ascending and
  // descending alike: no name tie-break after a sort.
  List.SortBy(lcDate);
  EXPECT_EQ(Names(List), QStringList({"c.txt", "b.txt", "a.txt", "d.txt"}));
  List.SetSortDescend(true);
  EXPECT_EQ(Names(List), QStringList({"d.txt", "c.txt", "b.txt", "a.txt"}));
  // After a hand move the same sort breaks ties by name, ascending.
  Select({3});
  List.MoveSelected(-1);
  ASSERT_EQ(Names(List), QStringList({"d.txt", "c.txt", "a.txt", "b.txt"}));
  List.SortFileList();
  EXPECT_EQ(Names(List), QStringList({"d.txt", "a.txt", "b.txt", "c.txt"}));
}

TEST_F(FileListTest, GroupingSwitchWaitsWhileTheOrderIsHandMade) {
  Tree.File("z.txt", 1);
  Tree.File("sub/a.txt", 2);
  List.SetSortInfo({lcName, false, true});
  List.RefreshFileList(Tree.Path(), true);
  ASSERT_EQ(Paths(List), QStringList({"z.txt", "sub/a.txt"}));
  Select({0});
  List.MoveSelected(1);
  List.MoveSelected(-1);
  List.ToggleSortGrouped();
  EXPECT_FALSE(List.SortInfo().SortGrouped);
  EXPECT_TRUE(List.ManualOrder());
  EXPECT_EQ(Paths(List), QStringList({"z.txt", "sub/a.txt"})); // nothing visible
  List.SortBy(lcName);
  EXPECT_EQ(Paths(List), QStringList({"sub/a.txt", "z.txt"}));
  List.ToggleSortGrouped(); // sorted order: applies at once
  EXPECT_EQ(Paths(List), QStringList({"z.txt", "sub/a.txt"}));
}

TEST_F(FileListTest, MovingSelectedRows) {
  for (const char* n : {"a", "B", "c", "D", "e"})
    Tree.File(n);
  List.RefreshFileList(Tree.Path(), false);
  ASSERT_EQ(Names(List), QStringList({"a", "B", "c", "D", "e"}));
  Select({1, 3});
  List.SetFocused(1);
  EXPECT_TRUE(List.CanMoveSelected(-1));
  EXPECT_TRUE(List.CanMoveSelected(1));
  List.MoveSelected(1);
  EXPECT_EQ(Names(List), QStringList({"a", "c", "B", "e", "D"}));
  EXPECT_EQ(Selected(), QStringList({"B", "D"}));
  EXPECT_EQ(List.FocusedIndex(), 2);     // the focused row moved along
  EXPECT_FALSE(List.CanMoveSelected(1)); // D is last
  EXPECT_TRUE(List.ManualOrder());

  List.RefreshFileList(Tree.Path(), false);
  Select({1, 3});
  List.MoveSelected(-1);
  EXPECT_EQ(Names(List), QStringList({"B", "a", "D", "c", "e"}));
  EXPECT_FALSE(List.CanMoveSelected(-1)); // refused although D could move
  EXPECT_EQ(List.FocusedIndex(), 0);      // an unselected focused row keeps its place

  Select({});
  EXPECT_FALSE(List.CanMoveSelected(-1));
  EXPECT_FALSE(List.CanMoveSelected(1));
}

TEST_F(FileListTest, SwapCarriesEverythingButTheFocus) {
  Tree.File("a", 1);
  Tree.File("b", 2000);
  List.RefreshFileList(Tree.Path(), false);
  List.SetChecked(1, false);
  Select({0});
  List.SetFocused(0);
  List.SwapListItems(0, 1);
  EXPECT_EQ(Names(List), QStringList({"b", "a"}));
  EXPECT_FALSE(List.Item(0).Checked);
  EXPECT_FALSE(List.Item(0).Selected);
  EXPECT_EQ(List.Item(0).Data.FileSize, 2000);
  EXPECT_TRUE(List.Item(1).Selected);
  EXPECT_EQ(List.FocusedIndex(), 0);
}

TEST_F(FileListTest, DropDistance) {
  for (int i = 0; i < 10; ++i)
    Tree.File(QString::number(i));
  List.RefreshFileList(Tree.Path(), false);
  EXPECT_EQ(List.GetDropDistance(5), 0); // nothing selected
  Select({2});
  EXPECT_EQ(List.GetDropDistance(5), 2); // lands at 4, before the row under the point
  List.MoveSelected(List.GetDropDistance(5));
  EXPECT_EQ(List.Item(4).Caption, "2");
  EXPECT_EQ(List.Item(5).Caption, "5");
  Select({7, 9});
  EXPECT_EQ(List.GetDropDistance(10), 0); // below the last row: 9 is already last
  Select({5});
  EXPECT_EQ(List.GetDropDistance(5), 0);
  EXPECT_EQ(List.GetDropDistance(6), 0);
  EXPECT_EQ(List.GetDropDistance(1), -4);
  EXPECT_EQ(List.GetDropDistance(10), 4);
  Select({3, 5});
  EXPECT_EQ(List.GetDropDistance(10), 4); // limited so that 5 ends last
}

TEST_F(FileListTest, BuildDocumentTakesTickedRowsInListOrder) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "sub/d.txt"})
    Tree.File(n);
  Config.MaxPreviewPages = 7;
  TPrintOptions options;
  options.TabWidth = 8;
  List.SetPrintOptions(&options);
  List.RefreshFileList(Tree.Path(), true);
  ASSERT_EQ(Paths(List), QStringList({"a.txt", "b.txt", "c.txt", "sub/d.txt"}));
  // Tick order does not matter; list order does, also after a move.
  for (int i : {3, 1, 0, 2})
    List.SetChecked(i, false);
  for (int i : {2, 0, 3})
    List.SetChecked(i, true);
  Select({3});
  List.MoveSelected(-2);
  const auto files = [](const TPrintDocument& doc) {
    QStringList names;
    for (int i = 0; i < doc.FileCount(); ++i)
      names << doc.GetFileName(i);
    return names;
  };
  const auto print = List.BuildDocument(false, false);
  EXPECT_EQ(files(*print), QStringList({"a.txt", "sub/d.txt", "c.txt"}));
  EXPECT_EQ(print->BaseDir, Tree.Path() + "/");
  EXPECT_EQ(print->PageLimit, 0);
  EXPECT_EQ(print->Options().TabWidth, 8);
  options.TabWidth = 2; // the document holds a copy
  EXPECT_EQ(print->Options().TabWidth, 8);

  Select({1, 3});
  const auto preview = List.BuildDocument(true, true);
  EXPECT_EQ(files(*preview), QStringList({"sub/d.txt", "c.txt"}));
  EXPECT_EQ(preview->PageLimit, 7);
}
