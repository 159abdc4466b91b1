// The file list's look at what its files hold: binary files unticked, compressed
// text typed as the text inside, encodings shown and chosen per row, the choice
// reaching the printout.
#include "main/FileList.h"
#include "main/InputNotes.h"
#include "TestUtil.h"
#include "conv/FileConv.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "options/PrintOptions.h"
#include "pdf/PdfFilePrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/PrintConfig.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const std::string Latin1Text = "Die Gr\xfc\xdf"
                               "e f\xfcr alle, sch\xf6ne Stra\xdf"
                               "e und \xc4pfel.\n";

class FileListContentTest : public ::testing::Test {
protected:
  void SetUp() override {
    FConfig.MaxFiles = 0;
    FList.SetPrintConfig(&FConfig);
    FList.SetMasks({"*.*"});
    FList.SetContentCheck(true);
    // An ELF header's first bytes: the literal holds 14 of them.
    FTree.Bytes("data.bin", std::string("\x7f"
                                        "ELF\0\0\0\0\x01\x02\0\0\0\0",
                                        14) +
                                std::string(202, '\0'));
    ASSERT_TRUE(QFile::copy("/bin/true", FTree.Abs("true")));
    FTree.Bytes("notes.txt", "plain notes\n");
    FTree.Bytes("latin1.txt", Latin1Text);
    FTree.Bytes("japanese.txt", "日本語の文章です\n");
    // gzip makes the compressed file, as a user's would be made.
    FTree.Bytes("inner.txt", "日本語の文章です\n");
    ASSERT_EQ(QProcess::execute("gzip", {"-9", FTree.Abs("inner.txt")}), 0);
  }
  int Row(const QString& name) const {
    for (int i = 0; i < FList.Count(); ++i)
      if (FList.Item(i).Caption == name) return i;
    ADD_FAILURE() << name.toStdString();
    return -1;
  }
  const TListItem& Item(const QString& name) const { return FList.Item(Row(name)); }
  void SelectOnly(const QString& name) {
    for (int i = 0; i < FList.Count(); ++i)
      FList.SetSelected(i, FList.Item(i).Caption == name);
  }
  QString PrintToPdfText(const TPrintDocument& built) {
    auto& doc = const_cast<TPrintDocument&>(built);
    const QString pdf = FTree.Abs("out.pdf.tmp");
    TScopedPrinter printer(CreatePdfFilePrinter(pdf));
    EXPECT_GT(doc.PageCount(), 0);
    EXPECT_TRUE(PrintPages(doc, printer.Get(), "Tessaline", [](int, int) { return true; }));
    return PdfText(pdf);
  }

  TFileTree FTree;
  TPrintConfig FConfig;
  TFileList FList;
};

} // namespace

TEST_F(FileListContentTest, TypesTicksAndEncodingsFollowTheFilesHeads) {
  FList.RefreshFileList(FTree.Path(), false);
  // The rows are there at once, from the names, all ticked.
  ASSERT_EQ(FList.Count(), 6);
  EXPECT_EQ(FList.CheckedCount(), 6);
  QSignalSpy finished(&FList, &TFileList::ContentCheckFinished);
  FList.WaitForContentCheck();
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(FList.ContentCheckRunning());

  const struct {
    const char* Name;
    bool Checked;
    QString Encoding;
  } cases[] = {
      {"data.bin", false, ""},         {"true", false, ""},
      {"notes.txt", true, "ASCII"},    {"latin1.txt", true, "windows-1252"},
      {"japanese.txt", true, "UTF-8"}, {"inner.txt.gz", true, "UTF-8"},
  };
  for (const auto& c : cases) {
    const TListItem& row = Item(c.Name);
    EXPECT_EQ(row.Checked, c.Checked) << c.Name;
    EXPECT_EQ(GetListItemText(row, lcEncoding), c.Encoding) << c.Name;
  }
  EXPECT_EQ(FList.CheckedCount(), 4);
  EXPECT_EQ(FList.CheckedCountText(), Format(Str::CheckedCount(), {4}));
  EXPECT_EQ(GetListItemText(Item("true"), lcType), Str::BinaryFileType());
  EXPECT_EQ(GetListItemText(Item("data.bin"), lcType), Str::BinaryFileType());
  // The compressed file has the type of the text inside, which its name without the
  // suffix tells, and the compression.
  QString inner;
  int icon = -1;
  GetFileTypeInfo("inner.txt", inner, icon);
  EXPECT_EQ(GetListItemText(Item("inner.txt.gz"), lcType),
            Format(Str::CompressedFileType(), {inner, "gzip"}));
  EXPECT_EQ(GetListItemText(Item("notes.txt"), lcType), inner);
}

