#include "main/FileList.h"
#include "TestUtil.h"
#include "settings/PrintConfig.h"
#include "engine/PrintDocument.h"
#include "options/PrintOptions.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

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
    FConfig.MaxFiles = 0;
    FList.SetPrintConfig(&FConfig);
    FList.SetMasks({"*.*"});
  }
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < FList.Count(); ++i)
      FList.SetSelected(i, false);
    for (int r : rows)
      FList.SetSelected(r, true);
  }
  QStringList Selected() const {
    QStringList names;
    for (const TListItem& r : FList.Items())
      if (r.Selected) names << r.Caption;
    return names;
  }
  TFileTree FTree;
  TPrintConfig FConfig;
  TFileList FList;
};

} // namespace

TEST_F(FileListTest, RecursiveListingGroupsByLocationAndNeverShowsHiddenEntries) {
  FTree.File("b.txt", 10);
  FTree.File("a.txt", 10);
  FTree.File("big.txt", 3000);
  FTree.File("sub/c.txt", 1);
  FTree.File("sub/deep/d.txt", 1);
  FTree.File("sub1/e.txt", 1);
  FTree.File(".hidden.txt");
  FTree.File(".git/config.txt");
  FTree.File("sub/.cache/x.txt");
  FList.SetMasks({"*.txt"});
  FList.SetSortInfo({lcSize, false, true});
  FList.RefreshFileList(FTree.Path(), true);
  // The listed directory first (by size, equal sizes by name), then sub and the
  // directories below it, then sub1.
  EXPECT_EQ(Paths(FList),
            QStringList({"a.txt", "b.txt", "big.txt", "sub/c.txt", "sub/deep/d.txt", "sub1/e.txt"}));
  EXPECT_TRUE(FList.HasLocations());
  EXPECT_EQ(FList.BaseDir(), FTree.Path() + "/");
  EXPECT_EQ(GetListItemPath(FList.Item(4), FList.BaseDir()), FTree.Abs("sub/deep/d.txt"));
  EXPECT_EQ(FList.FileCountText(), "ファイル: 6個");
  EXPECT_EQ(FList.CheckedCountText(), "印刷対象: 6個");
  EXPECT_EQ(FList.FocusedIndex(), 0); // focused, not selected
  EXPECT_FALSE(FList.HasSelection());
  EXPECT_EQ(FList.ColumnCaption(lcSize), "サイズ↓");
  EXPECT_EQ(FList.ColumnCaption(lcName), "名前");

  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(Names(FList), QStringList({"a.txt", "b.txt", "big.txt"}));
  EXPECT_FALSE(FList.HasLocations());
}

TEST_F(FileListTest, SymbolicLinkCyclesAreNotFollowed) {
  FTree.File("a.txt");
  FTree.File("sub/b.txt");
  ASSERT_TRUE(QFile::link(FTree.Path(), FTree.Abs("sub/up")));
  ASSERT_TRUE(QFile::link(FTree.Abs("sub"), FTree.Abs("sub/self")));
  // Not a cycle, but the same folder as sub: its file is listed once, where the walk
  // (in name order) meets the folder first.
  ASSERT_TRUE(QFile::link(FTree.Abs("sub"), FTree.Abs("alias")));
  FList.RefreshFileList(FTree.Path(), true);
  EXPECT_EQ(Paths(FList), QStringList({"a.txt", "alias/b.txt"}));
}

TEST_F(FileListTest, FileLimitCountsRowsAndStopsTheSearch) {
  for (const char* n : {"a.txt", "b.log", "c.txt", "d.txt", "e.txt"})
    FTree.File(n);
  FConfig.MaxFiles = 3;
  FList.SetMasks({"*.txt"});
  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(Names(FList), QStringList({"a.txt", "c.txt", "d.txt"})); // e.txt is never looked at
  EXPECT_EQ(FList.ScannedCount(), 4);
  // Panel 1 says that the limit cut the listing, not only how much it holds.
  const QString cut3 = Format(Str::FileListCut(), {3});
  EXPECT_EQ(FList.FileCountText(), "ファイル: 4個のうち3個を表示" + cut3);

  FList.SetMasks({"*.*"});
  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(FList.Count(), 3);
  EXPECT_EQ(FList.FileCountText(), "ファイル: 3個" + cut3);

  for (int limit : {0, -5, 5}) {
    FConfig.MaxFiles = limit;
    FList.RefreshFileList(FTree.Path(), false);
    EXPECT_EQ(FList.Count(), 5) << limit;
    // Reaching the limit with the last file cuts nothing.
    EXPECT_EQ(FList.FileCountText(), "ファイル: 5個") << limit;
  }
}

