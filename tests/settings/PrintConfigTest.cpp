#include "settings/PrintConfig.h"
#include "SettingsFixture.h"
#include "TestUtil.h"

#include <QFile>

namespace {

using PrintConfigTest = SettingsTest;

const QStringList kDefaultFilters{"*.*", "*.txt", "*.c; *.h; *.cpp", "*.pas"};

} // namespace

TEST(TrimmedStringList, AssignDropsEmptyEntriesOnly) {
  TTrimmedStringList list;
  list.Assign(QStringList{"", "*.c", "", "  ", "*.h", ""});
  EXPECT_EQ(list, (QStringList{"*.c", "  ", "*.h"}));
  list.Assign(QStringList{"", ""});
  EXPECT_TRUE(list.isEmpty());
}

TEST(TrimmedStringList, TextAsLines) {
  TTrimmedStringList list;
  list.SetText(QStringLiteral("a\r\nb\rc\n\r\nd"));
  EXPECT_EQ(list, (QStringList{"a", "b", "c", "", "d"})); // setting text keeps empty lines
  EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\nc\r\n\r\nd\r\n"));
  list.SetText(QStringLiteral("x\r\n"));
  EXPECT_EQ(list, QStringList{"x"});
}

TEST_F(PrintConfigTest, FirstStartWithoutFile) {
  TPrintConfig config;
  EXPECT_TRUE(config.FilterList.isEmpty());
  EXPECT_EQ(config.MaxFiles, 0);
  config.LoadConfig();
  EXPECT_EQ(config.FilterList, kDefaultFilters);
  EXPECT_TRUE(config.ExcludeFiles.isEmpty());
  EXPECT_EQ(config.MaxFiles, 1000);
  EXPECT_EQ(config.MaxPreviewPages, 1000);
  EXPECT_FALSE(config.GitIgnore); // listings stay as they were
  // The converter settings stay as the registry starts: no conversion, automatic
  // detection chosen for the kit, and the kit's library not loaded.
  EXPECT_EQ(GetCurrentConverter(), 0);
  EXPECT_EQ(GetConverterCode(0), jcAuto);
  EXPECT_EQ(GetConverterCode(1), jcAuto);
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsNotTried);
  EXPECT_FALSE(QFile::exists(FPath));
}

TEST_F(PrintConfigTest, SaveWritesTheSectionAndLoadsBack) {
  TPrintConfig config;
  config.LoadConfig();
  config.ExcludeFiles.Assign(QStringList{"*.bak", "", "  ", "*.o;*.obj"});
  config.MaxFiles = 0;
  config.MaxPreviewPages = -5;
  config.GitIgnore = true;
  config.SaveConfig();
  const std::string text = ReadBytes(FPath);
  EXPECT_NE(text.find("[Config]\n"
                      "FilterList=\"*.*,*.txt,\"*.c; *.h; *.cpp\",*.pas\"\n"
                      "ExcludeFiles=\"*.bak,\"  \",*.o;*.obj\"\n"
                      "MaxFiles=0\n"
                      "MaxPreviewPages=-5\n"
                      "GitIgnore=1\n"),
            std::string::npos)
      << text;

  TPrintConfig loaded;
  loaded.LoadConfig();
  EXPECT_EQ(loaded.FilterList, kDefaultFilters);
  EXPECT_EQ(loaded.ExcludeFiles, (QStringList{"*.bak", "  ", "*.o;*.obj"}));
  EXPECT_EQ(loaded.MaxFiles, 0);
  EXPECT_EQ(loaded.MaxPreviewPages, -5);
  EXPECT_TRUE(loaded.GitIgnore);
}

TEST_F(PrintConfigTest, EmptyFilterListRestoresDefaultsOnlyWhenReadEmpty) {
  // Emptied in the dialog: the next load restores the four entries.
  TPrintConfig config;
  config.LoadConfig();
  config.FilterList.clear();
  config.SaveConfig();
  TPrintConfig next;
  next.LoadConfig();
  EXPECT_EQ(next.FilterList, kDefaultFilters);

  // One empty entry is not an empty list when read, so the defaults are not applied;
  // the empty entry is then dropped, leaving the list empty for this run.
  WriteBytes(FPath, "[Config]\nFilterList=\"\"\"\"\nExcludeFiles=\",,*.tmp\"\nMaxFiles=abc\n");
  TPrintConfig odd;
  odd.LoadConfig();
  EXPECT_TRUE(odd.FilterList.isEmpty());
  EXPECT_EQ(odd.ExcludeFiles, QStringList{"*.tmp"});
  EXPECT_EQ(odd.MaxFiles, 1000);
}
