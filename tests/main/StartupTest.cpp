#include "settings/ConfigMan.h"
#include "main/FileListSettings.h"
#include "main/CommandLine.h"
#include "TestUtil.h"
#include "platform/FileName.h"
#include "platform/IniFile.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    FTree.File("src/main.c");
    FTree.File("src/x");
    FTree.Dir("stored");
    FFilterList = {"*.*", "*.txt", "*.c; *.h; *.cpp", "*.pas"};
  }
  void Store(const QString& lastDirectory, const QString& filter, bool subdir) {
    TFileListSettings s;
    s.LastDirectory = lastDirectory;
    s.Filter = filter;
    s.IncludeSubdir = subdir;
    s.Save();
  }
  TStartup Start(const QStringList& args) { return TStartup::Resolve(TStartupArgs(args), FFilterList); }

  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TFileTree FTree;
  QStringList FFilterList;
};

} // namespace

TEST_F(StartupTest, DirectoryAndFilterFromTheArguments) {
  Store(FTree.Abs("stored"), "*.pas", false);
  const QString src = FTree.Abs("src");
  const struct {
    QStringList args;
    QString dir;
    QString filter;
  } cases[] = {
      {{src}, src, "*.pas"},                                 // an existing directory: the stored filter
      {{src + "/*.c"}, src, "*.c"},                          // a directory with a mask
      {{src, "*.c", "*.h"}, src, "*.c;*.h"},                 // masks joined without blanks
      {{src + "/x"}, src, "*.pas"},                          // x is a file: named, the filter stays
      {{src + "/x*"}, src, "x*"},                            // a mask keeps its meaning
      {{"-R", src, "/NR", "*.c"}, src, "*.c"},               // switches anywhere
      {{FTree.Abs("nodir/")}, QDir::currentPath(), "*.pas"}, // not LastDirectory
      {{FTree.Abs("nodir/*.c")}, QDir::currentPath(), "*.c"},
      {{}, FTree.Abs("stored"), "*.pas"}, // nothing given: the stored ones
      {{"", "/r"}, FTree.Abs("stored"), "*.pas"},
      {{src, "*.TXT"}, src, "*.txt"},            // shown as the entry of the list
      {{src, "*.TXT", "*.c"}, src, "*.TXT;*.c"}, // not an entry: as typed
  };
  for (const auto& c : cases) {
    const TStartup s = Start(c.args);
    EXPECT_EQ(s.Directory, c.dir) << c.args.join(' ').toStdString();
    EXPECT_EQ(s.Filter, c.filter) << c.args.join(' ').toStdString();
  }
  EXPECT_EQ(Start({src, "*.TXT"}).FilterIndex, 1);
  EXPECT_EQ(Start({src, "*.TXT", "*.c"}).FilterIndex, -1);
}

TEST_F(StartupTest, DefaultsWithoutSettings) {
  const TStartup s = Start({});
  EXPECT_EQ(s.Directory, QDir::currentPath());
  EXPECT_EQ(s.Filter, "*.*");
  EXPECT_EQ(s.FilterIndex, 0);
  EXPECT_FALSE(s.Recursive);
  EXPECT_EQ(s.Settings.ViewStyle, 3);
  EXPECT_EQ(s.Settings.SortInfo, (TSortInfo{0, false, true}));
}

TEST_F(StartupTest, SwitchesOverrideTheStoredSubdirectorySetting) {
  const struct {
    QStringList args;
    bool stored;
    bool recursive;
  } cases[] = {
      {{"/R"}, false, true},
      {{"-r"}, false, true},
      {{"-nr"}, true, false},
      {{"/Nr"}, true, false},
      {{"/R", "-NR"}, false, true}, // R wins
      {{}, true, true},
      {{}, false, false},
      {{"/home/R"}, true, true}, // a path, not a switch
      {{"--print-to=R"}, false, false},
  };
  for (const auto& c : cases) {
    Store("", "*.*", c.stored);
    EXPECT_EQ(Start(c.args).Recursive, c.recursive) << c.args.join(' ').toStdString();
  }
  EXPECT_TRUE(TStartupArgs({"x", "-R"}).HasSwitch("r"));
  EXPECT_FALSE(TStartupArgs({"/R"}).HasSwitch("NR"));
  EXPECT_EQ(TStartupArgs({"/R", "a", "-x", "", "/NR", "/b"}).Parameters(), QStringList({"a", "/b"}));
}