TEST_F(FileListTest, FileLimitStopsEveryLevelOfTheRecursion) {
  FTree.File("a/1.txt");
  FTree.File("a/2.txt");
  FTree.File("b/3.txt");
  FTree.File("z.txt");
  FConfig.MaxFiles = 2;
  FList.RefreshFileList(FTree.Path(), true);
  EXPECT_EQ(Paths(FList), QStringList({"a/1.txt", "a/2.txt"}));
  EXPECT_EQ(FList.FileCountText(), "ファイル: 2個" + Format(Str::FileListCut(), {2}));
}

TEST_F(FileListTest, EmptyFilterListsNothingButCountsWhatItSaw) {
  for (const char* n : {"a.txt", "b.txt", "c.c"})
    FTree.File(n);
  FList.SetMasks({});
  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(FList.Count(), 0);
  EXPECT_EQ(FList.FileCountText(), "ファイル: 3個のうち0個を表示");
  EXPECT_EQ(FList.FocusedIndex(), -1);

  FList.SetMasks({"*.*"});
  FList.RefreshFileList(FTree.Abs("missing"), false);
  EXPECT_EQ(FList.FileCountText(), "ファイル: 0個");
}

TEST_F(FileListTest, ExclusionMasksListFilesUnticked) {
  for (const char* n : {"a.txt", "b.bak", "c.log", "d.c"})
    FTree.File(n);
  FConfig.ExcludeFiles = {"*.bak", "*.LOG; *.obj"};
  FList.RefreshFileList(FTree.Path(), false);
  ASSERT_EQ(Names(FList), QStringList({"a.txt", "b.bak", "c.log", "d.c"}));
  EXPECT_TRUE(FList.Item(0).Checked);
  EXPECT_FALSE(FList.Item(1).Checked);
  EXPECT_FALSE(FList.Item(2).Checked);
  EXPECT_TRUE(FList.Item(3).Checked);
  EXPECT_EQ(FList.CheckedCountText(), "印刷対象: 2個");
}

TEST_F(FileListTest, TicksAndSelection) {
  for (const char* n : {"a", "b", "c", "d"})
    FTree.File(n);
  FList.RefreshFileList(FTree.Path(), false);
  QSignalSpy counted(&FList, &TFileList::CheckedCountPanelChanged);

  FList.SetChecked(0, false); // a single change recounts at once
  EXPECT_EQ(FList.CheckedCount(), 3);
  EXPECT_EQ(counted.count(), 1);
  FList.BeginUpdate(); // ...but not during an operation on many rows
  FList.SetChecked(1, false);
  FList.EndUpdate();
  EXPECT_EQ(FList.CheckedCount(), 3);
  EXPECT_EQ(counted.count(), 1);

  Select({0, 2});
  FList.SetCheckOfSelected(ckToggle);
  EXPECT_EQ(FList.CheckedCountText(), "印刷対象: 2個"); // a on, b off, c off, d on
  EXPECT_TRUE(FList.Item(0).Checked);
  EXPECT_FALSE(FList.Item(2).Checked);
  FList.SetCheckOfSelected(ckCheck);
  EXPECT_EQ(FList.CheckedCount(), 3);
  FList.SetCheckOfSelected(ckUncheck);
  EXPECT_EQ(FList.CheckedCount(), 1);

  FList.SelectAll();
  EXPECT_EQ(FList.SelectedCount(), 4);
  Select({1});
  FList.InvertSelection();
  EXPECT_EQ(Selected(), QStringList({"a", "c", "d"}));

  FList.SetCheckOfSelected(ckUncheck);
  EXPECT_FALSE(FList.CanPrint(false)); // rows selected, none ticked
  EXPECT_TRUE(FList.CanPrint(true));
  Select({});
  EXPECT_FALSE(FList.CanPrint(true));
}