// Names the type database does not know: the extension (or nothing) until the heads
// are read, then a text document with the text icon, or a binary file.
TEST_F(FileListContentTest, ANameOfNoKnownTypeIsTypedByItsHead) {
  TFileTree tree;
  tree.Bytes("server.zq9", "key=value\n");
  tree.Bytes("NOTESZQ", "plain notes\n");
  tree.Bytes("blob.zq8", std::string("\x7f"
                                     "ELF",
                                     4) +
                             std::string(60, '\0'));
  FList.RefreshFileList(tree.Path(), false);
  ASSERT_EQ(FList.Count(), 3);
  // Typed as a ".txt" file is.
  QString text;
  int textIcon = -1;
  GetFileTypeInfo("notes.txt", text, textIcon);
  const struct {
    const char* Name;
    QString Before;
    QString After;
    bool TextIcon;
  } cases[] = {
      {"server.zq9", ".ZQ9", text, true},
      {"NOTESZQ", "", text, true},
      {"blob.zq8", ".ZQ8", Str::BinaryFileType(), false},
  };
  // Asked before the look has reached them.
  FList.SetContentCheck(false);
  FList.RefreshFileList(tree.Path(), false);
  for (const auto& c : cases)
    EXPECT_EQ(GetListItemText(Item(c.Name), lcType), c.Before) << c.Name;
  FList.SetContentCheck(true);
  FList.RefreshFileList(tree.Path(), false);
  for (const auto& c : cases)
    GetListItemText(Item(c.Name), lcType); // looked up from the name first
  FList.WaitForContentCheck();
  for (const auto& c : cases) {
    EXPECT_EQ(GetListItemText(Item(c.Name), lcType), c.After) << c.Name;
    const int icon = GetListItemImageIndex(Item(c.Name));
    EXPECT_EQ(icon >= 0 && SystemImageList::IconName(icon) == SystemImageList::IconName(textIcon), c.TextIcon)
        << c.Name;
  }
}

TEST_F(FileListContentTest, AHandMadeTickAndAMovedRowKeepWhatTheyShould) {
  FList.RefreshFileList(FTree.Path(), false);
  // Before the look reaches them: the binary ticked by hand stays ticked, a text
  // file unticked by hand stays unticked, and rows that moved get their own results.
  FList.SetChecked(Row("data.bin"), false);
  FList.SetChecked(Row("data.bin"), true);
  FList.SetChecked(Row("notes.txt"), false);
  FList.SetSortDescend(true);
  FList.WaitForContentCheck();
  EXPECT_TRUE(Item("data.bin").Checked);
  EXPECT_FALSE(Item("notes.txt").Checked);
  EXPECT_FALSE(Item("true").Checked);
  EXPECT_EQ(GetListItemText(Item("latin1.txt"), lcEncoding), "windows-1252");
  EXPECT_EQ(GetListItemText(Item("true"), lcType), Str::BinaryFileType());

  // A new listing forgets the hand-made ticks and looks again.
  FList.RefreshFileList(FTree.Path(), false);
  FList.WaitForContentCheck();
  EXPECT_FALSE(Item("data.bin").Checked);
  EXPECT_TRUE(Item("notes.txt").Checked);
}

TEST_F(FileListContentTest, WithoutTheCheckNothingIsRead) {
  FList.SetContentCheck(false);
  FList.RefreshFileList(FTree.Path(), false);
  FList.WaitForContentCheck();
  EXPECT_TRUE(Item("true").Checked);
  EXPECT_EQ(GetListItemText(Item("latin1.txt"), lcEncoding), "");
}

