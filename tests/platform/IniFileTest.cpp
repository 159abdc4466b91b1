#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString FPath = FDir.filePath(QStringLiteral("Tessaline.ini"));
  TIniFile FIni{FPath};
};

const char kHandWritten[] = "; settings by hand\n"
                            "[Other]\n"
                            "Name = kept\n"
                            "\n"
                            "  [format]  \n"
                            "tabwidth =  8  \n"
                            "# a note\n"
                            "Word Wrap=0\n"
                            "LineSpace\n"
                            "\n"
                            "; about the next one\n"
                            "[FORMAT]\n"
                            "TabWidth=3\n";

} // namespace

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions) {
  WriteBytes(FPath, kHandWritten);
  const QString none = QStringLiteral("<none>");
  struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Format", "TabWidth", "8"},       // case of names ignored, blanks around the value trimmed
      {"FORMAT", "TABWIDTH", "8"},       // the first section of a name wins
      {"other", "name", "kept"},         // blanks around the "=" belong to neither side
      {"Format", "Word Wrap", "0"},      // inner blanks are part of the name
      {"Format", "LineSpace", "<none>"}, // a line without "=" is no key
      {"Format", "# a note", "<none>"},  {"Missing", "TabWidth", "<none>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FIni.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), none),
              QString::fromUtf8(c.expected))
        << c.section << "/" << c.key;
}

TEST_F(IniFileTest, ValueTrimmingAndQuotes) {
  const struct {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"abc   ", "abc"},
      {"  \"  x  \"  ", "  x  "},
      {"\"%d : \"", "%d : "},
      {"\"\"", ""},
      {"", ""},
      {"\"", "\""},
      {"\"abc", "\"abc"},
      {"a\"b\"", "a\"b\""},
      {"\"a\"b\"", "a\"b"},
      {"\"日本語\"", "日本語"},
  };
  for (const auto& c : cases) {
    WriteBytes(FPath, std::string("[S]\nK=") + c.stored + "\n");
    EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
              QString::fromUtf8(c.expected))
        << c.stored;
  }
  // A missing key gives the default exactly as given, blanks and quotes included.
  EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("None"), QStringLiteral(" \"d\" ")),
            QStringLiteral(" \"d\" "));
}

TEST_F(IniFileTest, ReadsAtMost2047Bytes) {
  std::string kana;
  for (int i = 0; i < 1000; ++i)
    kana += "あ";
  WriteBytes(FPath, "[S]\nA=\"" + std::string(3000, 'a') + "\"\nJ=" + kana + "\n");
  EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("A"), {}), QString(2047, QLatin1Char('a')));
  // 2047 bytes end inside the 683rd character, which is dropped whole.
  EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("J"), {}), QString(682, QChar(0x3042)));
}

