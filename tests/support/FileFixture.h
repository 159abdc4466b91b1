#pragma once
// Files in a temporary folder, read through the converters as the program starts
// them (no conversion kit), whatever converter an earlier test chose.

#include "conv/FileConv.h"
#include "TestUtil.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

class TFileFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    DoneConverters();
    SetConverterLibraryDir(QString());
  }
  void TearDown() override { DoneConverters(); }

  QString Path(const QString& name) const { return FDir.filePath(name); }
  // Writes the file name of these bytes; its path.
  QString Write(const QString& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }

  QTemporaryDir FDir;
};
