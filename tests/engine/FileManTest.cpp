// The text file store on real files: the scan into sections and lines, reading lines
// back through the converter, the layout's rows, and files that go wrong.

#include "engine/FileMan.h"

#include "conv/FileConv.h"
#include "platform/Codepage.h"
#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "support/FileFixture.h"
#include "TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using TSections = std::vector<std::vector<std::string>>;

// A line as CP932 bytes, for comparing with Shift_JIS text.
std::string Cp932Line(TFileMan& fm, int index, int lineNo, int tabWidth) {
  return QStringToCp932(fm.GetLine(index, lineNo, tabWidth));
}

class FileManTest : public TFileFixture {
protected:
  // Every line of the file, section by section, read with the file-wide numbering.
  static TSections Sections(TFileMan& fm, int index, int tabWidth = 0) {
    TSections result;
    int n = 1;
    for (int s = 0; s < fm.GetSectionCount(index); ++s) {
      result.emplace_back();
      for (int i = 0; i < fm.GetSectionLineCount(index, s); ++i)
        result.back().push_back(Cp932Line(fm, index, n++, tabWidth));
    }
    EXPECT_EQ(n - 1, fm.GetLineCount(index));
    return result;
  }

  static std::vector<std::string> Lines(TFileMan& fm, int index) {
    std::vector<std::string> lines;
    for (int n = 1; n <= fm.GetLineCount(index); ++n)
      lines.push_back(Cp932Line(fm, index, n, 0));
    return lines;
  }
};

struct TScanCase {
  const char* Name;
  std::string Bytes;
  TSections Expected;
};

TEST_F(FileManTest, ScanSplitsLinesAndSections) {
  const std::string longLine(4095, 'x');
  const TScanCase cases[] = {
      {"CR LF, CR and LF each end one line", "a\r\nb\rc\nd", {{"a", "b", "c", "d"}}},
      {"LF CR ends two lines", "a\n\rb", {{"a", "", "b"}}},
      {"CR CR LF", "a\r\r\nb", {{"a", "", "b"}}},
      {"trailing empty lines are dropped", "abc\n\n\n", {{"abc"}}},
      {"leading empty lines are kept", "\n\nabc", {{"", "", "abc"}}},
      {"only line ends: no line", "\r\n\n\r", {{}}},
      {"no byte at all: no line", "", {{}}},
      {"no final line end", "abc\ndef", {{"abc", "def"}}},
      {"form feed in the middle of a line", "abc\fdef", {{"abc"}, {"def"}}},
      {"empty lines around a form feed", "abc\r\n\f\r\ndef", {{"abc", ""}, {"", "def"}}},
      {"form feed at the start", "\fabc", {{""}, {"abc"}}},
      {"form feed at the end", "abc\f", {{"abc"}, {}}},
      {"two form feeds at the end", "abc\f\f", {{"abc"}, {""}, {}}},
      {"only a form feed", "\f", {{""}, {}}},
      {"empty lines before a form feed stay", "a\n\n\fb\n\n", {{"a", "", ""}, {"b"}}},
      {"CR then form feed", "a\r\fb", {{"a", ""}, {"b"}}},
      {"a zero byte is a byte of its line and prints as a mark; a vertical tab is an ordinary byte",
       std::string("a\0b\x0B", 4),
       {{"a?b\x0B"}}},
      {"CR LF split across the read buffer", longLine + "\r\nz", {{longLine, "z"}}},
      {"CR at the buffer's end, then a letter", longLine + "\rz", {{longLine, "z"}}},
      {"form feed right after the buffer", longLine + "y\fz", {{longLine + "y"}, {"z"}}},
  };
  for (const TScanCase& c : cases) {
    TFileMan fm;
    fm.AddFile(Write(QStringLiteral("scan.txt"), c.Bytes));
    EXPECT_EQ(Sections(fm, 0), c.Expected) << c.Name;
  }
}

TEST_F(FileManTest, LineOutsideTheFileReadsEmpty) {
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("a.txt"), "abc\fdef\n"));
  EXPECT_EQ(Cp932Line(fm, 0, 2, 4), "def");
  EXPECT_EQ(Cp932Line(fm, 0, 0, 4), "");
  EXPECT_EQ(Cp932Line(fm, 0, 3, 4), "");
  EXPECT_EQ(Cp932Line(fm, 0, -5, 4), "");
  EXPECT_EQ(fm.GetSectionLineCount(0, 2), 0);
  EXPECT_EQ(fm.GetSectionLineCount(0, -1), 0);
}