TEST_F(IniFileTest, ValueInShiftJisFromAnOlderFile) {
  WriteBytes(FPath, "[S]\nFace=\"" + Sjis("ＭＳ ゴシック") + "\"\n");
  EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("Face"), {}),
            QString::fromUtf8("ＭＳ ゴシック"));
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesDefaults) {
  EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_FALSE(QFile::exists(FPath)); // reading never creates the file
  ASSERT_TRUE(QDir().mkdir(FPath));   // a folder where the file should be
  EXPECT_EQ(FIni.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
}

// What is no settings file reads as defaults at once: nothing waits for a FIFO's
// writer, reads a device for ever, or loads a file of any size; a write refuses them.
TEST_F(IniFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
  const QString fifo = FDir.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString large = FDir.filePath(QStringLiteral("large.ini"));
  WriteBytes(large, "[S]\nK=v\n");
  ASSERT_TRUE(QFile::resize(large, MaxIniFileSize + 1)); // sparse
  const QString bounded = FDir.filePath(QStringLiteral("bounded.ini"));
  WriteBytes(bounded, "[S]\nK=v\n");
  ASSERT_TRUE(QFile::resize(bounded, MaxIniFileSize));
  struct TCase {
    QString Path;
    TIniFileCheck Check;
    QString Value;
  };
  const TCase cases[] = {
      {fifo, ifNotRegular, "d"},
      {QStringLiteral("/dev/zero"), ifNotRegular, "d"},
      {FDir.path(), ifNotRegular, "d"},
      {large, ifTooLarge, "d"},
      {bounded, ifOk, "v"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    QByteArray data;
    int code = 0;
    EXPECT_EQ(ReadIniFileBytes(c.Path, data, code, false), c.Check);
    const TIniFile ini(c.Path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), c.Value);
  }
  TIniFile fifoIni(fifo);
  EXPECT_THROW(fifoIni.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")),
               EIniFileException);
  QByteArray data;
  int code = 0;
  EXPECT_EQ(ReadIniFileBytes(FDir.filePath(QStringLiteral("none.ini")), data, code), ifUnreadable);
  EXPECT_EQ(code, ENOENT);
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
  WriteBytes(FPath, kHandWritten);
  FIni.WriteString(QStringLiteral("Format"), QStringLiteral("TabWidth"), QStringLiteral("4"));
  FIni.WriteString(QStringLiteral("Format"), QStringLiteral("Kinsoku"), QStringLiteral("1"));
  FIni.WriteString(QStringLiteral("other"), QStringLiteral("Added"), QStringLiteral("x"));
  FIni.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("\"v\""));
  // Replaced in place under the caller's spelling, added after the section's last
  // key (so comments that introduce the next section stay with it), new sections at
  // the end after a blank line.
  EXPECT_EQ(ReadBytes(FPath), "; settings by hand\n"
                              "[Other]\n"
                              "Name = kept\n"
                              "Added=x\n"
                              "\n"
                              "  [format]  \n"
                              "TabWidth=4\n"
                              "# a note\n"
                              "Word Wrap=0\n"
                              "Kinsoku=1\n"
                              "LineSpace\n"
                              "\n"
                              "; about the next one\n"
                              "[FORMAT]\n"
                              "TabWidth=3\n"
                              "\n"
                              "[New]\n"
                              "Key=\"v\"\n");
}

TEST_F(IniFileTest, KeepsLineEndsAndByteOrderMark) {
  WriteBytes(FPath, "\xEF\xBB\xBF[S]\r\nA=1\r\n; \x82\xA0 not UTF-8\r\n");
  FIni.WriteInteger(QStringLiteral("S"), QStringLiteral("B"), -5);
  EXPECT_EQ(ReadBytes(FPath), "\xEF\xBB\xBF[S]\r\nA=1\r\nB=-5\r\n; \x82\xA0 not UTF-8\r\n");
  EXPECT_EQ(FIni.ReadInteger(QStringLiteral("s"), QStringLiteral("a"), 0), 1);
}

// Only the file's first bytes are a byte order mark; a value may begin with U+FEFF.
TEST_F(IniFileTest, ValueStartingWithFeffRoundTrips) {
  const QString feff = QString(QChar(0xFEFF));
  const QString values[] = {feff, feff + QStringLiteral("text"), feff + feff + QStringLiteral("2"),
                            QStringLiteral("mid") + feff};
  for (const bool fileBom : {false, true}) {
    QFile::remove(FPath);
    if (fileBom) WriteBytes(FPath, "\xEF\xBB\xBF[S]\n");
    for (const QString& value : values) {
      FIni.WriteString(QStringLiteral("S"), QStringLiteral("K"), value);
      EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), value)
          << "file BOM " << fileBom << ", value of " << value.size() << " units";
    }
  }
  // A hand-written value that starts with the mark's bytes keeps it too.
  WriteBytes(FPath, "\xEF\xBB\xBF[S]\nK=\xEF\xBB\xBFx\n");
  EXPECT_EQ(FIni.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), feff + QStringLiteral("x"));
}

// Stray CRs before a line's end: what is read is what a rewrite of another key keeps
// (found by fuzzing; the inputs are those of tests/fuzz/crashes/inifile/).
TEST_F(IniFileTest, CarriageReturnsBeforeALineEndSurviveARewrite) {
  struct TCase {
    std::string Bytes;
    const char* Section;
    const char* Key;
    const char* Value;
  };
  const TCase cases[] = {
      {"a=1\n[S]\nK=v\r\r\n", "S", "K", "v"},
      {"a=1\n[\r\r\nK=v\n", "", "K", "v"},
      {"[S]\r\nK=v\r\r\r\n", "S", "K", "v"},
  };
  for (const TCase& c : cases) {
    WriteBytes(FPath, c.Bytes);
    const QString before = FIni.ReadString(c.Section, c.Key, QStringLiteral("(none)"));
    FIni.WriteString(QStringLiteral("Other"), QStringLiteral("X"), QStringLiteral("1"));
    EXPECT_EQ(FIni.ReadString(c.Section, c.Key, QStringLiteral("(none)")), before) << c.Bytes;
    EXPECT_EQ(before, QString::fromUtf8(c.Value)) << c.Bytes;
  }
}

