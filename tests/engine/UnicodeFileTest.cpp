// UTF-8 and UTF-16 files in the text file store: which files are read as such, the
// lines they give, the marks they count, and files that stop being UTF-8.

#include "engine/FileMan.h"

#include "conv/FileConv.h"
#include "platform/Codepage.h"
#include "support/FileFixture.h"
#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TSections = std::vector<std::vector<std::string>>;

const std::string Utf8Bom = "\xEF\xBB\xBF";

// A line as CP932 bytes, for comparing with Shift_JIS text: a character without a
// CP932 form (U+FFFD among them) reads as "?".
std::string Cp932Line(TFileMan& fm, int index, int lineNo, int tabWidth) {
  return QStringToCp932(fm.GetLine(index, lineNo, tabWidth));
}

std::string Utf16(const char* utf8, bool bigEndian, bool bom = true) {
  std::string out = bom ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (const QChar c : QString::fromUtf8(utf8)) {
    const char16_t u = c.unicode();
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

class UnicodeFileTest : public TFileFixture {
protected:
  // A store with the one file of these bytes.
  TFileMan& Store(const std::string& bytes) {
    const QString path = FDir.filePath(QStringLiteral("f%1.txt").arg(++FCount));
    WriteBytes(path, bytes);
    FStore = std::make_unique<TFileMan>();
    FStore->AddFile(path);
    return *FStore;
  }

  static TSections Sections(TFileMan& fm, int tabWidth = 0) {
    TSections result;
    int n = 1;
    for (int s = 0; s < fm.GetSectionCount(0); ++s) {
      result.emplace_back();
      for (int i = 0; i < fm.GetSectionLineCount(0, s); ++i)
        result.back().push_back(Cp932Line(fm, 0, n++, tabWidth));
    }
    return result;
  }

  std::unique_ptr<TFileMan> FStore;
  int FCount = 0;
};

TEST_F(UnicodeFileTest, FilesAreReadInTheirEncoding) {
  const std::string jp = Sjis("日本語");
  struct TCase {
    const char* what;
    std::string bytes;
    TTextEncoding encoding;
    TSections sections;
  } cases[] = {
      {"UTF-8", "日本語\r\nabc\n", teUtf8, {{jp, "abc"}}},
      {"UTF-8 with a mark", Utf8Bom + "abc\n日本語", teUtf8, {{"abc", jp}}},
      {"a mark alone", Utf8Bom, teUtf8, {{}}},
      {"a mark and line ends", Utf8Bom + "\n\r\n", teUtf8, {{}}},
      {"UTF-8 with form feeds", "\f日本語\fx\r\n\r\n", teUtf8, {{""}, {jp}, {"x"}}},
      {"UTF-16 LE", Utf16("日本語\r\nb\fc\n\n", false), teUtf16LE, {{jp, "b"}, {"c"}}},
      {"UTF-16 BE", Utf16("日本語\r\nb\fc\n\n", true), teUtf16BE, {{jp, "b"}, {"c"}}},
      {"UTF-16 LF CR", Utf16("a\n\rb", false), teUtf16LE, {{"a", "", "b"}}},
      // Units whose bytes are 0x0A, 0x0D and 0x0C end no line.
      {"UTF-16 LE, line-end bytes inside units", Utf16("上服希\n", false), teUtf16LE, {{Sjis("上服希")}}},
      {"UTF-16 BE, line-end bytes inside units", Utf16("\u0A0C\u0D0A\n", true), teUtf16BE, {{"??"}}},
      {"UTF-16, a mark alone", "\xFF\xFE", teUtf16LE, {{}}},
      {"Shift_JIS", jp + "\r\nabc", teLegacy, {{jp, "abc"}}},
      {"ASCII", "abc\ndef\n", teLegacy, {{"abc", "def"}}},
      // Without the conversion kit, bytes read as CP932: what has no character there
      // prints as a mark.
      {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", teLegacy,
       {{QStringToCp932(Cp932ToQString(std::string_view("\xC6\xFC\xCB\xDC\xB8\xEC")))}}},
  };
  for (const TCase& c : cases) {
    TFileMan& fm = Store(c.bytes);
    EXPECT_EQ(Sections(fm), c.sections) << c.what;
    EXPECT_EQ(fm.GetInfo(0).Encoding, c.encoding) << c.what;
  }
}

TEST_F(UnicodeFileTest, TabsAndLineNumbersWorkOnTheDecodedText) {
  // A wide character counts two columns, as a Shift_JIS one does.
  TFileMan& fm = Store("日\tx\nab\tc\n\t😀\ty");
  EXPECT_EQ(Cp932Line(fm, 0, 1, 4), Sjis("日") + "  x");
  EXPECT_EQ(Cp932Line(fm, 0, 2, 4), "ab  c");
  EXPECT_EQ(fm.GetLine(0, 3, 4), QString::fromUtf8("    😀  y"));
  EXPECT_EQ(Cp932Line(fm, 0, 4, 4), "");
  const TLineRec* rec = &fm.GetInfo(0).Sections[0][1];
  EXPECT_EQ(rec->Offset(), 6);
  EXPECT_EQ(fm.GetInfo(0).LineLength(*rec), 4);
}

TEST_F(UnicodeFileTest, OnlyBytesThatAreNotTextAreCounted) {
  // Characters without a CP932 form print as themselves: only invalid bytes print
  // as marks.
  struct TCase {
    std::string bytes;
    std::int64_t replaced;
  } cases[] = {
      {"é 😀 𠮷\n", 0},
      {"日本語\n", 0},
      {Utf8Bom + "abc", 0},
      {Utf16("é😀𠮷\n日", false), 0},
      {Utf16("x", true) + std::string("\xD8\x3D\x00\n", 4), 1}, // a surrogate without its partner
      {Utf16("x", false) + "\x41", 1},                          // a lone last byte
      {"caf\xC3\xA9", 0},
      {"caf\xE9", 0}, // Latin-1: not UTF-8, nothing is counted
  };
  for (const TCase& c : cases) {
    TFileMan& fm = Store(c.bytes);
    EXPECT_EQ(fm.ReplacedChars(0), 0) << "counted before the scan: " << c.bytes;
    fm.GetLineCount(0);
    EXPECT_EQ(fm.ReplacedChars(0), c.replaced) << c.bytes;
  }
}

TEST_F(UnicodeFileTest, CrLfAcrossReadsInUtf16) {
  // The CR is the last unit of the first read, its LF the first of the second.
  const std::string a(2047, 'a');
  TFileMan& fm = Store(Utf16((a + "\r\nb").c_str(), false));
  EXPECT_EQ(Sections(fm), (TSections{{a, "b"}}));
}

TEST_F(UnicodeFileTest, FileThatStopsBeingUtf8FallsBackFromThatLine) {
  // Lines of "日本語é" (12 bytes with the LF), then a byte that is not UTF-8 far
  // beyond the first 64 KB, in a line that also holds a mark before it, and then
  // lines of Shift_JIS: more invalid bytes than the UTF-8 lines tolerate.
  const std::string line = "日本語é\n";
  std::string bytes;
  while (bytes.size() < 69'990)
    bytes += line;
  const std::size_t faultyLineStart = bytes.size();
  bytes += "é\xFF"
           "abc\n" +
           line;
  const int sjisLines = 100;
  for (int i = 0; i < sjisLines; ++i)
    bytes += Sjis("日本") + "\n";
  TFileMan& fm = Store(bytes);

  const int utf8Lines = static_cast<int>(faultyLineStart / line.size());
  ASSERT_EQ(fm.GetLineCount(0), utf8Lines + 2 + sjisLines);
  const TFileInfo& info = fm.GetInfo(0);
  EXPECT_EQ(info.Encoding, teUtf8);
  EXPECT_EQ(info.UnicodeLines, utf8Lines);
  EXPECT_EQ(fm.ReplacedChars(0), 0); // the é of each line prints as itself
  EXPECT_EQ(fm.GetLine(0, 1, 0), QString::fromUtf8("日本語é"));
  EXPECT_EQ(Cp932Line(fm, 0, utf8Lines, 0), Sjis("日本語") + "?");
  // From the faulty line on, the bytes go the way they always went: no line is lost.
  EXPECT_EQ(fm.GetLine(0, utf8Lines + 1, 0), Cp932ToQString(std::string_view("\xC3\xA9\xFF"
                                                                             "abc")));
  EXPECT_EQ(Cp932Line(fm, 0, utf8Lines + 2, 0), line.substr(0, line.size() - 1));
  EXPECT_EQ(Cp932Line(fm, 0, utf8Lines + 3, 0), Sjis("日本"));
}

// A file saved as UTF-8 with a few stray bytes stays UTF-8 to its end: each stray
// byte prints as one counted mark, and every other line reads as it should. A byte
// order mark decides for the whole file, whatever follows.
TEST_F(UnicodeFileTest, StrayBytesInUtf8PrintAsMarks) {
  const std::string jpLine = "日本語のテキストです。\n"; // 34 bytes
  const auto lines = [&](int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += jpLine;
    return out;
  };
  const std::string jp = Sjis("日本語のテキストです。");
  struct TCase {
    const char* what;
    std::string bytes;
    std::vector<std::pair<int, std::string>> lines; // line number, text
    std::int64_t replaced;
  } cases[] = {
      // 6,000 lines with one Latin-1 byte at byte 61,890 (line 1,821).
      {"a stray byte inside the first 64 KB",
       lines(1820) + "abcdefghij\xE9 " + jpLine + lines(4179),
       {{1, jp}, {1820, jp}, {1821, "abcdefghij? " + jp}, {1822, jp}, {6000, jp}},
       1},
      {"stray bytes beyond the first 64 KB",
       lines(2000) + "\xFF\xFE" + jpLine + lines(10) + "\x93\xFA\n",
       {{2001, "??" + jp}, {2011, jp}, {2012, "??"}},
       4},
      {"a small file", lines(2) + "x\xE9y\n", {{1, jp}, {3, "x?y"}}, 1},
      {"a byte order mark and stray bytes at once",
       Utf8Bom + jpLine + "\xFF" "abc\n" + jpLine,
       {{1, jp}, {2, "?abc"}, {3, jp}},
       1},
      {"a byte order mark before Shift_JIS",
       Utf8Bom + "abc\n" + Sjis("日本") + "\n" + jpLine,
       {{1, "abc"}, {2, "???{"}, {3, jp}},
       3},
  };
  for (const TCase& c : cases) {
    TFileMan& fm = Store(c.bytes);
    const TFileInfo& info = fm.GetInfo(0);
    EXPECT_EQ(info.Encoding, teUtf8) << c.what;
    EXPECT_EQ(info.UnicodeLines, info.LineCount) << c.what;
    for (const auto& [n, text] : c.lines)
      EXPECT_EQ(Cp932Line(fm, 0, n, 0), text) << c.what << ", line " << n;
    EXPECT_EQ(fm.ReplacedChars(0), c.replaced) << c.what;
  }
}

// A UTF-8 file whose last character was cut short (by head -c, or a pipe that
// stopped) after two or more of its bytes is still UTF-8, however few characters
// it holds: the bytes of the cut character print as one mark, and nothing else
// changes. (A lone first byte at the end may be a stray byte of another code, and
// counts as one.)
TEST_F(UnicodeFileTest, ACutLastCharacterKeepsTheFileUtf8) {
  const std::string jpLine = "日本語のテキストです。\n"; // 11 characters
  const std::string jp = Sjis("日本語のテキストです。");
  struct TCase {
    int Lines;       // whole lines before the cut one
    std::string Cut; // the first bytes of the last character
  };
  const TCase cases[] = {
      {0, "\xE3\x81"},   {1, "\xE3\x81"},       {9, "\xE3\x81"},    {9, "\xF0\x9F"},
      {150, "\xE3\x81"}, {150, "\xF0\x9F\x98"}, {3000, "\xE3\x81"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines) + " lines, " + std::to_string(c.Cut.size()) + " bytes");
    std::string bytes;
    for (int i = 0; i < c.Lines; ++i)
      bytes += jpLine;
    bytes += "終わり" + c.Cut;
    TFileMan& fm = Store(bytes);
    const TFileInfo& info = fm.GetInfo(0);
    EXPECT_EQ(info.Encoding, teUtf8);
    ASSERT_EQ(info.LineCount, c.Lines + 1);
    EXPECT_EQ(info.UnicodeLines, info.LineCount);
    if (c.Lines > 0) EXPECT_EQ(Cp932Line(fm, 0, 1, 0), jp);
    EXPECT_EQ(fm.GetLine(0, c.Lines + 1, 0), QString::fromUtf8("終わり\uFFFD"));
    EXPECT_EQ(fm.ReplacedChars(0), 1);
  }
  // A character cut short before the end is a fault like any other: two of them in
  // a small file are more than it tolerates.
  TFileMan& twice = Store(jpLine +
                          "a\xE3\x81"
                          "b\n" +
                          "終わり\xE3\x81");
  EXPECT_EQ(twice.GetInfo(0).Encoding, teLegacy);
}

TEST_F(UnicodeFileTest, FaultInsideTheFirstBytesKeepsTheWholeFileLegacy) {
  // Shift_JIS whose first bytes happen to be valid UTF-8: "ﾃｽ" is 0xC3 0xBD, "ý" in
  // UTF-8.
  const std::string bytes = Sjis("ﾃｽﾄ ファイル") + "\r\n" + Sjis("日本語のテキスト") + "\r\n";
  TFileMan& fm = Store(bytes);
  EXPECT_EQ(fm.GetInfo(0).Encoding, teLegacy);
  EXPECT_EQ(Cp932Line(fm, 0, 1, 0), Sjis("ﾃｽﾄ ファイル"));
  EXPECT_EQ(Cp932Line(fm, 0, 2, 0), Sjis("日本語のテキスト"));
  EXPECT_EQ(fm.ReplacedChars(0), 0);
}

TEST_F(UnicodeFileTest, SwitchedOffEveryFileIsReadAsBefore) {
  SetDetectUnicode(false);
  for (const std::string& bytes : {std::string("日本語\n"), Utf8Bom + "abc", Utf16("ab\n", false)}) {
    TFileMan& fm = Store(bytes);
    EXPECT_EQ(fm.GetInfo(0).Encoding, teLegacy);
    // Zero bytes and what is not Shift_JIS print as marks, and are counted.
    QString expected = Cp932ToQString(bytes.substr(0, bytes.find('\n')));
    expected.replace(QChar(0), QChar(0xFFFD));
    EXPECT_EQ(fm.GetLine(0, 1, 0), expected);
    EXPECT_EQ(fm.ReplacedChars(0), expected.count(QChar(0xFFFD)));
  }
}

TEST_F(UnicodeFileTest, ConverterSeesOnlyTheLinesAfterAFault) {
  ASSERT_TRUE(IsConverterAvailable(1));
  SetCurrentConverter(1);
  // UTF-8 lines, then (beyond the first 64 KB) lines of EUC-JP: the kit's detection
  // starts with them and converts them.
  std::string bytes;
  while (bytes.size() < 70'000)
    bytes += "日本語\n";
  const int utf8Lines = static_cast<int>(bytes.size() / 10);
  for (int i = 0; i < 10; ++i)
    bytes += "\xC6\xFC\xCB\xDC\xB8\xEC\n"; // 日本語 in EUC-JP
  TFileMan& fm = Store(bytes);
  EXPECT_EQ(Cp932Line(fm, 0, 1, 0), Sjis("日本語"));
  EXPECT_EQ(fm.GetInfo(0).InputCode, jcAuto); // UTF-8 lines leave the kit's code alone
  EXPECT_EQ(Cp932Line(fm, 0, utf8Lines + 1, 0), Sjis("日本語"));
  EXPECT_EQ(fm.GetInfo(0).InputCode, jcEuc);
}

} // namespace