TEST_F(FileManTest, ManyLinesKeepTheirOffsets) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 2500; ++i) {
    expected.push_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '-'));
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("many.txt"), bytes));
  EXPECT_EQ(Lines(fm, 0), expected);
}

// Lines come from a window of the file; whatever the order of reading, and for
// lines longer than the window, each line must be its own bytes.
TEST_F(FileManTest, LinesReadInAnyOrderMatchTheFile) {
  std::mt19937 rng(7);
  std::vector<std::string> expected;
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    std::size_t length = std::uniform_int_distribution<std::size_t>(0, 120)(rng);
    if (i == 1000) length = 70000; // longer than the window
    if (i == 1001) length = 65536; // exactly the window
    std::string line(length, static_cast<char>('a' + i % 26));
    if (!line.empty()) line[0] = 'A';
    expected.push_back(line);
    bytes += line + "\n";
  }
  while (!expected.empty() && expected.back().empty())
    expected.pop_back();

  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("window.txt"), bytes));
  ASSERT_EQ(fm.GetLineCount(0), static_cast<int>(expected.size()));
  std::vector<int> order(expected.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i) + 1;
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 1) std::reverse(order.begin(), order.end());
    if (pass == 2) std::shuffle(order.begin(), order.end(), rng);
    for (const int n : order)
      ASSERT_EQ(Cp932Line(fm, 0, n, 0), expected[static_cast<std::size_t>(n) - 1]) << "line " << n;
  }
}

struct TTabCase {
  int TabWidth;
  std::string Line;
  std::string Expected;
};

TEST_F(FileManTest, TabsExpandToColumnsCountedInBytes) {
  const TTabCase cases[] = {
      {4, "a\tb", "a   b"},
      {4, "abcd\te", "abcd    e"},
      {4, "\t", "    "},
      {4, "ab\t\tc", "ab      c"},
      {4, std::string("a\0\tb", 4), "a?  b"}, // the mark of the zero byte takes its column
      {4, Sjis("あ") + "\tx", Sjis("あ") + "  x"},
      {1, "a\t\tb", "a  b"},
      {8, "Item\tCount", "Item    Count"},
      // A stray lead byte before a tab: the tab still reaches its stop.
      {8, "ab\x82\tX", "ab?     X"},
      {0, "a\tb", "a\tb"},
      {-1, "a\tb", "a\tb"},
  };
  for (const TTabCase& c : cases) {
    TFileMan fm;
    fm.AddFile(Write(QStringLiteral("tabs.txt"), c.Line));
    EXPECT_EQ(Cp932Line(fm, 0, 1, c.TabWidth), c.Expected) << "width " << c.TabWidth << ": " << c.Line;
  }
}

TEST_F(FileManTest, CrLfReportWithAPageBreakAndColumns) {
  TFileMan fm;
  fm.AddFile(FixturePath(QStringLiteral("report-crlf.txt")));
  const TSections expected = {
      {"Monthly report", "", "Item    Count   Note", "Apples  12      fresh", ""},
      {"Page two", "Pears   7"},
  };
  EXPECT_EQ(Sections(fm, 0, 8), expected);
}

// The same text in three encodings reads back as the same Shift_JIS bytes.
TEST_F(FileManTest, JapaneseFixturesReadBackAsShiftJis) {
  TFileMan plain;
  plain.AddFile(FixturePath(QStringLiteral("japanese-sjis.txt")));
  const std::vector<std::string> sjis = Lines(plain, 0);
  ASSERT_EQ(sjis.size(), 9u);
  EXPECT_EQ(sjis[4].substr(0, 6), Sjis("日本語"));

  SetCurrentConverter(1);
  for (const char* name : {"japanese-sjis.txt", "japanese-euc.txt", "japanese-jis.txt"}) {
    TFileMan fm;
    fm.AddFile(FixturePath(QString::fromLatin1(name)));
    EXPECT_EQ(Lines(fm, 0), sjis) << name;
  }

  // With the code chosen instead of detected.
  const std::pair<const char*, int> chosen[] = {{"japanese-euc.txt", jcEuc}, {"japanese-jis.txt", jcJis}};
  for (const auto& [name, code] : chosen) {
    SetConverterCode(1, code);
    TFileMan fm;
    fm.AddFile(FixturePath(QString::fromLatin1(name)));
    EXPECT_EQ(fm.GetInfo(0).InputCode, code) << "the chosen code is the file's from its scan on";
    EXPECT_EQ(Lines(fm, 0), sjis) << name;
  }
}

