/*
 * Checks a folder tree model against real directories on disk, some with names that are not valid
 * UTF-8. The fixture builds the folders before each test; the tests then go from path to index
 * with IndexOf and back with PathOf, and compare the text shown. The last test collects Qt's
 * messages in a list shared with its handler while a model checker watches rows being loaded.
 */
#include "main/DirTreeModel.h"
#include "platform/FileName.h"
#include "TestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

class DirTreeModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    FTree.RawFile("bad\xFF\xFE/deep/file.txt", "x");
    FTree.RawDir("lat1\xE9");
    FTree.RawFile("files/only.txt", "x");
    FTree.RawDir(".hidden/below");
    FTree.RawDir("linked");
    FTree.RawLink("../files", "linked/to-files"); // a link to a folder counts as a folder
  }
  QString Text(const QModelIndex& index) const { return FModel.data(index).toString(); }
  TFileTree FTree;
  TDirTreeModel FModel;
};

} // namespace

TEST_F(DirTreeModelTest, TheVolumeRootIsTheTopItem) {
  ASSERT_EQ(FModel.rowCount(), 1);
  const QModelIndex top = FModel.index(0, 0);
  EXPECT_EQ(Text(top), "/");
  EXPECT_EQ(FModel.PathOf(top), "/");
  EXPECT_EQ(FModel.IndexOf("/"), top);
  EXPECT_TRUE(FModel.hasChildren(top));

  FModel.SetRootPath(FTree.Path());
  ASSERT_EQ(FModel.rowCount(), 1);
  EXPECT_EQ(FModel.PathOf(FModel.index(0, 0)), FTree.Path());
  EXPECT_FALSE(FModel.IndexOf("/").isValid()); // above the root
}

TEST_F(DirTreeModelTest, ShowsEveryFolderByItsBytesAndNoMarkWithoutSubfolders) {
  const QModelIndex tree = FModel.IndexOf(FTree.Path());
  ASSERT_TRUE(tree.isValid());
  EXPECT_TRUE(FModel.hasChildren(tree));
  // IndexOf had to load the levels above this folder to reach it, yet leaves the folder's own
  // children unread.
  EXPECT_TRUE(FModel.canFetchMore(tree)); // read when it is first opened
  FModel.fetchMore(tree);
  QStringList shown;
  for (int r = 0; r < FModel.rowCount(tree); ++r)
    shown << Text(FModel.index(r, 0, tree));
  // Undecodable bytes are shown as escapes, so 0xE9 reads as the four characters \xe9; .hidden is
  // left out.
  EXPECT_EQ(shown, QStringList({"bad\\xff\\xfe", "files", "lat1\\xe9", "linked"}));

  const QString deep = FTree.RawAbs("bad\xFF\xFE/deep");
  // Nothing here has fetched the children of the parent folder, so IndexOf must load them on the
  // way down.
  const QModelIndex index = FModel.IndexOf(deep);
  ASSERT_TRUE(index.isValid());
  EXPECT_EQ(Text(index), "deep");
  EXPECT_EQ(FModel.PathOf(index), deep);
  EXPECT_EQ(FModel.data(index, TDirTreeModel::PathRole).toString(), deep);
  EXPECT_EQ(Text(index.parent()), "bad\\xff\\xfe");
  // The path must still name the folder on disk, which the escaped display text would not.
  EXPECT_TRUE(DirectoryExists(FModel.PathOf(index.parent())));

  const struct {
    QByteArray rel;
    bool children;
  } marks[] = {{"bad\xFF\xFE", true},
               {"bad\xFF\xFE/deep", false},
               {"files", false},
               {"lat1\xE9", false},
               {"linked", true}};
  for (const auto& m : marks) {
    const QModelIndex i = FModel.IndexOf(FTree.RawAbs(m.rel));
    ASSERT_TRUE(i.isValid()) << m.rel.toStdString();
    EXPECT_EQ(FModel.hasChildren(i), m.children) << m.rel.toStdString();
  }
  EXPECT_FALSE(FModel.IndexOf(FTree.Abs(".hidden")).isValid());
  EXPECT_FALSE(FModel.IndexOf(FTree.Abs(".hidden/below")).isValid());
  EXPECT_FALSE(FModel.IndexOf(FTree.Abs("missing")).isValid());
}

// A Qt message handler is a plain function pointer, so its lambda can capture nothing and reaches
// the list through this function.
QStringList& Warnings() {
  static QStringList warnings;
  return warnings;
}

// Qt's checker of the item model rules reports each broken rule as a warning.
TEST_F(DirTreeModelTest, IsAConsistentItemModel) {
  Warnings().clear();
  const QtMessageHandler former =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) Warnings() << text;
      });
  {
    FModel.SetRootPath(FTree.Path());
    // Created after the handler is installed, because the tester already checks the model in its
    // constructor; the inner block destroys it before the former handler is put back.
    QAbstractItemModelTester tester(&FModel, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(FModel.IndexOf(FTree.RawAbs("bad\xFF\xFE/deep")).isValid());
    const QModelIndex linked = FModel.IndexOf(FTree.Abs("linked"));
    FModel.fetchMore(linked);
    // The one row is to-files, the link to a folder.
    EXPECT_EQ(FModel.rowCount(linked), 1);
  }
  qInstallMessageHandler(former);
  EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}
