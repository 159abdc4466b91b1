// Rows and tab columns of text in any script, on the fake device: single-width
// characters 10 pixels wide, double-width ones 20, combining marks nothing.

#include "support/FakeDeviceContext.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"

#include <gtest/gtest.h>

namespace {

class UnicodeBreakTest : public ::testing::Test {
protected:
  UnicodeBreakTest() {
    FDc.FixedSingleWidth = 10;
    FDc.FixedDoubleWidth = 20;
    FDc.SelectFont(TFont{});
  }
  void Configure(bool wordWrap, bool kinsoku) {
    TPrintOptions o;
    o.WordWrap = wordWrap;
    o.Kinsoku = kinsoku;
    FDoc.SetOptions(o);
  }
  // (draw, advance) in UTF-16 units.
  std::pair<int, int> Fit(const QString& text, int limit) const {
    int draw = -1;
    int advance = -1;
    FDoc.FitText(FDc, text, limit, draw, advance);
    return {draw, advance};
  }

  TFakeDeviceContext FDc{72};
  TPrintDocument FDoc;
};

using FitResult = std::pair<int, int>;

TEST_F(UnicodeBreakTest, RowsBreakBetweenWordsAndClustersOfEveryScript) {
  struct TCase {
    const char* what;
    const char* utf8;
    int limit;
    bool wordWrap;
    FitResult expected;
  } cases[] = {
      // Accented Latin letters are word characters: the row ends before "résumé".
      {"accented Latin", "a résumé", 70, true, {2, 2}},
      {"accented Latin, no word wrap", "a résumé", 70, false, {6, 6}},
      // Cyrillic (which has CP932 forms, two columns each) breaks between words.
      {"Cyrillic words", "мир пользователя", 140, true, {4, 4}},
      {"Cyrillic, no word wrap", "мир пользователя", 140, false, {6, 6}},
      // A combining mark never begins a row: the break goes before its base.
      {"combining mark at the row end", "cafe\u0301 au lait", 40, false, {3, 3}},
      // An emoji with a skin tone is one cluster: never split between the two.
      {"emoji with a skin tone", "ab\U0001F44D\U0001F3FDcd", 50, false, {1, 1}},
      {"emoji with a skin tone, after it", "ab\U0001F44D\U0001F3FDcd", 70, false, {6, 6}},
      // Hangul syllables are wide, like double-byte characters: a row may end between
      // any two, and by the Unicode rules also right after the last one that fits.
      {"Hangul", "한국어 문장입니다", 50, true, {2, 2}},
      // Arabic letters and digits make words.
      {"Arabic with numbers", "مرحبا بالعالم 123", 80, true, {6, 6}},
      {"Arabic digits", "السعر 12345678", 100, true, {6, 6}},
      // Devanagari words break at blanks; a conjunct (स्ते) is one cluster, so a word
      // longer than the row is cut before the conjunct, never after its virama.
      {"Devanagari conjuncts", "नमस्ते दुनिया", 60, true, {7, 7}},
      {"Devanagari, one long word", "नमस्ते", 30, true, {2, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.wordWrap, true);
    EXPECT_EQ(Fit(QString::fromUtf8(c.utf8), c.limit), c.expected);
  }
}

TEST_F(UnicodeBreakTest, AClusterThatFitsNoRowGoesOnItWhole) {
  struct TCase {
    const char* what;
    const char* utf8;
    int units;
  } cases[] = {
      {"a letter", "ab", 1},
      {"a letter with two marks", "e\u0301\u0323x", 3},
      {"a character beyond the BMP", "\U00020BB7x", 2},
      {"an emoji with a skin tone", "\U0001F44D\U0001F3FDx", 4},
      {"a family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467x", 8},
      {"a flag", "\U0001F1EF\U0001F1F5x", 4},
      {"a character with a variation selector", "\u845B\U000E0100x", 3},
      // Half-width voiced marks stay characters of their own, as they always were.
      {"half-width katakana with a voiced mark", "ｶﾞ", 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TPrintDocument::FirstClusterLength(QString::fromUtf8(c.utf8)), c.units) << c.what;
}

TEST_F(UnicodeBreakTest, TabsReachTheirStopsByEastAsianWidth) {
  struct TCase {
    const char* what;
    const char* utf8;
    const char* expanded;
  } cases[] = {
      {"a wide character without a CP932 form", "한\tx", "한  x"},
      {"an emoji", "\U0001F600\tx", "\U0001F600  x"},
      {"a narrow one", "é\tx", "é   x"},
      {"a combining mark takes no column", "e\u0301\tx", "e\u0301   x"},
      {"a character beyond the BMP", "\U00020BB7\tx", "\U00020BB7  x"},
      {"Greek counts its CP932 bytes", "Ω\tx", "Ω  x"},
      {"half-width katakana", "ｶ\tx", "ｶ   x"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TLineText(QString::fromUtf8(c.utf8), 4).Expanded(), QString::fromUtf8(c.expanded)) << c.what;
    // Expanded on demand, the same.
    EXPECT_EQ(TLineText(QString::fromUtf8(c.utf8), 4, 0).Expanded(), QString::fromUtf8(c.expanded)) << c.what;
  }
}

} // namespace