TEST_F(FileManTest, CodeStaysUndecidedUntilTheFirstJapaneseLine) {
  SetCurrentConverter(1);
  TFileMan fm;
  fm.AddFile(FixturePath(QStringLiteral("japanese-jis.txt")));
  EXPECT_EQ(fm.GetInfo(0).InputCode, jcAuto);
  for (int n = 1; n <= 4; ++n) {
    const std::string line = Cp932Line(fm, 0, n, 0);
    EXPECT_TRUE(
        std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(fm.GetInfo(0).InputCode, jcAuto) << "after line " << n;
  }
  Cp932Line(fm, 0, 5, 0);
  EXPECT_EQ(fm.GetInfo(0).InputCode, jcJis);
}

TEST_F(FileManTest, PlainAsciiWithTheKitIsLeftAlone) {
  SetCurrentConverter(1);
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("ascii.txt"), "one\ntwo\tx\nthree\n"));
  EXPECT_EQ(Lines(fm, 0), (std::vector<std::string>{"one", "two\tx", "three"}));
  EXPECT_EQ(fm.GetInfo(0).InputCode, jcAuto);
}

TEST_F(FileManTest, LayoutIsStoredPerLineAndChecked) {
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("a.txt"), "a\nb\fc"));
  fm.SetLayout(0, 3, 40, 2);
  int start = 0, rows = 0;
  fm.GetLayout(0, 3, start, rows);
  EXPECT_EQ(start, 40);
  EXPECT_EQ(rows, 2);

  const auto message = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const EAssertionFailed& e) {
      return e.Message().toStdString();
    }
    return "no error";
  };
  for (const int n : {0, 4}) {
    EXPECT_EQ(message([&] { fm.SetLayout(0, n, 1, 1); }), "TFileMan.SetLayout: line_no is out of range");
    EXPECT_EQ(message([&] { fm.GetLayout(0, n, start, rows); }),
              "TFileMan.GetLayout: line_no is out of range");
  }
  EXPECT_THROW(Cp932Line(fm, 1, 1, 0), EAssertionFailed);
  EXPECT_THROW(fm.GetLineCount(-1), EAssertionFailed);
  EXPECT_THROW(fm.GetName(1), EAssertionFailed);
}

// A document of an empty file, a file with a page break between its sections, and
// a file of one line over three rows. Two header rows before each file's lines;
// five rows per page, the second section page-aligned.
class FileManRowsTest : public FileManTest {
protected:
  void SetUp() override {
    FileManTest::SetUp();
    FFm.AddFile(Write(QStringLiteral("empty.txt"), "\n\n"));
    FFm.AddFile(Write(QStringLiteral("two.txt"), "a\r\nb\r\n\f\r\nd\n"));
    FFm.AddFile(Write(QStringLiteral("long.txt"), "e"));
    FFm.SetStartRow(0, 0);      // header rows 0, 1
    FFm.SetStartRow(1, 2);      // header rows 2, 3
    FFm.SetLayout(1, 1, 4, 2);  // a: rows 4, 5
    FFm.SetLayout(1, 2, 6, 1);  // b: row 6
    FFm.SetLayout(1, 3, 7, 1);  // the empty line before the form feed: row 7; 8, 9 blank
    FFm.SetLayout(1, 4, 10, 1); // the empty line after it: row 10
    FFm.SetLayout(1, 5, 11, 1); // d: row 11
    FFm.SetStartRow(2, 13);     // a separating row 12, header rows 13, 14
    FFm.SetLayout(2, 1, 15, 3); // e: rows 15 to 17
  }
  TFileMan FFm;
};