TEST_F(IniFileTest, UnchangedValueIsNotWrittenAgain) {
  auto inode = [&] {
    struct stat info {};
    ::stat(QFile::encodeName(FPath).constData(), &info);
    return info.st_ino;
  };
  FIni.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1"));
  const auto first = inode();
  FIni.WriteString(QStringLiteral("s"), QStringLiteral("K"), QStringLiteral("1"));
  EXPECT_EQ(inode(), first);
  FIni.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1")); // another spelling
  EXPECT_NE(inode(), first); // replaced, never rewritten in place
  EXPECT_EQ(ReadBytes(FPath), "[S]\nk=1\n");
}

TEST_F(IniFileTest, WritesThroughASymbolicLink) {
  // Settings kept elsewhere (a dotfiles folder) and linked into place stay linked.
  const QString target = FDir.filePath(QStringLiteral("elsewhere.ini"));
  WriteBytes(target, "[S]\nK=0\n");
  ASSERT_TRUE(QFile::link(target, FPath));
  FIni.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
  EXPECT_TRUE(QFileInfo(FPath).isSymLink());
  EXPECT_EQ(ReadBytes(target), "[S]\nK=1\n");
}

TEST_F(IniFileTest, FirstWriteCreatesFileAndFolders) {
  TIniFile ini(FDir.filePath(QStringLiteral("a/b/Tessaline.ini")));
  ini.WriteBool(QStringLiteral("S"), QStringLiteral("On"), true);
  ini.WriteString(QStringLiteral("S"), QStringLiteral("Text"), QStringLiteral("line 1\nline 2\r\n[Evil]"));
  // Each write is on disk when it returns; a line break cannot start a new line.
  EXPECT_EQ(ReadBytes(ini.FileName()), "[S]\nOn=1\nText=line 1 line 2  [Evil]\n");
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("On"), false));
}

TEST_F(IniFileTest, RefusedWriteNamesTheFullPath) {
  // The folder of the settings file is a plain file: nothing can be created there.
  WriteBytes(FDir.filePath(QStringLiteral("plain")), "x");
  const QString path = FDir.filePath(QStringLiteral("plain/Tessaline.ini"));
  TIniFile ini(path);
  try {
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), Format(Str::CannotWriteIni(), {QFileInfo(path).absoluteFilePath()}));
  }
  // A settings file that exists but cannot be read is never replaced by a new one.
  ASSERT_TRUE(QDir().mkdir(FPath));
  EXPECT_THROW(FIni.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")),
               EIniFileException);
}

TEST(IniFileName, FollowsXdgConfigHome) {
  QTemporaryDir dir;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  QString automatic, fromHome, chosen;
  {
    // Only names are asked for here: nothing is read or written.
    TScopedIniFile none{QString()};
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    automatic = IniFileName();
    qputenv("XDG_CONFIG_HOME", "relative/path"); // invalid, so ignored
    fromHome = IniFileName();
    TScopedIniFile given{dir.filePath(QStringLiteral("x.ini"))};
    chosen = IniFileName();
  }
  if (wasSet)
    qputenv("XDG_CONFIG_HOME", saved);
  else
    qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(automatic, dir.path() + QStringLiteral("/Tessaline/Tessaline.ini"));
  EXPECT_EQ(fromHome, QDir::homePath() + QStringLiteral("/.config/Tessaline/Tessaline.ini"));
  EXPECT_EQ(chosen, dir.filePath(QStringLiteral("x.ini")));
}

// The test main plants a settings file where the user's would be and fails the run
// when a test changed it. This test writes there on purpose; it runs only when the
// guard below asks for it.
TEST(TestSeams, DISABLED_WritesTheUserSettingsFile) {
  TScopedIniFile none{QString()};
  TIniFile(IniFileName()).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
}

TEST(TestSeams, ARunThatTouchesTheUserSettingsFileFails) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gtest_also_run_disabled_tests"),
           QStringLiteral("--gtest_filter=TestSeams.DISABLED_WritesTheUserSettingsFile")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(p.readAllStandardError().contains("A test wrote to the user's settings file"));
}
