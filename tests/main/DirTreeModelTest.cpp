#include "main/DirTreeModel.h"
#include "platform/FileName.h"
#include "TestUtil.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

class DirTreeModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tree.RawFile("bad\xFF\xFE/deep/file.txt", "x");
    Tree.RawDir("lat1\xE9");
    Tree.RawFile("files/only.txt", "x");
    Tree.RawDir(".hidden/below");
    Tree.RawDir("linked");
    Tree.RawLink("../files", "linked/to-files"); // a link to a folder counts as a folder
  }
  QString Text(const QModelIndex& index) const { return Model.data(index).toString(); }
  TFileTree Tree;
  TDirTreeModel Model;
};

} // namespace

TEST_F(DirTreeModelTest, TheVolumeRootIsTheTopItem) {
  ASSERT_EQ(Model.rowCount(), 1);
  const QModelIndex top = Model.index(0, 0);
  EXPECT_EQ(Text(top), "/");
  EXPECT_EQ(Model.PathOf(top), "/");
  EXPECT_EQ(Model.IndexOf("/"), top);
  EXPECT_TRUE(Model.hasChildren(top));

  Model.SetRootPath(Tree.Path());
  ASSERT_EQ(Model.rowCount(), 1);
  EXPECT_EQ(Model.PathOf(Model.index(0, 0)), Tree.Path());
  EXPECT_FALSE(Model.IndexOf("/").isValid()); // above the root
}

TEST_F(DirTreeModelTest, ShowsEveryFolderByItsBytesAndNoMarkWithoutSubfolders) {
  const QModelIndex tree = Model.IndexOf(Tree.Path());
  ASSERT_TRUE(tree.isValid());
  EXPECT_TRUE(Model.hasChildren(tree));
  EXPECT_TRUE(Model.canFetchMore(tree)); // read when it is first opened
  Model.fetchMore(tree);
  QStringList shown;
  for (int r = 0; r < Model.rowCount(tree); ++r)
    shown << Text(Model.index(r, 0, tree));
  EXPECT_EQ(shown, QStringList({"bad\\xff\\xfe", "files", "lat1\\xe9", "linked"}));

  const QString deep = Tree.RawAbs("bad\xFF\xFE/deep");
  const QModelIndex index = Model.IndexOf(deep);
  ASSERT_TRUE(index.isValid());
  EXPECT_EQ(Text(index), "deep");
  EXPECT_EQ(Model.PathOf(index), deep);
  EXPECT_EQ(Model.data(index, TDirTreeModel::PathRole).toString(), deep);
  EXPECT_EQ(Text(index.parent()), "bad\\xff\\xfe");
  EXPECT_TRUE(DirectoryExists(Model.PathOf(index.parent())));

  const struct {
    QByteArray rel;
    bool children;
  } marks[] = {{"bad\xFF\xFE", true},
               {"bad\xFF\xFE/deep", false},
               {"files", false},
               {"lat1\xE9", false},
               {"linked", true}};
  for (const auto& m : marks) {
    const QModelIndex i = Model.IndexOf(Tree.RawAbs(m.rel));
    ASSERT_TRUE(i.isValid()) << m.rel.toStdString();
    EXPECT_EQ(Model.hasChildren(i), m.children) << m.rel.toStdString();
  }
  EXPECT_FALSE(Model.IndexOf(Tree.Abs(".hidden")).isValid());
  EXPECT_FALSE(Model.IndexOf(Tree.Abs(".hidden/below")).isValid());
  EXPECT_FALSE(Model.IndexOf(Tree.Abs("missing")).isValid());
}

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
    Model.SetRootPath(Tree.Path());
    QAbstractItemModelTester tester(&Model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(Model.IndexOf(Tree.RawAbs("bad\xFF\xFE/deep")).isValid());
    const QModelIndex linked = Model.IndexOf(Tree.Abs("linked"));
    Model.fetchMore(linked);
    EXPECT_EQ(Model.rowCount(linked), 1);
  }
  qInstallMessageHandler(former);
  EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}