TEST_F(FileManRowsTest, FindRowGivesTheLineThatHoldsOrFollowsTheRow) {
  struct TCase {
    int Row, File, Line;
  } const cases[] = {
      {0, 1, 1},  // first file empty: the first file that has lines
      {1, 1, 1},  //
      {2, 1, 1},  // header rows of file 1
      {3, 1, 1},  //
      {4, 1, 1},  // a
      {5, 1, 1},  // a's second row
      {6, 1, 2},  // b
      {7, 1, 3},  // the empty line before the form feed
      {9, 1, 3},  // a blank row before the page break: the last line started
      {10, 1, 4}, // top of the next page: section 1's first line, numbered file-wide
      {11, 1, 5}, // d
      {12, 1, 5}, // separating row: still the file before
      {13, 2, 1}, // header rows of file 2
      {16, 2, 1}, // inside e
      {99, 2, 1}, // past the end
      {-1, 1, 1},
  };
  for (const TCase& c : cases) {
    int file = -1, line = -1;
    EXPECT_TRUE(FFm.FindRow(c.Row, file, line));
    EXPECT_EQ(file, c.File) << "row " << c.Row;
    EXPECT_EQ(line, c.Line) << "row " << c.Row;
  }
}

TEST_F(FileManRowsTest, NextLineWalksTheDocumentAndFileRowsSpanIt) {
  std::vector<std::pair<int, int>> walked;
  int file = 1, line = 1;
  do
    walked.emplace_back(file, line);
  while (FFm.NextLine(file, line));
  EXPECT_EQ(walked, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}}));
  EXPECT_EQ(file, 3);

  file = 0, line = 0;
  EXPECT_TRUE(FFm.NextLine(file, line)) << "an empty file is stepped over";
  EXPECT_EQ(std::make_pair(file, line), std::make_pair(1, 1));

  int first = -1, last = -1;
  FFm.GetFileRows(0, first, last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 0));
  FFm.GetFileRows(1, first, last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 11));
  FFm.GetFileRows(2, first, last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(13, 17));
}

TEST_F(FileManTest, FileRowsEndAtTheLastSectionThatHoldsLines) {
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("a.txt"), "x\ny\f\n\n"));
  ASSERT_EQ(fm.GetSectionCount(0), 2);
  ASSERT_EQ(fm.GetSectionLineCount(0, 1), 0);
  fm.SetStartRow(0, 5);
  fm.SetLayout(0, 1, 5, 1);
  fm.SetLayout(0, 2, 6, 4);
  int first = 0, last = 0;
  fm.GetFileRows(0, first, last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(5, 9));
}

TEST_F(FileManTest, FindRowWithoutAnyLine) {
  TFileMan none;
  int file = -1, line = -1;
  EXPECT_FALSE(none.FindRow(0, file, line));
  none.AddFile(Write(QStringLiteral("e.txt"), ""));
  EXPECT_FALSE(none.FindRow(0, file, line));
  EXPECT_EQ(std::make_pair(file, line), std::make_pair(0, 0));
}

TEST_F(FileManTest, MissingFileRaisesTheOpenErrorOnceAndThenHasNoLines) {
  const QString missing = FDir.filePath(QStringLiteral("なし.txt"));
  TFileMan fm;
  fm.AddFile(missing);
  fm.AddFile(Write(QStringLiteral("ok.txt"), "ok"));
  try {
    fm.GetLineCount(0);
    FAIL() << "no open error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ファイル %1 は開けません").arg(missing));
  }
  // The record stays: the file is not opened again and counts as one without lines.
  WriteBytes(missing, "now it exists");
  EXPECT_EQ(fm.GetLineCount(0), 0);
  EXPECT_EQ(fm.GetSectionCount(0), 0);
  EXPECT_EQ(Cp932Line(fm, 0, 1, 4), "");
  int file = -1, line = -1;
  EXPECT_TRUE(fm.FindRow(0, file, line));
  EXPECT_EQ(std::make_pair(file, line), std::make_pair(1, 1));
  int first = -1, last = -1;
  fm.GetFileRows(0, first, last);
  EXPECT_EQ(first, last);
}