TEST_F(StartupTest, SettingsRoundTrip) {
  TFileListSettings s;
  s.LastDirectory = " /with blanks ";
  s.Filter = "*.c; *.h";
  s.IncludeSubdir = true;
  s.ViewStyle = 1;
  s.SortInfo = {3, true, false};
  s.Save();
  TFileListSettings r;
  r.Load();
  EXPECT_EQ(r.LastDirectory, s.LastDirectory);
  EXPECT_EQ(r.Filter, s.Filter);
  EXPECT_TRUE(r.IncludeSubdir);
  EXPECT_EQ(r.ViewStyle, 1);
  EXPECT_EQ(r.SortInfo, s.SortInfo);
  // The keys in the order of the table, in their section.
  QFile f(FIni.filePath("Tessaline.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("[FileList]"));
  EXPECT_LT(text.indexOf("LastDirectory="), text.indexOf("SortGrouped="));
}

// The settings file is UTF-8 text; a directory whose name is not UTF-8 is kept in a
// form that is, and comes back exactly. Ordinary names are stored as they are.
TEST_F(StartupTest, LastDirectoryOfAnyBytesRoundTrips) {
  const QByteArray names[] = {"bad\xFF\xFE", "lat1\xE9", "sjis\x82\xA0", "100% \xE9", "日本語 100%", "plain"};
  for (const QByteArray& name : names) {
    FTree.RawDir("stored/" + name);
    const QString dir = FTree.RawAbs("stored/" + name);
    Store(dir, "*.*", false);
    const std::string stored = ReadBytes(FIni.filePath("Tessaline.ini"));
    const QByteArray bytes(stored.data(), static_cast<qsizetype>(stored.size()));
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not UTF-8: " << stored;
    if (!HasEscapedBytes(dir))
      EXPECT_TRUE(bytes.contains("LastDirectory=\"" + dir.toUtf8() + "\"\n")) << stored;
    TFileListSettings read;
    read.Load();
    EXPECT_EQ(read.LastDirectory, dir) << stored;
    EXPECT_EQ(Start({}).Directory, dir) << stored;
  }
}

// Files, as a desktop launcher hands them over: they are named files, in the first
// one's directory with the stored filter. A directory among them is passed over.
TEST_F(StartupTest, FilesFromTheDesktopAreNamedFiles) {
  Store(FTree.Abs("stored"), "*.pas", false);
  FTree.File("other/b.txt");
  const struct {
    QStringList args;
    QStringList files;
    QString dir;
  } cases[] = {
      {{FTree.Abs("src/main.c"), FTree.Abs("other/b.txt"), "-R"},
       {FTree.Abs("src/main.c"), FTree.Abs("other/b.txt")},
       FTree.Abs("src")},
      {{FTree.Abs("other/b.txt")}, {FTree.Abs("other/b.txt")}, FTree.Abs("other")},
      {{FTree.Abs("src/x"), FTree.Abs("stored"), FTree.Abs("src/main.c")},
       {FTree.Abs("src/x"), FTree.Abs("src/main.c")},
       FTree.Abs("src")},
      {{FTree.Abs("src"), "*.c"}, {}, FTree.Abs("src")}, // a directory and masks
      {{FTree.Abs("src/*.c")}, {}, FTree.Abs("src")},
  };
  for (const auto& c : cases) {
    const TStartup s = Start(c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(s.Files, c.files) << what;
    EXPECT_EQ(s.Directory, c.dir) << what;
    EXPECT_EQ(s.Filter, c.files.isEmpty() ? "*.c" : "*.pas") << what;
  }
  EXPECT_TRUE(Start({FTree.Abs("src/main.c"), "-R"}).Recursive);
}

TEST(CommandLineTest, LongSwitches) {
  const struct {
    QStringList Args;
    TCommandAction Action;
  } cases[] = {
      {{}, TCommandAction::Run},
      {{"/tmp", "*.c", "-R", "/NR"}, TCommandAction::Run},
      {{"--print-to=a.pdf", "/tmp"}, TCommandAction::Run},
      {{"--printer", "x"}, TCommandAction::Run}, // the batch mode reports the missing value
      {{"--platform", "offscreen"}, TCommandAction::Run},
      {{"--"}, TCommandAction::Run},
      {{"--help"}, TCommandAction::Help},
      {{"/tmp", "--version"}, TCommandAction::Version},
      {{"--version", "--help"}, TCommandAction::Help},
      {{"--verbos"}, TCommandAction::Error},
      {{"-h"}, TCommandAction::Help},
      {{"-?"}, TCommandAction::Help},
      {{"-V"}, TCommandAction::Version},
      {{"-v"}, TCommandAction::Run}, // the batch mode says that it needs a target
      {{"-o", "sides=two-sided-long-edge", "a.txt"}, TCommandAction::Error}, // no queue named
      {{"-P"}, TCommandAction::Error},
      // An empty value is no value: handed on, the bare switch would take the next word.
      {{"-P", "Office", "-o", "", "a.txt"}, TCommandAction::Error},
      {{"-o", "", "a.txt"}, TCommandAction::Error},
      {{"-d", "", "a.txt"}, TCommandAction::Error},
      {{"--help", "--print-to-file=x"}, TCommandAction::Error},
      // The batch mode's switches; after "--" only names; --set and -o take the next
      // argument as their value.
      {{"--list", "--line-numbers", "--no-header", "--landscape", "--quiet", "--paper=A4", "--pages=1",
        "--copies=2", "--font-size=9", "--title=t", "--settings=s.ini", "--set=Format.TabWidth=8"},
       TCommandAction::Run},
      {{"--list", "--", "--verbose"}, TCommandAction::Run},
      {{"--list", "--set", "--verbose=1", "-o", "--x.pdf"}, TCommandAction::Run},
      {{"--list-keys"}, TCommandAction::ListKeys},
      {{"--list-keys", "--help"}, TCommandAction::Help},
      {{"--list-languages"}, TCommandAction::ListLanguages},
      {{"--list-languages", "--version"}, TCommandAction::Version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    EXPECT_EQ(TCommandLine::Parse(c.Args).Action, c.Action);
  }
  EXPECT_EQ(TCommandLine::Parse({"--verbos"}).Message,
            "不明なオプションです: --verbos (--verbose のことですか? Tessaline --help で使い方を表示します)");
  EXPECT_EQ(TCommandLine::Parse({"--zzzzzz"}).Message,
            "不明なオプションです: --zzzzzz (Tessaline --help で使い方を表示します)");
  EXPECT_EQ(TCommandLine::VersionText(), "Tessaline 1.3.0.1");
  EXPECT_TRUE(TCommandLine::Usage().contains("--print-to=FILE"));
  // The keys --set takes, for the shell's completion.
  EXPECT_TRUE(TCommandLine::KeysText().contains("\nFormat.BodyFont.Size\n"));
}

// One spelling comes out of every way of typing a switch, and the toolkit gets only
// its own switches, only in the window and only before "--".
TEST(CommandLineTest, SpellsSwitchesOnceAndKeepsTheToolkitToItsOwn) {
  const struct {
    QStringList Args;
    bool Batch;
    QStringList Arguments;
    QStringList Toolkit;
  } cases[] = {
      {{"--pages", "2-5", "--print-to", "a.pdf"}, true, {"--pages=2-5", "--print-to=a.pdf"}, {}},
      {{"-o", "out.pdf", "a.txt"}, true, {"--output=out.pdf", "a.txt"}, {}},
      {{"-o", "-", "a.txt"}, true, {"--output=-", "a.txt"}, {}},
      {{"-P", "Office", "-o", "sides=two-sided-long-edge", "a.txt"},
       true,
       {"--printer=Office", "-osides=two-sided-long-edge", "a.txt"},
       {}},
      {{"-dOffice", "-omedia=A4"}, true, {"--printer=Office", "-omedia=A4"}, {}},
      {{"--printer", "Office", "-o", "x.pdf"}, true, {"--printer=Office", "-ox.pdf"}, {}},
      {{"-q", "-v", "-2", "--list"}, true, {"--quiet", "--verbose", "--columns=2", "--list"}, {}},
      {{"--pages", "-3", "--list"}, true, {"--pages=-3", "--list"}, {}},
      {{"dir", "-reverse", "--style", "fusion", "-R"},
       false,
       {"dir", "-R"},
       {"-reverse", "-style", "fusion"}},
      {{"--platform=offscreen", "dir"}, false, {"dir"}, {"-platform", "offscreen"}},
      {{"--", "-reverse", "-style"}, false, {"--", "./-reverse", "./-style"}, {}},
      {{"--list", "--", "-reverse"}, true, {"--list", "--", "-reverse"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TCommandLine line = TCommandLine::Parse(c.Args);
    ASSERT_EQ(line.Action, TCommandAction::Run) << line.Message.toStdString();
    EXPECT_EQ(line.Batch, c.Batch);
    EXPECT_EQ(line.Arguments, c.Arguments);
    EXPECT_EQ(line.Toolkit, c.Toolkit);
  }
  // The toolkit has no say in the batch mode.
  for (const QStringList& bad : {QStringList{"--list", "-platform", "xcb"}, QStringList{"--list", "-reverse"},
                                 QStringList{"--print-to=a.pdf", "--style", "keep.txt", "other.txt"}})
    EXPECT_EQ(TCommandLine::Parse(bad).Action, TCommandAction::Error) << bad.join(' ').toStdString();
}