TEST_F(FileListTest, SortRequestsAndTheirArrows) {
  FTree.File("b.txt", 3000, Day(1));
  FTree.File("a.log", 1000, Day(3));
  FTree.File("c.txt", 2000, Day(2));
  FList.SetSortInfo({lcSize, false, true});
  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(Names(FList), QStringList({"a.log", "c.txt", "b.txt"}));

  // A click on another header sorts by it ascending, a second click descending.
  FList.ColumnClick(lcName);
  EXPECT_EQ(Names(FList), QStringList({"a.log", "b.txt", "c.txt"}));
  EXPECT_EQ(FList.ColumnCaption(lcName), "名前↓");
  EXPECT_EQ(FList.ColumnCaption(lcSize), "サイズ");
  FList.ColumnClick(lcName);
  EXPECT_EQ(Names(FList), QStringList({"c.txt", "b.txt", "a.log"}));
  EXPECT_EQ(FList.ColumnCaption(lcName), "名前↑");

  FList.SortBy(lcDate); // keeps the direction
  EXPECT_EQ(Names(FList), QStringList({"a.log", "c.txt", "b.txt"}));
  FList.SetSortDescend(false);
  EXPECT_EQ(Names(FList), QStringList({"b.txt", "c.txt", "a.log"}));
  EXPECT_EQ(FList.ColumnCaption(lcDate), "更新日時↓");

  // After a hand move, a click on the sorted column sorts ascending again; the
  // arrow stayed meanwhile.
  Select({2});
  FList.MoveSelected(-2);
  EXPECT_TRUE(FList.ManualOrder());
  EXPECT_EQ(FList.ColumnCaption(lcDate), "更新日時↓");
  FList.ColumnClick(lcDate);
  EXPECT_FALSE(FList.SortInfo().SortDescend);
  EXPECT_FALSE(FList.ManualOrder());
  EXPECT_EQ(Names(FList), QStringList({"b.txt", "c.txt", "a.log"}));
}

TEST_F(FileListTest, SortingIsStableAndBreaksTiesByNameOnlyAfterAHandMove) {
  // Equal dates, sizes in reverse name order.
  FTree.File("a.txt", 30, Day(1));
  FTree.File("b.txt", 20, Day(1));
  FTree.File("c.txt", 10, Day(1));
  FTree.File("d.txt", 40, Day(2));
  FList.SetSortInfo({lcSize, false, true});
  FList.RefreshFileList(FTree.Path(), false);
  ASSERT_EQ(Names(FList), QStringList({"c.txt", "b.txt", "a.txt", "d.txt"}));
  // Sorting by date keeps the present (size) order among equal dates, ascending and
  // descending alike: no name tie-break after a sort.
  FList.SortBy(lcDate);
  EXPECT_EQ(Names(FList), QStringList({"c.txt", "b.txt", "a.txt", "d.txt"}));
  FList.SetSortDescend(true);
  EXPECT_EQ(Names(FList), QStringList({"d.txt", "c.txt", "b.txt", "a.txt"}));
  // After a hand move the same sort breaks ties by name, ascending.
  Select({3});
  FList.MoveSelected(-1);
  ASSERT_EQ(Names(FList), QStringList({"d.txt", "c.txt", "a.txt", "b.txt"}));
  FList.SortFileList();
  EXPECT_EQ(Names(FList), QStringList({"d.txt", "a.txt", "b.txt", "c.txt"}));
}

TEST_F(FileListTest, GroupingSwitchWaitsWhileTheOrderIsHandMade) {
  FTree.File("z.txt", 1);
  FTree.File("sub/a.txt", 2);
  FList.SetSortInfo({lcName, false, true});
  FList.RefreshFileList(FTree.Path(), true);
  ASSERT_EQ(Paths(FList), QStringList({"z.txt", "sub/a.txt"}));
  Select({0});
  FList.MoveSelected(1);
  FList.MoveSelected(-1);
  FList.ToggleSortGrouped();
  EXPECT_FALSE(FList.SortInfo().SortGrouped);
  EXPECT_TRUE(FList.ManualOrder());
  EXPECT_EQ(Paths(FList), QStringList({"z.txt", "sub/a.txt"})); // nothing visible
  FList.SortBy(lcName);
  EXPECT_EQ(Paths(FList), QStringList({"sub/a.txt", "z.txt"}));
  FList.ToggleSortGrouped(); // sorted order: applies at once
  EXPECT_EQ(Paths(FList), QStringList({"z.txt", "sub/a.txt"}));
}