// A file that its scan's window holds whole is read again from those bytes: its
// lines are drawn without a second open, and a look at its name still tells when it
// changed. A larger file is opened again for every pass over its lines.
TEST_F(FileManTest, ASmallFileIsOpenedOnceForItsScanAndItsLines) {
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += "line " + std::to_string(i) + " of a file larger than the reading window\n";
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::uint64_t Opens; // per file, for its scan and two passes over its lines
  };
  const TCase cases[] = {
      {"small", "first\nsecond\nthird\n", 1},
      {"empty", "", 1},
      {"larger than the window", big, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileMan fm;
    const int files = 5;
    for (int i = 0; i < files; ++i)
      fm.AddFile(Write(QStringLiteral("%1-%2.txt").arg(c.Name).arg(i), c.Bytes));
    const std::uint64_t before = RegularFileOpens();
    // The layout scans every file, then the drawing reads each one's lines.
    for (int i = 0; i < files; ++i)
      fm.GetLineCount(i);
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < files; ++i)
        for (const int line : {1, fm.GetLineCount(i)})
          if (fm.GetLineCount(i) > 0) EXPECT_FALSE(Cp932Line(fm, i, line, 0).empty());
    EXPECT_EQ(RegularFileOpens() - before, c.Opens * files);
  }
}

// Bytes read before the scan (by the check that the file is text) are its text:
// the file is not opened at all, and is still told apart when it changes.
TEST_F(FileManTest, BytesGivenBeforeTheScanAreTheFile) {
  const QString path = Write(QStringLiteral("given.txt"), "one\ntwo\n");
  const QString other = Write(QStringLiteral("other.txt"), "other\n");
  TInputHead head = ReadInputHead(path);
  ASSERT_TRUE(head.Whole);
  TFileMan fm;
  fm.AddFile(path);
  fm.AddFile(other);
  const std::uint64_t before = RegularFileOpens();
  ASSERT_TRUE(fm.GiveBytes(0, std::move(head.Bytes), head.Stamp));
  EXPECT_EQ(fm.GetLineCount(0), 2);
  EXPECT_EQ(Cp932Line(fm, 0, 2, 0), "two");
  EXPECT_EQ(Cp932Line(fm, 1, 1, 0), "other");
  EXPECT_EQ(Cp932Line(fm, 0, 1, 0), "one");
  EXPECT_EQ(RegularFileOpens() - before, 1u) << "only the file given no bytes is opened";
  EXPECT_FALSE(fm.GiveBytes(0, "late\n", head.Stamp)) << "a scanned file keeps what its scan read";
  WriteBytes(path, "changed in size\n");
  EXPECT_THROW(fm.Verify(0), EInputFileLost);
  try {
    Cp932Line(fm, 1, 1, 0);
    Cp932Line(fm, 0, 1, 0);
    ADD_FAILURE() << "read as before";
  } catch (const EInputFileLost& e) {
    EXPECT_EQ(e.Reason(), Str::FileChangedSinceScan());
  }

  // A head that stops short of the file's end is not all of it.
  std::string longer(static_cast<std::size_t>(InputHeadSize) + 10, 'x');
  EXPECT_FALSE(ReadInputHead(Write(QStringLiteral("long.txt"), longer)).Whole);
}

TEST_F(FileManTest, OnlyRegularFilesOpen) {
  const QString fifo = FDir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  TFileMan fm;
  fm.AddFile(FDir.path());
  fm.AddFile(fifo);
  EXPECT_THROW(fm.GetLineCount(0), EFOpenError);
  EXPECT_THROW(fm.GetLineCount(1), EFOpenError) << "a FIFO must neither hang nor be read";
}

