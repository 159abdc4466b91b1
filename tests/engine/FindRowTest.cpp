// Finding the line of a row in a document of many files: every row, at every file
// boundary, against a walk over the files from the first, and after files are added
// and removed.

#include "engine/FileMan.h"

#include "conv/FileConv.h"
#include "support/FileFixture.h"
#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class FindRowTest : public TFileFixture {
protected:
  // Adds a file of n lines and lays it out from the current row: one separating
  // row before it, then each line over one or two rows.
  void AddLaidOut(int n) {
    std::string text;
    for (int l = 0; l < n; ++l)
      text += "line\n";
    const QString path = FDir.filePath(QString::number(FFm.Count()) + QStringLiteral(".txt"));
    WriteBytes(path, text);
    FFm.AddFile(path);
    const int index = FFm.Count() - 1;
    FFm.SetStartRow(index, FRow);
    FRow += 1;
    for (int l = 1; l <= n; ++l) {
      const int rows = 1 + l % 2;
      FFm.SetLayout(index, l, FRow, rows);
      FRow += rows;
    }
  }

  // Adds a file whose text is given, form feeds and all, and lays it out as a page
  // break would: each section after the first starts a few blank rows after the
  // last, as when a page break moves it to the next page.
  void AddSectioned(const std::string& text) {
    const QString path = FDir.filePath(QString::number(FFm.Count()) + QStringLiteral(".txt"));
    WriteBytes(path, text);
    FFm.AddFile(path);
    const int index = FFm.Count() - 1;
    FFm.SetStartRow(index, FRow);
    int line = 1;
    for (int s = 0; s < FFm.GetSectionCount(index); ++s) {
      if (s > 0) FRow += s % 3;
      for (int k = 0; k < FFm.GetSectionLineCount(index, s); ++k, ++line) {
        FFm.SetLayout(index, line, FRow, 1 + line % 2);
        FRow += 1 + line % 2;
      }
    }
  }

  // What a walk from the first file finds: the last file with lines that starts at
  // or before the row (else the first with lines), and in it the last line that
  // starts at or before the row (else its first).
  std::pair<int, int> Walk(int row) {
    int file = -1;
    for (int i = 0; i < FFm.Count(); ++i) {
      if (FFm.GetLineCount(i) == 0) continue;
      if (FFm.GetInfo(i).StartRow > row) break;
      file = i;
    }
    for (int i = 0; i < FFm.Count() && file < 0; ++i)
      if (FFm.GetLineCount(i) > 0) file = i;
    if (file < 0) return {0, 0};
    int line = 1;
    for (int l = 1; l <= FFm.GetLineCount(file); ++l) {
      int start = 0, rows = 0;
      FFm.GetLayout(file, l, start, rows);
      if (start <= row) line = l;
    }
    return {file, line};
  }

  void ExpectEveryRowAsTheWalk() {
    for (int row = -2; row <= FRow + 2; ++row) {
      int file = -1, line = -1;
      const std::pair<int, int> expected = Walk(row);
      EXPECT_EQ(FFm.FindRow(row, file, line), expected.second > 0);
      EXPECT_EQ(std::make_pair(file, line), expected) << "row " << row;
    }
  }

  TFileMan FFm;
  int FRow = 0;
};

TEST_F(FindRowTest, EveryRowOfManyFilesIsFoundAsAWalkFindsIt) {
  // Files without lines among them, at the start, in runs and at the end; files of
  // one line, whose start row and line row are neighbours.
  for (const int n : {0, 0, 1, 3, 0, 1, 1, 2, 0, 0, 0, 4, 1, 0, 2, 1, 0})
    AddLaidOut(n);
  ExpectEveryRowAsTheWalk();
}

TEST_F(FindRowTest, EveryRowOfFilesOfManySectionsIsFoundAsAWalkFindsIt) {
  // Sections of one line and of several, empty lines kept by form feeds, a form feed
  // first and last, and a file of many sections, one per page.
  AddLaidOut(2);
  AddSectioned("a\fb\nc\f\fd\n\ne\f");
  AddLaidOut(0);
  AddSectioned("\fx\n\fy\fz\n\n\n");
  std::string many;
  for (int s = 0; s < 300; ++s)
    many += "line " + std::to_string(s) + (s % 4 ? "\n" : "\nmore\n") + "\f";
  AddSectioned(many);
  AddLaidOut(1);
  ExpectEveryRowAsTheWalk();
}

TEST_F(FindRowTest, FilesAddedOrRemovedAfterASearchAreSeen) {
  for (const int n : {2, 0, 1})
    AddLaidOut(n);
  ExpectEveryRowAsTheWalk();
  AddLaidOut(0);
  AddLaidOut(3);
  ExpectEveryRowAsTheWalk();
  int file = -1, line = -1;
  ASSERT_TRUE(FFm.FindRow(FRow - 1, file, line));
  EXPECT_EQ(file, 4);
  FFm.DeleteFrom(3);
  ASSERT_TRUE(FFm.FindRow(FRow - 1, file, line));
  EXPECT_EQ(std::make_pair(file, line), std::make_pair(2, 1));
  FFm.DeleteFrom(0);
  EXPECT_FALSE(FFm.FindRow(0, file, line));
}

} // namespace
