// UTF-8 and UTF-16 text: byte order marks, the check that decides whether a file is
// UTF-8, and the conversion into CP932 with its marks for what CP932 lacks.

#include "conv/UnicodeText.h"

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {


// UTF-16 bytes of a UTF-8 literal.
std::string Utf16(const char* utf8, bool bigEndian) {
  std::string out;
  for (const QChar c : QString::fromUtf8(utf8)) {
    const char16_t u = c.unicode();
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(UnicodeText, ByteOrderMarks) {
  struct TCase {
    std::string head;
    TTextEncoding encoding;
    int length;
  } cases[] = {
      {"\xEF\xBB\xBF", teUtf8, 3}, {"\xEF\xBB\xBFx", teUtf8, 3},
      {"\xFF\xFE", teUtf16LE, 2},  {"\xFE\xFF", teUtf16BE, 2},
      {"\xEF\xBB", teLegacy, 0}, // cut short
      {"\xFF", teLegacy, 0},       {"", teLegacy, 0},
      {"abc", teLegacy, 0},        {"\x82\xA0", teLegacy, 0}, // Shift_JIS
  };
  for (const TCase& c : cases) {
    const TByteOrderMark bom = DetectByteOrderMark(c.head);
    EXPECT_EQ(bom.Encoding, c.encoding) << c.head;
    EXPECT_EQ(bom.Length, c.length) << c.head;
  }
}

TEST(UnicodeText, WidthOfCharacters) {
  for (const char32_t c : {U'あ', U'漢', U'！', U'😀', U'𠮷', U'\u3000', U'\u1100', U'\U0002A6D6'})
    EXPECT_TRUE(IsWideChar(c)) << static_cast<unsigned>(c);
  for (const char32_t c : {U'a', U'é', U'ｱ', U'\u00A0', U'\u2500', U'\u0000', U'\U0010FFFF', U'\u20AC'})
    EXPECT_FALSE(IsWideChar(c)) << static_cast<unsigned>(c);
}

TEST(UnicodeText, Utf8LinesDecodeToThemselves) {
  // Every valid character is itself, whether CP932 has it or not.
  for (const char* utf8 : {"abc\tdef", "日本語のテキスト", "ｱｲｳ 半角", "①Ⅹ㈱≒", "café", "a😀b", "𠮷野家",
                           "€ and 😀😀", "〜‖−—", "champ « %s », référence à"}) {
    std::int64_t replaced = 0;
    EXPECT_EQ(Utf8ToUnicode(utf8, &replaced), QString::fromUtf8(utf8)) << utf8;
    EXPECT_EQ(replaced, 0) << utf8;
  }
  // A NUL inside a line is an ordinary character.
  EXPECT_EQ(Utf8ToUnicode(std::string("a\0é", 4)), QString::fromUtf8("a\0é", 4));
}

TEST(UnicodeText, BrokenUtf8ShowsEveryStrayByte) {
  struct TCase {
    std::string utf8;
    const char16_t* text;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xE6\x97", u"\uFFFD"},                           // cut short at the end of the line: one mark
      {"\xE6\x97z", u"\uFFFD\uFFFDz"},                   // cut short inside it: each byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
      {"\x93\xFA\x96\x7B", u"\uFFFD\uFFFD\uFFFD{"},      // Shift_JIS bytes
  };
  for (const TCase& c : cases) {
    std::int64_t replaced = 0;
    const QString out = Utf8ToUnicode(c.utf8, &replaced);
    EXPECT_EQ(out, QString::fromUtf16(c.text));
    EXPECT_EQ(replaced, out.count(QChar(0xFFFD)));
  }
}

TEST(UnicodeText, Utf16LinesDecodeToThemselves) {
  for (const bool be : {false, true}) {
    std::int64_t replaced = 0;
    EXPECT_EQ(Utf16ToUnicode(Utf16("日本語 abc", be), be, &replaced), QString::fromUtf8("日本語 abc"));
    EXPECT_EQ(Utf16ToUnicode(Utf16("a😀é", be), be, &replaced), QString::fromUtf8("a😀é"));
    EXPECT_EQ(replaced, 0);
    // A surrogate without its partner and a lone last byte are marks.
    const std::string high = be ? std::string("\xD8\x3D", 2) : std::string("\x3D\xD8", 2);
    replaced = 0;
    EXPECT_EQ(Utf16ToUnicode(high + Utf16("x", be) + "\x41", be, &replaced), QString::fromUtf16(u"\uFFFDx\uFFFD"));
    EXPECT_EQ(replaced, 2);
  }
}

TEST(UnicodeText, CheckerFindsFirstFaultAcrossReads) {
  // "é日😀" and then a fault; fed one byte at a time, in two halves and at once.
  const std::string text = "ab\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80xy\xE6\x97z";
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, text.size()}) {
    TUtf8Checker checker;
    for (std::size_t i = 0; i < text.size(); i += step)
      checker.Feed(text.data() + i, std::min(step, text.size() - i), static_cast<std::int64_t>(i) + 100);
    checker.Finish();
    EXPECT_EQ(checker.FirstNonAscii(), 102) << step;
    EXPECT_EQ(checker.FirstInvalid(), 113) << step; // the cut sequence's first byte
    EXPECT_EQ(checker.Missing(), 2) << step;        // é and 😀
  }
  TUtf8Checker ascii;
  ascii.Feed("plain text\n", 11, 0);
  ascii.Finish();
  EXPECT_EQ(ascii.FirstNonAscii(), -1);
  EXPECT_FALSE(ascii.Failed());

  TUtf8Checker cut; // a sequence open at the end of the file
  cut.Feed("a\xE6\x97", 3, 0);
  EXPECT_FALSE(cut.Failed());
  cut.Finish();
  EXPECT_EQ(cut.FirstInvalid(), 1);
}

TEST(UnicodeText, DecisionRestsOnTheWindowAfterTheFirstNonAsciiByte) {
  const std::string jp = "\xE6\x97\xA5"; // 日
  const auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += s;
    return out;
  };
  struct TCase {
    std::string bytes;
    std::int64_t window;
    bool utf8;
  } cases[] = {
      {"plain ASCII", 16, false},
      {"", 16, false},
      {"x" + jp, 16, true},
      {"x" + jp + "\xFF", 16, false},                     // a fault beside too few characters
      {"\x93\xFA\x96\x7B", 16, false},                    // Shift_JIS
      {jp + std::string(16, 'a') + "\x93\xFA", 16, true}, // faults after a window of 16
      {jp + std::string(12, 'a') + "\x93\xFA", 16, false},
      {std::string(40, 'a') + jp + std::string(12, 'a') + "\x93\xFA", 16, false},
      // A stray byte or two among many valid characters.
      {times(jp, 16) + "\xE9", Utf8DecisionWindow, true},
      {times(jp, 15) + "\xE9", Utf8DecisionWindow, false},
      {times(jp, 999) + "\xE9 \xE9", Utf8DecisionWindow, false},
      {times(jp, 2000) + "\xE9 \xE9", Utf8DecisionWindow, true},
      {times(jp, 2000) + "\xE9 \xE9 \xE9", Utf8DecisionWindow, false},
      {"\xE9" + times(jp, 16), Utf8DecisionWindow, true},
      // Only the window counts: the second stray byte lies beyond it.
      {times(jp, 16) + "\xE9" + std::string(64, 'a') + "\xE9", 64, true},
      // Shift_JIS and EUC-JP text of many characters, some of them valid UTF-8 by chance.
      {times(Sjis("漢字かな交じり文ｱﾃｽﾄ"), 200), Utf8DecisionWindow, false},
      {times("\xC6\xFC\xCB\xDC\xB8\xEC\xCA\xB8\xBB\xFA\xCE\xF3", 200), Utf8DecisionWindow, false},
  };
  for (const TCase& c : cases) {
    TUtf8Checker checker(c.window);
    checker.Feed(c.bytes.data(), c.bytes.size(), 0);
    checker.Finish();
    EXPECT_EQ(IsUtf8Decided(checker), c.utf8) << c.bytes;
  }
}