// A file's lines are where its scan found them only in the file scanned: one that
// is gone, replaced, or changed in size or time since is never read at the old
// offsets (it would print blank or garbled rows), but reported with its reason.
TEST_F(FileManTest, FileChangedAfterItsScanIsReportedNotReadAtTheOldOffsets) {
  const QString path = FDir.filePath(QStringLiteral("c.txt"));
  const QString other = Write(QStringLiteral("other.txt"), "other");
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    QString Reason;
  };
  const TCase cases[] = {
      {"shrunk", [&] { QFile::resize(path, 8); }, Str::FileChangedSinceScan()},
      {"rewritten in place",
       [&] {
         WriteBytes(path, "HELLO\nWORLD\nAGAIN\n");
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(
             f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
       },
       Str::FileChangedSinceScan()},
      {"replaced by another file",
       [&] {
         WriteBytes(path + ".new", "hello\nworld\nagain\n");
         ASSERT_EQ(
             ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
       },
       Str::FileChangedSinceScan()},
      {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, SystemErrorText(ENOENT)},
      {"replaced by a directory",
       [&] {
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_TRUE(QDir().mkdir(path));
       },
       SystemErrorText(EISDIR)},
      {"replaced by a FIFO",
       [&] {
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
       },
       Str::NotARegularFile()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(path).removeRecursively();
    QFile::remove(path);
    Write(QStringLiteral("c.txt"), "hello\nworld\nagain\n");
    TFileMan fm;
    fm.AddFile(path);
    fm.AddFile(other);
    ASSERT_EQ(fm.GetLineCount(0), 3);
    fm.Verify(0);
    // Changed while another file is open.
    EXPECT_EQ(Cp932Line(fm, 1, 1, 0), "other");
    c.Change();
    for (const std::function<void()>& read : std::initializer_list<std::function<void()>>{
             [&] { fm.Verify(0); }, [&] { Cp932Line(fm, 0, 1, 0); }}) {
      try {
        read();
        ADD_FAILURE() << "read as before";
      } catch (const EInputFileLost& e) {
        EXPECT_EQ(e.Path(), path);
        EXPECT_EQ(e.Reason(), c.Reason);
        EXPECT_EQ(e.Message(), Format(Str::CannotOpenFile(), {path}));
      }
    }
    EXPECT_EQ(fm.GetLineCount(0), 3) << "the line table stays as it was";
  }
  QDir(path).removeRecursively();
  QFile::remove(path);

  // Cut short while it is open, beyond the window its scan left: the lines past the
  // cut are not printed as blanks.
  std::string big;
  for (int i = 0; i < 4000; ++i)
    big += "line " + std::to_string(i) + " of a file larger than the reading window\n";
  Write(QStringLiteral("c.txt"), big);
  TFileMan fm;
  fm.AddFile(path);
  ASSERT_EQ(fm.GetLineCount(0), 4000);
  EXPECT_EQ(Cp932Line(fm, 0, 1, 0), "line 0 of a file larger than the reading window");
  QFile::resize(path, 1000);
  EXPECT_THROW(Cp932Line(fm, 0, 4000, 0), EInputFileLost);
}

// Offsets and lengths are 64-bit through the store: a file larger than 4 GiB (here
// a sparse one: a line, a hole of zero bytes, a line) is read to its end, and its
// lines are found where they are.
TEST_F(FileManTest, AFileLargerThanFourGibibytesIsReadToItsEnd) {
  const std::int64_t hole = (std::int64_t{9} << 29) - 11; // to 4.5 GiB
  const QString path = Write(QStringLiteral("sparse.txt"), "first line\n");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  if (!file.resize(11 + hole)) GTEST_SKIP() << "no sparse file of 4.5 GiB here";
  ASSERT_TRUE(file.seek(11 + hole));
  ASSERT_EQ(file.write("\nthe last line\n"), 15);
  file.close();
  TFileMan fm;
  fm.AddFile(path);
  ASSERT_EQ(fm.GetLineCount(0), 3);
  EXPECT_EQ(Cp932Line(fm, 0, 1, 0), "first line");
  EXPECT_EQ(Cp932Line(fm, 0, 3, 0), "the last line");
  const TFileInfo& info = fm.GetInfo(0);
  const TLineRec& zeros = info.Sections[0][1];
  const TLineRec& last = info.Sections[0][2];
  EXPECT_EQ(zeros.Offset(), 11);
  EXPECT_EQ(info.LineLength(zeros), hole);
  EXPECT_EQ(last.Offset(), 11 + hole + 1);
  EXPECT_EQ(info.LineLength(last), 13);
  QFile::remove(path);

  // A line too long for the record's own length field reads back whole, and so do
  // the lines around it.
  const std::string longLine(std::size_t{17} << 20, 'x');
  TFileMan lines;
  lines.AddFile(Write(QStringLiteral("long.txt"), "before\n" + longLine + "\nafter\n"));
  ASSERT_EQ(lines.GetLineCount(0), 3);
  EXPECT_EQ(lines.GetLine(0, 2, 0).size(), static_cast<qsizetype>(longLine.size()));
  EXPECT_EQ(Cp932Line(lines, 0, 1, 0), "before");
  EXPECT_EQ(Cp932Line(lines, 0, 3, 0), "after");
}

TEST_F(FileManTest, DeleteFromDropsTheTailAndItsOpenFile) {
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("0.txt"), "zero"));
  fm.AddFile(Write(QStringLiteral("1.txt"), "one"));
  fm.AddFile(Write(QStringLiteral("2.txt"), "two"));
  EXPECT_EQ(Cp932Line(fm, 2, 1, 0), "two"); // leaves file 2 open
  fm.DeleteFrom(3);
  EXPECT_EQ(fm.Count(), 3);
  fm.DeleteFrom(1);
  EXPECT_EQ(fm.Count(), 1);
  EXPECT_EQ(fm.GetName(0), FDir.filePath(QStringLiteral("0.txt")));

  // New files at the old indexes are read from themselves, not from the old stream.
  fm.AddFile(Write(QStringLiteral("x.txt"), "ex"));
  fm.AddFile(Write(QStringLiteral("y.txt"), "why"));
  EXPECT_EQ(Cp932Line(fm, 2, 1, 0), "why");
  EXPECT_EQ(Cp932Line(fm, 1, 1, 0), "ex");
  EXPECT_THROW(fm.DeleteFrom(4), EAssertionFailed);
  EXPECT_THROW(fm.DeleteFrom(-1), EAssertionFailed);
}

} // namespace

