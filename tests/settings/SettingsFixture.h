#pragma once
// Every settings test works on its own settings file in a temporary folder, with a
// fresh converter registry that loads the kit from the program's folder.

#include "conv/FileConv.h"
#include "platform/IniFile.h"
#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    ResetConverters();
  }
  void TearDown() override { ResetConverters(); }
  static void ResetConverters() {
    DoneConverters();
    SetConverterLibraryDir(QString());
  }

  QTemporaryDir FDir;
  QString FPath = FDir.filePath(QStringLiteral("Tessaline.ini"));
  TScopedIniFile FIniFile{FPath};
};

// Makes every write into a folder fail while its files stay readable: by taking the
// write permission away, or, where that does not stop the writer (root), by a file
// size limit of one byte. Keep it alive only around the write under test: output
// written to files meanwhile is lost.
class TWriteBlocker {
public:
  explicit TWriteBlocker(const QString& dir);
  ~TWriteBlocker();
  TWriteBlocker(const TWriteBlocker&) = delete;
  TWriteBlocker& operator=(const TWriteBlocker&) = delete;
  bool Active() const { return FActive; }

private:
  QString FDir;
  bool FActive = false;
  bool FByPermissions = false;
  bool FByLimit = false;
  unsigned FOldMode = 0700;
  unsigned long long FOldSoft = 0;
  void (*FOldHandler)(int) = nullptr;
};