TEST_F(FileListContentTest, DroppedFilesAreLookedAtToo) {
  TFileTree other;
  ASSERT_TRUE(QFile::copy("/bin/true", other.Abs("prog")));
  other.Bytes("a.txt", Latin1Text);
  FList.RefreshFileList(FTree.Path(), false);
  FList.AddDroppedFiles({other.Abs("prog"), other.Abs("a.txt")});
  FList.WaitForContentCheck();
  EXPECT_FALSE(Item("prog").Checked);
  EXPECT_TRUE(Item("a.txt").Checked);
  EXPECT_EQ(GetListItemText(Item("a.txt"), lcEncoding), "windows-1252");
}

// The encoding named for a row is the one its file prints in.
TEST_F(FileListContentTest, TheChosenEncodingReachesThePrintout) {
  TPrintOptions options;
  options.SetDefaultFonts();
  FList.SetPrintOptions(&options);
  FList.RefreshFileList(FTree.Path(), false);
  FList.WaitForContentCheck();
  const struct {
    QString Name;
    QString Shown;
    QString Printed;
  } cases[] = {
      {"cp1252", "windows-1252", QString::fromUtf8("für")},
      {"ISO-8859-5", "ISO-8859-5", QString::fromUtf8("fќr")}, // 0xFC is a Cyrillic letter there
      {"UTF-8", "UTF-8", QString::fromUtf8("f\uFFFDr")},
  };
  for (const auto& c : cases) {
    SelectOnly("latin1.txt");
    FList.SetEncodingOfSelected(c.Name);
    EXPECT_EQ(GetListItemText(Item("latin1.txt"), lcEncoding), c.Shown);
    const auto doc = FList.BuildDocument(false, true);
    ASSERT_EQ(doc->FileCount(), 1);
    EXPECT_TRUE(PrintToPdfText(*doc).contains(c.Printed)) << c.Name.toStdString();
  }
  // "自動判別" gives the row back to the detection.
  FList.SetEncodingOfSelected(QString());
  EXPECT_EQ(Item("latin1.txt").Encoding, "");
  EXPECT_EQ(GetListItemText(Item("latin1.txt"), lcEncoding), "windows-1252");
}

TEST_F(FileListContentTest, AnUnknownEncodingIsRefusedByName) {
  FList.RefreshFileList(FTree.Path(), false);
  SelectOnly("latin1.txt");
  FList.SetEncodingOfSelected("KOI8-R");
  try {
    FList.SetEncodingOfSelected("x-no-such-code");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Format(Str::UnknownEncoding(), {"x-no-such-code"}));
  }
  EXPECT_EQ(Item("latin1.txt").Encoding, "KOI8-R");
}

TEST_F(FileListContentTest, ACompressedFileThatBreaksOffIsNamed) {
  // A gzip stream cut in its middle: what decompressed prints, and the file is named.
  std::string gz;
  {
    FTree.Bytes("long.txt", std::string(200000, 'a') + "\n");
    ASSERT_EQ(QProcess::execute("gzip", {"-1", FTree.Abs("long.txt")}), 0);
    QFile f(FTree.Abs("long.txt.gz"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    gz = f.readAll().toStdString();
  }
  FTree.Bytes("cut.txt.gz", gz.substr(0, gz.size() / 2));
  TPrintOptions options;
  options.SetDefaultFonts();
  TPrintDocument doc;
  doc.SetOptions(options);
  doc.AddFile(FTree.Abs("long.txt.gz"));
  doc.AddFile(FTree.Abs("cut.txt.gz"));
  TScopedPrinter printer(CreatePdfFilePrinter(FTree.Abs("cut.pdf.tmp")));
  ASSERT_GT(doc.PageCount(), 0);
  const QStringList faults = DecompressionFaults(doc.FileMan());
  ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
  EXPECT_TRUE(faults[0].startsWith(
      Format(Str::FileFaultDecompress(), {FTree.Abs("cut.txt.gz"), "@"}).section('@', 0, 0)))
      << faults[0].toStdString();
}