TEST_F(FileListTest, MovingSelectedRows) {
  for (const char* n : {"a", "B", "c", "D", "e"})
    FTree.File(n);
  FList.RefreshFileList(FTree.Path(), false);
  ASSERT_EQ(Names(FList), QStringList({"a", "B", "c", "D", "e"}));
  Select({1, 3});
  FList.SetFocused(1);
  EXPECT_TRUE(FList.CanMoveSelected(-1));
  EXPECT_TRUE(FList.CanMoveSelected(1));
  FList.MoveSelected(1);
  EXPECT_EQ(Names(FList), QStringList({"a", "c", "B", "e", "D"}));
  EXPECT_EQ(Selected(), QStringList({"B", "D"}));
  EXPECT_EQ(FList.FocusedIndex(), 2);     // the focused row moved along
  EXPECT_FALSE(FList.CanMoveSelected(1)); // D is last
  EXPECT_TRUE(FList.ManualOrder());

  FList.RefreshFileList(FTree.Path(), false);
  Select({1, 3});
  FList.MoveSelected(-1);
  EXPECT_EQ(Names(FList), QStringList({"B", "a", "D", "c", "e"}));
  EXPECT_FALSE(FList.CanMoveSelected(-1)); // refused although D could move
  EXPECT_EQ(FList.FocusedIndex(), 0);      // an unselected focused row keeps its place

  Select({});
  EXPECT_FALSE(FList.CanMoveSelected(-1));
  EXPECT_FALSE(FList.CanMoveSelected(1));
}

TEST_F(FileListTest, SwapCarriesEverythingButTheFocus) {
  FTree.File("a", 1);
  FTree.File("b", 2000);
  FList.RefreshFileList(FTree.Path(), false);
  FList.SetChecked(1, false);
  Select({0});
  FList.SetFocused(0);
  FList.SwapListItems(0, 1);
  EXPECT_EQ(Names(FList), QStringList({"b", "a"}));
  EXPECT_FALSE(FList.Item(0).Checked);
  EXPECT_FALSE(FList.Item(0).Selected);
  EXPECT_EQ(FList.Item(0).Data.FileSize, 2000);
  EXPECT_TRUE(FList.Item(1).Selected);
  EXPECT_EQ(FList.FocusedIndex(), 0);
}

TEST_F(FileListTest, DropDistance) {
  for (int i = 0; i < 10; ++i)
    FTree.File(QString::number(i));
  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(FList.GetDropDistance(5), 0); // nothing selected
  Select({2});
  EXPECT_EQ(FList.GetDropDistance(5), 2); // lands at 4, before the row under the point
  FList.MoveSelected(FList.GetDropDistance(5));
  EXPECT_EQ(FList.Item(4).Caption, "2");
  EXPECT_EQ(FList.Item(5).Caption, "5");
  Select({7, 9});
  EXPECT_EQ(FList.GetDropDistance(10), 0); // below the last row: 9 is already last
  Select({5});
  EXPECT_EQ(FList.GetDropDistance(5), 0);
  EXPECT_EQ(FList.GetDropDistance(6), 0);
  EXPECT_EQ(FList.GetDropDistance(1), -4);
  EXPECT_EQ(FList.GetDropDistance(10), 4);
  Select({3, 5});
  EXPECT_EQ(FList.GetDropDistance(10), 4); // limited so that 5 ends last
}

TEST_F(FileListTest, BuildDocumentTakesTickedRowsInListOrder) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "sub/d.txt"})
    FTree.File(n);
  FConfig.MaxPreviewPages = 7;
  TPrintOptions options;
  options.TabWidth = 8;
  FList.SetPrintOptions(&options);
  FList.RefreshFileList(FTree.Path(), true);
  ASSERT_EQ(Paths(FList), QStringList({"a.txt", "b.txt", "c.txt", "sub/d.txt"}));
  // Tick order does not matter; list order does, also after a move.
  for (int i : {3, 1, 0, 2})
    FList.SetChecked(i, false);
  for (int i : {2, 0, 3})
    FList.SetChecked(i, true);
  Select({3});
  FList.MoveSelected(-2);
  const auto files = [](const TPrintDocument& doc) {
    QStringList names;
    for (int i = 0; i < doc.FileCount(); ++i)
      names << doc.GetFileName(i);
    return names;
  };
  const auto print = FList.BuildDocument(false, false);
  EXPECT_EQ(files(*print), QStringList({"a.txt", "sub/d.txt", "c.txt"}));
  EXPECT_EQ(print->BaseDir, FTree.Path() + "/");
  EXPECT_EQ(print->PageLimit, 0);
  EXPECT_EQ(print->Options().TabWidth, 8);
  options.TabWidth = 2; // the document holds a copy
  EXPECT_EQ(print->Options().TabWidth, 8);

  Select({1, 3});
  const auto preview = FList.BuildDocument(true, true);
  EXPECT_EQ(files(*preview), QStringList({"sub/d.txt", "c.txt"}));
  EXPECT_EQ(preview->PageLimit, 7);
}

