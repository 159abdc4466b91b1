// Listing, opening and printing files whose names are not UTF-8, and listings of
// directories that symbolic links tie together.

#include "main/BatchPrint.h"
#include "main/FileList.h"
#include "engine/FileMan.h"
#include "platform/FileName.h"
#include "TestUtil.h"
#include "platform/IniFile.h"
#include "settings/PrintConfig.h"
#include "platform/Printer.h"
#include "printer/QtPrinter.h"
#include "TestUtil.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

struct THostileFile {
  const char* rel; // bytes, relative to the tree
  const char* shown;
  const char* text;
};

// Names as another system may have left them, each file with a line of its own.
const THostileFile kFiles[] = {
    {"bad\xFF\xFE.txt", "bad\\xff\\xfe.txt", "first body"},
    {"lat1\xE9.txt", "lat1\\xe9.txt", "second body"},
    {"sjis\x82\xA0.txt", "sjis\\x82\\xa0.txt", "third body"},
    {"ok.txt", "ok.txt", "fourth body"},
    {"dir\xE9/in\xFF.txt", "in\\xff.txt", "fifth body"}, // in a directory of such a name
};

QStringList Shown(const TFileList& list, int column) {
  QStringList texts;
  for (const TListItem& row : list.Items())
    texts << GetListItemText(row, column);
  return texts;
}

class FileNameListingTest : public ::testing::Test {
protected:
  void SetUp() override {
    FConfig.MaxFiles = 0;
    FList.SetPrintConfig(&FConfig);
    FList.SetMasks({"*.txt"});
    for (const THostileFile& f : kFiles)
      FTree.RawFile(f.rel, std::string(f.text) + "\n");
  }
  TFileTree FTree;
  TPrintConfig FConfig;
  TFileList FList;
};

} // namespace

TEST_F(FileNameListingTest, ListsEveryNameAndEachRowLeadsBackToItsFile) {
  FList.RefreshFileList(FTree.Path(), true);
  ASSERT_EQ(FList.Count(), 5) << Shown(FList, 0).join(", ").toStdString();
  EXPECT_EQ(Shown(FList, 0), QStringList({"bad\\xff\\xfe.txt", "lat1\\xe9.txt", "ok.txt",
                                          "sjis\\x82\\xa0.txt", "in\\xff.txt"}));
  EXPECT_EQ(GetListItemText(FList.Item(4), lcLocation), "dir\\xe9");
  for (const TListItem& row : FList.Items()) {
    const QString path = GetListItemPath(row, FList.BaseDir());
    const THostileFile* file = nullptr;
    for (const THostileFile& f : kFiles)
      if (path == FTree.RawAbs(f.rel)) file = &f;
    ASSERT_NE(file, nullptr) << DisplayFileName(path).toStdString();
    EXPECT_EQ(GetListItemText(row, lcName), QString::fromUtf8(file->shown));
    // The engine opens and reads it by that path.
    TFileMan files;
    files.AddFile(path);
    ASSERT_EQ(files.GetLineCount(0), 1) << file->shown;
    EXPECT_EQ(files.GetLine(0, 1, 8), file->text);
    EXPECT_EQ(FindListItem(FList.Items(), path, FList.BaseDir()), &row - &FList.Items().front());
  }
  // Without recursion the directory's file is not listed, the others are.
  FList.RefreshFileList(FTree.Path(), false);
  EXPECT_EQ(FList.Count(), 4);
  // The directory of such a name can be listed itself.
  FList.RefreshFileList(FTree.RawAbs("dir\xE9"), false);
  EXPECT_EQ(Shown(FList, 0), QStringList({"in\\xff.txt"}));
}

TEST_F(FileNameListingTest, PrintsSuchFilesThroughTheBatchPath) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
  QTemporaryDir ini;
  TScopedIniFile scopedIni(ini.filePath("Tessaline.ini"));
  WriteBytes(ini.filePath("Tessaline.ini"), "[FileList]\nSortColumn=0\nSortGrouped=1\n");
  const QString pdf = ini.filePath("out.pdf");
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(pdf, 600));
  TPrinter& printer = scoped.Get();
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) { lines << line; };
  EXPECT_NO_THROW(batch.Run(TStartupArgs({FTree.Path(), "*.txt", "/R"}), printer))
      << lines.join('\n').toStdString();
  EXPECT_EQ(lines.last(), "印刷が終了しました (5個のファイル、5ページ)");
  const QString text = PdfText(pdf);
  for (const THostileFile& f : kFiles) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(f.text))) << f.shown << " missing from:\n"
                                                          << text.toStdString();
    // The page header names the file in its readable form, not as question marks.
    EXPECT_TRUE(text.contains(QString::fromUtf8(f.shown))) << f.shown << " not in a header";
  }
}

// Folders that link to each other: every directory is entered once, so each file is
// listed once, and the walk ends however many ways lead round.
TEST_F(FileNameListingTest, SymbolicLinkWebsListEachFileOnce) {
  // Each folder links to every other one, and to the parent of them all.
  const struct {
    int folders;
    bool absoluteToo; // a second, absolute link to each sibling
  } cases[] = {{3, true}, {9, false}};
  for (const auto [folders, absoluteToo] : cases) {
    TFileTree web;
    QStringList expected;
    for (int i = 0; i < folders; ++i) {
      const QByteArray name = "f" + QByteArray::number(i);
      web.RawFile(name + "/file.txt", "x\n");
      for (int j = 0; j < folders; ++j) {
        if (j == i) continue;
        const QByteArray other = "f" + QByteArray::number(j);
        web.RawLink("../" + other, name + "/to" + other);
        if (absoluteToo) web.RawLink(EncodeFileName(web.Abs(other)), name + "/abs" + other);
      }
      web.RawLink("..", name + "/up");
    }
    FList.RefreshFileList(web.Path(), true);
    EXPECT_EQ(FList.Count(), folders);
    QStringList paths;
    for (const TListItem& row : FList.Items())
      paths << GetListItemPath(row, FList.BaseDir());
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), folders);
    EXPECT_EQ(FList.ScannedCount(), folders);
  }
}