// Where the reads split the bytes changes nothing, also where the checker gives up:
// Shift_JIS with a run of invalid bytes, and then a sequence broken off in a read
// of its own (found by the fuzzer).
TEST(UnicodeText, CheckerAgreesWithItselfInPieces) {
  const std::string cases[] = {
      "Shift_JIS \xE3\x81\xAB" + std::string(32, '\x94') + "caf\xC3\xA9 \xF0\xA3'\x80 \xF0\xA0\xAE\xB7\n",
      std::string(40, '\x82') + "\xE6\x97",
      "\xE6\x97\xA5\xF0\x9F\x98 x",
  };
  for (const std::string& bytes : cases) {
    TUtf8Checker whole;
    whole.Feed(bytes.data(), bytes.size(), 0);
    whole.Finish();
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      TUtf8Checker checker;
      for (std::size_t i = 0; i < bytes.size(); i += step)
        checker.Feed(bytes.data() + i, std::min(step, bytes.size() - i), static_cast<std::int64_t>(i));
      checker.Finish();
      EXPECT_EQ(checker.Marks(), whole.Marks()) << bytes << " by " << step;
      EXPECT_EQ(checker.WindowInvalid(), whole.WindowInvalid()) << bytes << " by " << step;
      EXPECT_EQ(checker.WindowValid(), whole.WindowValid()) << bytes << " by " << step;
      EXPECT_EQ(checker.FirstInvalid(), whole.FirstInvalid()) << bytes << " by " << step;
      EXPECT_EQ(IsUtf8Decided(checker), IsUtf8Decided(whole)) << bytes << " by " << step;
    }
  }
}

