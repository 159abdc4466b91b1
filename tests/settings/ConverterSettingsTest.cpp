/*
 * Writes small [JConvert] sections to the settings file, then checks which converter and code a
 * load selects and which bytes a save leaves behind. The selection is kept in shared state behind
 * free functions, not in an object, so it outlives a load and has to be reset before the file can
 * be seen to supply it. The load state of converter 1 is compared as well, since it tells whether
 * the library was tried at all.
 */
#include "conv/FileConv.h"
#include "settings/PrintConfig.h"
#include "SettingsFixture.h"
#include "TestUtil.h"

#include <QTemporaryDir>

namespace {

using ConverterSettings = SettingsTest;

} // namespace

TEST_F(ConverterSettings, LoadTakesOnlyWhatTheRegistryOffers) {
  const struct {
    const char* stored;
    int current;
    int jcodeCode;
    // lsNotTried means the stored index was turned down before the library was touched; lsLoaded
    // means index 1 was accepted.
    std::uint8_t jcodeState;
  } cases[] = {
      {"", 0, jcAuto, TConvClass::lsNotTried}, // no section
      {"DllIndex=5\nConvType=8\n", 0, jcAuto, TConvClass::lsNotTried},
      {"DllIndex=-1\n", 0, jcAuto, TConvClass::lsNotTried},
      {"DllIndex=abc\n", 0, jcAuto, TConvClass::lsNotTried},
      {"DllIndex=0\nConvType=8\n", 0, jcAuto, TConvClass::lsNotTried}, // the kit is not touched
      {"DllIndex=1\n", 1, jcAuto, TConvClass::lsLoaded},
      {"DllIndex=1\nConvType=4\n", 1, jcAuto, TConvClass::lsLoaded}, // 4 is not offered
      {"DllIndex=1\nConvType=8\n", 1, jcJis, TConvClass::lsLoaded},
      {"DllIndex=1\nConvType=12\n", 1, jcEuc, TConvClass::lsLoaded},
      {"dllindex = 1\nconvtype = \"0xC\"\n", 1, jcEuc, TConvClass::lsLoaded},
  };
  for (const auto& c : cases) {
    // Converter state survives from one pass to the next, so without this a row could be judged on
    // what the row before it selected.
    ResetConverters();
    WriteBytes(FPath, std::string("[JConvert]\n") + c.stored);
    LoadConverterSettings();
    EXPECT_EQ(GetCurrentConverter(), c.current) << c.stored;
    EXPECT_EQ(GetConverterCode(1), c.jcodeCode) << c.stored;
    EXPECT_EQ(GetConverter(1)->LoadState(), c.jcodeState) << c.stored;
  }
}

TEST_F(ConverterSettings, KitThatCannotLoadIsNeverMadeCurrent) {
  QTemporaryDir empty;
  SetConverterLibraryDir(empty.path());
  WriteBytes(FPath, "[JConvert]\nDllIndex=1\nConvType=8\n");
  LoadConverterSettings();
  // Index 1 is offered, so the load is tried and fails; the converter stays at 0 and the stored
  // code 8 is not applied.
  EXPECT_EQ(GetCurrentConverter(), 0);
  EXPECT_EQ(GetConverterCode(1), jcAuto);
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsFailed);

  // Current but not loadable: the index is saved, the stored code is left alone.
  SetCurrentConverter(1);
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=1\nConvType=8\n");
  // With the file emptied there is no old ConvType to preserve, so its absence below shows that
  // the save does not write that key.
  WriteBytes(FPath, "");
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=1\n");
}

TEST_F(ConverterSettings, SaveWritesCurrentConverterAndItsCode) {
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=0\nConvType=0\n");

  SetCurrentConverter(1);
  SetConverterCode(1, jcEuc);
  SaveConverterSettings();
  EXPECT_EQ(ReadBytes(FPath), "[JConvert]\nDllIndex=1\nConvType=12\n");
}

TEST_F(ConverterSettings, TravelWithTheApplicationConfiguration) {
  TPrintConfig config;
  config.LoadConfig();
  EXPECT_EQ(GetCurrentConverter(), 0);
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsNotTried);

  SetCurrentConverter(1);
  SetConverterCode(1, jcJis);
  config.SaveConfig();
  // Clears the choice from the running program, so the values found after the next load must come
  // from the file.
  ResetConverters();
  TPrintConfig next;
  next.LoadConfig();
  EXPECT_EQ(GetCurrentConverter(), 1) << ReadBytes(FPath);
  EXPECT_EQ(GetConverterCode(1), jcJis);
}