// A long line expands its tabs only where it is read: every piece of it, and every
// run of blanks in it, reads as in the line expanded at once.
TEST_F(FileManTest, LineExpandedOnDemandReadsAsExpandedAtOnce) {
  const std::string kanji = Sjis("日本");
  const TTabCase cases[] = {
      {4, "a\tb\t\tc  \td", ""},
      {8, "\t\t\t" + kanji + "\tx" + kanji + "\t", ""},
      {64, std::string(50, '\t') + "END", ""},
      {3, "ab \t \t" + kanji + kanji + "\t\t  z", ""},
      {1, "\t\t a\t", ""},
      {5, std::string("\x81\t\x82\t\x83", 5), ""}, // lead bytes before tabs
  };
  for (const TTabCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.TabWidth << ": " << c.Line);
    const TLineText eager(Cp932ToQString(c.Line), c.TabWidth);
    const TLineText lazy(Cp932ToQString(c.Line), c.TabWidth, 0);
    const QString all = eager.Expanded();
    ASSERT_EQ(lazy.Length(), static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(lazy.Expanded(), all);
    for (std::int64_t offset = 0; offset <= lazy.Length(); ++offset) {
      std::int64_t skip = offset;
      while (skip < all.size() && all[skip] == u' ')
        ++skip;
      EXPECT_EQ(lazy.SkipBlanks(offset), skip);
      EXPECT_EQ(eager.SkipBlanks(offset), lazy.SkipBlanks(offset));
      for (const std::int64_t count : {0, 1, 2, 7, 100}) {
        const QStringView piece = lazy.View(offset, count);
        // At least what was asked for (less only at the end), always a prefix of the rest.
        EXPECT_GE(piece.size(), std::min<std::int64_t>(count, all.size() - offset));
        EXPECT_EQ(piece, QStringView(all).mid(offset, piece.size()));
      }
    }
  }
}

// A run of tabs that expands beyond 2^31 blanks is not built as a string: its length
// is counted in 64 bits and the text after it is still there.
TEST_F(FileManTest, TabsBeyondTwoGigabytesOfBlanksKeepTheTextAfterThem) {
  const std::int64_t tabs = (std::int64_t{1} << 31) / 64 + 1000;
  std::string line(static_cast<std::size_t>(tabs), '\t');
  line += "END";
  TFileMan fm;
  fm.AddFile(Write(QStringLiteral("tabs.txt"), line + "\n"));
  const TLineText text = fm.GetText(0, 1, 64);
  EXPECT_EQ(text.Length(), tabs * 64 + 3);
  EXPECT_EQ(text.SkipBlanks(0), tabs * 64);
  EXPECT_EQ(text.View(tabs * 64 - 2, 5).left(5), u"  END");
}