// Dropped files join the end of the list, ticked, whatever the masks say; a file
// already listed and every directory are passed over; a missing path ends the drop
// with its error and keeps the rows added before it.
TEST_F(FileListTest, DroppedFilesAreAppendedTickedOnce) {
  FTree.File("list/a.txt", 10);
  FTree.File("list/b.txt", 10);
  FTree.File("other/c.log", 10);
  FTree.File("other/d.txt", 10);
  FTree.Dir("other/sub");
  FConfig.ExcludeFiles = {"*.log"};
  FList.SetMasks({"*.txt"});
  FList.RefreshFileList(FTree.Abs("list"), false);
  ASSERT_EQ(Names(FList), QStringList({"a.txt", "b.txt"}));
  EXPECT_FALSE(FList.HasLocations());

  const int added = FList.AddDroppedFiles(
      {FTree.Abs("other/c.log"), FTree.Abs("list/a.txt"), FTree.Abs("other/sub"), FTree.Abs("other/d.txt")});
  EXPECT_EQ(added, 2);
  EXPECT_EQ(Names(FList), QStringList({"a.txt", "b.txt", "c.log", "d.txt"}));
  EXPECT_TRUE(FList.Item(2).Checked);
  EXPECT_EQ(FList.CheckedCount(), 4);
  EXPECT_EQ(FList.ScannedCount(), 4);
  EXPECT_TRUE(FList.ManualOrder());
  EXPECT_TRUE(FList.HasLocations());
  EXPECT_EQ(FList.CheckedCountText(), "印刷対象: 4個");

  // Dropped again: nothing changes.
  EXPECT_EQ(FList.AddDroppedFiles({FTree.Abs("other/d.txt")}), 0);
  EXPECT_EQ(FList.Count(), 4);

  FTree.File("other/e.txt", 10);
  FTree.File("other/f.txt", 10);
  const QString missing = FTree.Abs("other/missing.txt");
  try {
    FList.AddDroppedFiles({FTree.Abs("other/e.txt"), missing, FTree.Abs("other/f.txt")});
    ADD_FAILURE() << "a missing file must end the drop";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), missing + ": ファイルが存在しません");
  }
  EXPECT_EQ(Names(FList), QStringList({"a.txt", "b.txt", "c.log", "d.txt", "e.txt"}));
  EXPECT_EQ(FList.CheckedCount(), 5);
}

// With the option on, a listing leaves out what the tree's .gitignore files, those of
// the folders above it up to the repository's root and info/exclude ignore; off, it
// lists as it always did.
TEST_F(FileListTest, GitIgnoreLeavesOutWhatGitWouldIgnore) {
  FTree.Bytes("repo/.git/info/exclude", "*.secret\n");
  FTree.Bytes("repo/.gitignore", "*.o\nbuild/\n");
  FTree.Bytes("repo/src/.gitignore", "!keep.o\n/gen/\n");
  for (const char* f : {"src/a.c", "src/a.o", "src/keep.o", "src/gen/g.c", "src/build/b.c", "src/x.secret",
                        "src/sub/gen/s.c", "src/sub/z.o"})
    FTree.File(QString("repo/") + f);
  const QString src = FTree.Abs("repo/src");

  FList.RefreshFileList(src, true);
  EXPECT_EQ(Paths(FList), QStringList({"a.c", "a.o", "keep.o", "x.secret", "build/b.c", "gen/g.c", "sub/z.o",
                                       "sub/gen/s.c"}));
  FConfig.GitIgnore = true;
  FList.RefreshFileList(src, true);
  EXPECT_EQ(Paths(FList), QStringList({"a.c", "keep.o", "sub/gen/s.c"}));
  // Ignored files are not looked at: the count is of what is listed.
  EXPECT_EQ(FList.ScannedCount(), 3);
  // A folder inside an ignored one lists nothing, whatever its own rules say.
  FTree.Bytes("repo/src/build/.gitignore", "!*\n");
  FList.RefreshFileList(FTree.Abs("repo/src/build"), false);
  EXPECT_EQ(FList.Count(), 0);
}
