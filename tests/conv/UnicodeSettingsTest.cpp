// The switch for UTF-8 and UTF-16 files in section "JConvert": on unless the file
// says otherwise, and a file that never mentioned it is left as it was.

#include "conv/FileConv.h"

#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UnicodeSettings : public ::testing::Test {
protected:
  void SetUp() override {
    DoneConverters();
    SetConverterLibraryDir(QString());
  }
  void TearDown() override { DoneConverters(); }

  QTemporaryDir FDir;
  QString FPath = FDir.filePath(QStringLiteral("Tessaline.ini"));
  TScopedIniFile FIni{FPath};
};

TEST_F(UnicodeSettings, LoadReadsTheSwitch) {
  const struct {
    const char* stored;
    bool detect;
  } cases[] = {
      {"", true},
      {"[JConvert]\nDllIndex=0\n", true},
      {"[JConvert]\nDetectUnicode=0\n", false},
      {"[JConvert]\nDetectUnicode=1\n", true},
      {"[JConvert]\nDetectUnicode=maybe\n", true},
  };
  for (const auto& c : cases) {
    DoneConverters();
    WriteBytes(FPath, c.stored);
    LoadConverterSettings();
    EXPECT_EQ(GetDetectUnicode(), c.detect) << c.stored;
  }
}

TEST_F(UnicodeSettings, SaveWritesTheSwitchOnlyWhenItMatters) {
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=0\nConvType=0\n");

  SetDetectUnicode(false);
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=0\nConvType=0\nDetectUnicode=0\n");
  DoneConverters();
  LoadConverterSettings();
  EXPECT_FALSE(GetDetectUnicode());

  // Turned on again, the stored value must follow.
  SetDetectUnicode(true);
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=0\nConvType=0\nDetectUnicode=1\n");
  DoneConverters();
  SetDetectUnicode(false);
  LoadConverterSettings();
  EXPECT_TRUE(GetDetectUnicode());
}

} // namespace