// A line longer than the read window is kept as pieces of its bytes, decoded again
// when a view reaches them: in every encoding it reads as the same text held whole,
// with its tabs, its marks and the characters at every cut, and so does the line
// after it.
TEST_F(FileManTest, ALineLongerThanTheWindowReadsAsTheLineHeldWhole) {
  const QString japanese = QStringLiteral("日本語のテキスト abc\tｶﾅ");
  const QString any = japanese + QStringLiteral("é😀");
  const auto encoded = [](QStringEncoder::Encoding e, const QString& s) {
    QStringEncoder encoder(e);
    const QByteArray b = encoder.encode(s);
    return b.toStdString();
  };
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += s;
    return out;
  };
  const auto repeatText = [](const QString& s, int n) { return s.repeated(n); };
  QStringEncoder euc("EUC-JP");
  ASSERT_TRUE(euc.isValid());
  const std::string eucUnit = QByteArray(euc.encode(japanese)).toStdString();
  // Kanji in JIS's two-byte set from one designation to the line's end: no byte of
  // the run says which set it is in, so every piece after the first needs it given.
  const std::string jisKanji = "F|K\\"; // 日本
  constexpr int N = 12000;
  const std::string le = encoded(QStringEncoder::Utf16LE, QStringLiteral("\nnext\n"));
  const std::string be = encoded(QStringEncoder::Utf16BE, QStringLiteral("\nnext\n"));
  const struct {
    const char* Name;
    int Converter;
    std::string Bytes; // the file
    QString Text;      // of its first line
    std::int64_t Marks;
  } cases[] = {
      {"UTF-8", 0, repeat(encoded(QStringEncoder::Utf8, any), N) + "\nnext\n", repeatText(any, N), 0},
      {"UTF-16LE", 0, "\xFF\xFE" + repeat(encoded(QStringEncoder::Utf16LE, any), N) + le, repeatText(any, N),
       0},
      {"UTF-16BE", 0, "\xFE\xFF" + repeat(encoded(QStringEncoder::Utf16BE, any), N) + be, repeatText(any, N),
       0},
      {"Shift_JIS", 0, repeat(QStringToCp932(japanese), N) + "\nnext\n", repeatText(japanese, N), 0},
      {"EUC-JP", 1, repeat(eucUnit, N) + "\nnext\n", repeatText(japanese, N), 0},
      {"ISO-2022-JP", 1, "\x1B$B" + repeat(jisKanji, 4 * N) + "\x1B(Bend\nnext\n",
       repeatText(QStringLiteral("日本"), 4 * N) + "end", 0},
      {"NUL bytes", 0, repeat(std::string("ab\0", 3), 4 * N) + "\nnext\n",
       repeatText(QStringLiteral("ab\uFFFD"), 4 * N), 4 * N},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetCurrentConverter(c.Converter);
    ASSERT_GT(c.Bytes.size(), 2u * 64 * 1024) << "a line of three pieces at least";
    TFileMan fm;
    fm.AddFile(Write(QStringLiteral("long.txt"), c.Bytes));
    ASSERT_EQ(fm.GetLineCount(0), 2);
    const TLineText whole(c.Text, 4);
    const QString expanded = whole.Expanded();
    const TLineText text = fm.GetText(0, 1, 4);
    ASSERT_EQ(text.Length(), whole.Length());
    EXPECT_EQ(fm.ReplacedChars(0), c.Marks);
    // Views that walk forward, as rows do, and views that jump back.
    for (std::int64_t offset = 0; offset < text.Length(); offset += 4093) {
      const QStringView view = text.View(offset, 300);
      ASSERT_EQ(view.left(300), QStringView(expanded).mid(offset, 300)) << "at " << offset;
    }
    for (std::int64_t offset = text.Length() - 7; offset > 0; offset -= 65521)
      ASSERT_EQ(text.View(offset, 20).left(20), QStringView(expanded).mid(offset, 20)) << "at " << offset;
    EXPECT_EQ(text.SkipBlanks(expanded.indexOf(u' ')), expanded.indexOf(u' ') + 1);
    EXPECT_EQ(fm.GetLine(0, 2, 4), "next");
    EXPECT_EQ(fm.GetLine(0, 1, 4), expanded) << "read again after another line";
    EXPECT_EQ(fm.GetLine(0, 1, 0), c.Text) << "with its tabs";
  }
  SetCurrentConverter(0);
}
