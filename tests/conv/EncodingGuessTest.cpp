/*
 * Checks the encoding name guessed from the first bytes of a file under given settings, and the
 * standard spelling of names a user chose. The guessing tests run tables of bytes, settings and
 * expected name through GuessEncodingName; Jcode supplies the settings with a converter, and a
 * default-made TEncodingGuessSettings stands for none.
 */
#include "conv/EncodingGuess.h"
#include "conv/FileConv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// With jcAuto the bytes decide; a fixed code such as jcEuc is the answer even for Shift_JIS bytes.
TEncodingGuessSettings Jcode(int code = jcAuto) {
  TEncodingGuessSettings s;
  s.ConverterIndex = 1;
  s.ConverterCode = code;
  s.Detect = GetLineDetector();
  return s;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

} // namespace

// The name shown in the list is the one the print reads the file in: each step of
// the scan's decision in its order.
TEST(EncodingGuess, FollowsTheScansOrderOfDecisions) {
  // The Shift_JIS, EUC-JP and UTF-8 strings hold the same sentence, so only their bytes can tell
  // them apart.
  const std::string sjis =
      "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\n"; // 日本語の文章です
  const std::string euc = "\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xca\xb8\xbe\xcf\xa4\xc7\xa4\xb9\n";
  const std::string jis = "\x1b$BF|K\\8l\x1b(B\n";
  const std::string utf8 = "日本語の文章です\n";
  // The literal is split after \xdf because a hex escape would swallow the "e" that follows.
  const std::string latin1 = Repeat("Die Gr\xfc\xdf"
                                    "e f\xfcr alle, sch\xf6ne Stra\xdf"
                                    "e und \xc4pfel.\n",
                                    20);
  // Strings with zero bytes give their length, 6 and 8, since a plain literal would end at the
  // first zero.
  const struct {
    const char* Name;
    std::string Head;
    TEncodingGuessSettings Settings;
    const char* Expected;
  } cases[] = {
      {"ascii", "plain text\n", Jcode(), "ASCII"},
      {"utf-16le bom",
       std::string("\xff\xfe"
                   "a\0b\0",
                   6),
       Jcode(), "UTF-16LE"},
      {"utf-8 bom over Shift_JIS bytes", "\xef\xbb\xbf" + sjis, Jcode(), "UTF-8"},
      {"utf-16be by its zero bytes", std::string("\0a\0b\0c\0\n", 8), Jcode(), "UTF-16BE"},
      {"utf-8", utf8, Jcode(), "UTF-8"},
      {"shift_jis", sjis, Jcode(), "Shift_JIS"},
      {"euc-jp", euc, Jcode(), "EUC-JP"},
      {"iso-2022-jp", jis, Jcode(), "ISO-2022-JP"},
      {"euc-jp chosen in the converter", sjis, Jcode(jcEuc), "EUC-JP"},
      {"no converter: Shift_JIS", euc, TEncodingGuessSettings{}, "Shift_JIS"},
      {"latin-1 by the detector", latin1, Jcode(), "windows-1252"},
      {"named in the settings", utf8,
       [] {
         // The name in the settings outranks the valid UTF-8 text and comes back in its standard
         // spelling.
         auto s = Jcode();
         s.InputEncoding = "koi8-r";
         return s;
       }(),
       "KOI8-R"},
      {"unicode detection off", utf8,
       [] {
         // Same bytes as the "utf-8" case; only this switch turns the answer into Shift_JIS.
         auto s = Jcode();
         s.DetectUnicode = false;
         return s;
       }(),
       "Shift_JIS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GuessEncodingName(c.Head, c.Settings), QString::fromLatin1(c.Expected)) << c.Name;
}

// Japanese text is guessed line by line by the kit's own detection, as the
// converter reads it: the first line that decides names the file's code.
TEST(EncodingGuess, JapaneseLinesAreDecidedByTheKit) {
  // Jcode selects converter 1, so without it the cases below would prove nothing.
  ASSERT_TRUE(IsConverterAvailable(1));
  // The line "abc" is plain ASCII in each case and settles nothing, which leaves the decision to
  // the second line.
  const struct {
    std::string Head;
    const char* Expected;
  } cases[] = {
      {"abc\n\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\n", "EUC-JP"}, // F3 breaks Shift_JIS
      {"abc\n\x1b$B0!\x1b(B\n", "ISO-2022-JP"},
      {"abc\n\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\n", "Shift_JIS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GuessEncodingName(c.Head, Jcode()), QString::fromLatin1(c.Expected)) << c.Head;
}

TEST(EncodingGuess, ChosenNamesShowAsTheirStandardNames) {
  EXPECT_EQ(ChosenEncodingName("cp1252"), "windows-1252");
  EXPECT_EQ(ChosenEncodingName("sjis"), "Shift_JIS");
  EXPECT_EQ(ChosenEncodingName("utf8"), "UTF-8");
  // "auto" names no one encoding, and gives the same empty result as an unknown name.
  EXPECT_EQ(ChosenEncodingName("auto"), "");
  EXPECT_EQ(ChosenEncodingName("no-such-code"), "");
}
