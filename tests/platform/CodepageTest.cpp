#include "platform/Codepage.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

TEST(Codepage, DecodesWindowsMapping) {
  // 0x5C is a backslash and 0x8160 the wave dash of the Windows mapping.
  EXPECT_EQ(Cp932ToQString(std::string_view("\x5c\x81\x60")), QString::fromUtf8("\\～"));
  EXPECT_EQ(Cp932ToQString(Sjis("日本語ｶﾅabc")), QString::fromUtf8("日本語ｶﾅabc"));
}

TEST(Codepage, LenientOnBrokenInput) {
  // A lead byte at the end, a lead byte before a byte that is never a trail byte
  // (which stays itself), bytes without a mapping.
  EXPECT_EQ(Cp932ToQString(std::string_view("a\x82")), QString::fromUtf8("a\uFFFD"));
  EXPECT_EQ(Cp932ToQString(std::string_view("\x82\x0a" "b")), QString::fromUtf8("\uFFFD\nb"));
  EXPECT_EQ(Cp932ToQString(std::string_view("\x82\t1\x82" "12")), QString::fromUtf8("\uFFFD\t1\uFFFD12"));
  EXPECT_EQ(Cp932ToQString(std::string_view("\x82\x7f")), QString::fromUtf8("\uFFFD"));
  EXPECT_EQ(Cp932ToQString(std::string_view("\xfd\xa0\x80")), QString::fromUtf8("\uFFFD\uFFFD\uFFFD"));
}

TEST(Codepage, RoundTripsThroughEncoder) {
  const QString text = QString::fromUtf8("（〔［｛〈《「『【‘“｢ぁ。ｰﾞ漢字 ~\\");
  EXPECT_EQ(Cp932ToQString(QStringToCp932(text)), text);
  EXPECT_EQ(QStringToCp932(QString::fromUtf8("\U0001F600")), "??"); // no CP932 form
  // Characters with several codes take the one Windows writes.
  EXPECT_EQ(QStringToCp932(QString::fromUtf8("＇")), "\xfa\x56");
  EXPECT_EQ(QStringToCp932(QString::fromUtf8("Ⅰ")), "\x87\x54");
  EXPECT_EQ(QStringToCp932(QString::fromUtf8("￢∵")), "\x81\xca\x81\xe6");
}

// ASCII runs of every length before, between and after double-byte characters, a
// broken lead byte and half-width kana, so that every character meets every place
// in a word of eight bytes.
TEST(Codepage, AsciiRunsOfEveryLengthDecodeAsThemselves) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz\\~0123";
  for (std::size_t k = 0; k <= 17; ++k) {
    const std::string ascii = alphabet.substr(0, k);
    const QString wide = QString::fromLatin1(ascii.data(), static_cast<qsizetype>(k));
    const std::string bytes = ascii + Sjis("日本") + ascii + "\x82\n" + ascii + "\xB1" + ascii;
    EXPECT_EQ(Cp932ToQString(bytes), wide + QString::fromUtf8("日本") + wide + QString::fromUtf8("\uFFFD\n") +
                                         wide + QString::fromUtf8("ｱ") + wide)
        << k;
  }
}