TEST(UnicodeText, CheckerCountsTheMarksTheConverterPrints) {
  // Every invalid byte is one mark, wherever the reads split the bytes: a sequence
  // broken off after its second byte, one cut by the end, stray continuation bytes,
  // overlong forms and surrogates.
  const std::string cases[] = {
      "ab\xE6\x97z",
      "\xE6\x97",
      "\x80\xBF\xC0\xAF x \xED\xA0\x80 \xF4\x90\x80\x80",
      "\xF0\x9F\x98 \xF0\x9F\x98\x80 caf\xE9 \xC3\xA9",
      "\x93\xFA\x96\x7B\x8C\xEA\r\n\xC6\xFC\xCB\xDC",
  };
  for (const std::string& bytes : cases) {
    std::int64_t replaced = 0;
    Utf8ToUnicode(bytes, &replaced);
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, bytes.size()}) {
      TUtf8Checker checker;
      for (std::size_t i = 0; i < bytes.size(); i += step)
        checker.Feed(bytes.data() + i, std::min(step, bytes.size() - i), static_cast<std::int64_t>(i));
      checker.Finish();
      EXPECT_EQ(checker.Marks(), replaced) << bytes << " by " << step;
    }
  }
}

// A character cut short by the end of its line is one mark for the checker too,
// whichever line end follows and wherever the reads split the bytes.
TEST(UnicodeText, ACharacterCutByItsLineEndIsOneMark) {
  const std::string lines[] = {"ab\xE6\x97", "\xF0\x9F\x98", "x\xC3", "caf\xC3\xA9 \xE6\x97"};
  for (const char* end : {"\n", "\r\n", "\f", ""}) {
    std::string bytes;
    std::int64_t replaced = 0;
    for (const std::string& line : lines) {
      Utf8ToUnicode(line, &replaced);
      bytes += line + end;
    }
    if (std::string(end).empty()) replaced = 0, Utf8ToUnicode(bytes, &replaced);
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{5}, bytes.size()}) {
      TUtf8Checker checker;
      for (std::size_t i = 0; i < bytes.size(); i += step)
        checker.Feed(bytes.data() + i, std::min(step, bytes.size() - i), static_cast<std::int64_t>(i));
      checker.Finish();
      EXPECT_EQ(checker.Marks(), replaced) << "line end " << int(end[0]) << " by " << step;
    }
  }
  // Cut at the very end of the file, and only there, it is no sign of another code.
  TUtf8Checker cut;
  const std::string text = "日本語\xE6\x97";
  cut.Feed(text.data(), text.size(), 0);
  cut.Finish();
  EXPECT_EQ(cut.Marks(), 1);
  EXPECT_EQ(cut.CutAtEnd(), 1);
  EXPECT_TRUE(IsUtf8Decided(cut));
}

} // namespace
