/*
 * Checks the print options object and the length functions that turn text such as "1cm" into a
 * value with a unit and then into device pixels. The options tests go from a fresh instance,
 * through the character class setters, to copying with Assign, where fonts must end up owned
 * separately by each object. The length tests follow a value along its path: TextToLength and
 * LengthToText must undo each other, then LengthToDevice scales by the context's capabilities and
 * limits the result to the paper. A fake device context supplies those capabilities, so the
 * expected pixel counts can be worked out by hand.
 */
#include "options/PrintOptions.h"
#include "res/Strings.h"

#include "platform/Codepage.h"
#include "support/FakeDeviceContext.h"
#include "platform/SysUtils.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PrintOptions, DefaultsOfANewInstance) {
  TPrintOptions o;
  EXPECT_EQ(o.Distribution, dsPage);
  for (const TMarginSide side : AllMarginSides)
    EXPECT_EQ(o.GetMargin(side), (TLength{1.0, luCentimeter}));
  EXPECT_EQ(o.SepHeader, (TLength{6.0, luPoint}));
  EXPECT_EQ(o.SepFooter, (TLength{6.0, luPoint}));
  EXPECT_EQ(o.RuleWidth, (TLength{0.5, luPoint}));
  EXPECT_EQ(o.LineSpace, 0);
  EXPECT_EQ(o.TabWidth, 4);
  EXPECT_EQ(o.WrapStyle, wsLeft);
  EXPECT_TRUE(o.WordWrap);
  EXPECT_TRUE(o.Kinsoku);
  EXPECT_TRUE(o.HandlePageBreak);
  // The flag enumerators are bit positions, not masks, so each one has to be shifted before it is
  // compared with Bits().
  EXPECT_EQ(o.PrintFlags.Bits(), (1 << PrintPageNumber) | (1 << PrintFileName));
  // A new instance holds no fonts at all; a null pointer is how GetFont reports a slot that was
  // never set.
  for (const TFontIndex i : AllFontIndices)
    EXPECT_EQ(o.GetFont(i), nullptr);
  EXPECT_EQ(o.GetFormat(FormatPageNumber), "- %d -");
  EXPECT_EQ(o.GetFormat(FormatTotalPages), "- %d / %d -");
  EXPECT_EQ(o.GetFormat(FormatFileName), "%s");
  EXPECT_EQ(o.GetFormat(FormatDate), "ddddd t");
  EXPECT_EQ(o.GetFormat(FormatLineNumber), "%d : ");
  EXPECT_EQ(o.GetCharClassText(CharClassWord, false), "_");
  EXPECT_EQ(o.GetCharClassText(CharClassOpenParen, false), "\"'([{");
  EXPECT_EQ(o.GetCharClassText(CharClassCloseParen, false), "!\"'),.:;?]}");
  // Kinsoku characters are held as code page 932 bytes, so they are converted before being
  // compared with the UTF-8 literal.
  EXPECT_EQ(Cp932ToQString(o.GetKinsokuChars(CharClassKinsokuEol)),
            QString::fromUtf8("（〔［｛〈《「『【‘“｢"));
  EXPECT_TRUE(Cp932ToQString(o.GetKinsokuChars(CharClassKinsokuBol)).startsWith(QString::fromUtf8("ぁぃ")));
  // Indices just past the last entry, and a negative one, must give an empty default instead of
  // reading outside the tables.
  EXPECT_TRUE(TPrintOptions::DefaultFormat(static_cast<TFormatIndex>(5)).isEmpty());
  EXPECT_TRUE(TPrintOptions::DefaultFormat(static_cast<TFormatIndex>(-1)).isEmpty());
  EXPECT_TRUE(TPrintOptions::DefaultCharClassText(static_cast<TCharClassIndex>(3)).empty());
  EXPECT_TRUE(TPrintOptions::DefaultKinsokuChars(static_cast<TKinsokuIndex>(2)).empty());
}

TEST(PrintOptions, WordClassAlwaysHoldsLettersAndDigits) {
  TPrintOptions o;
  o.SetCharClassText(CharClassWord, "");
  // Even with empty text the class keeps 26 lower-case letters, 26 capitals and 10 digits, which
  // makes 62.
  EXPECT_EQ(o.GetCharClass(CharClassWord).count(), 62u);
  EXPECT_TRUE(o.GetCharClass(CharClassWord).test('z'));
  // The flag decides whether the implied letters and digits are listed: false gives only the extra
  // characters, true gives the whole set.
  EXPECT_EQ(o.GetCharClassText(CharClassWord, false), "");
  EXPECT_EQ(o.GetCharClassText(CharClassWord, true).size(), 62u);
  // Members come back in byte order, duplicates collapsed; other classes get no letters.
  o.SetCharClassText(CharClassOpenParen, "{(({");
  // Four characters go in and two come out: '(' is 0x28 and '{' is 0x7B, so the parenthesis comes
  // first whatever order was typed.
  EXPECT_EQ(o.GetCharClassText(CharClassOpenParen, true), "({");
  o.SetCharClassText(CharClassWord, "-_-");
  EXPECT_EQ(o.GetCharClassText(CharClassWord, false), "-_");
}

TEST(PrintOptions, FontsAreOwnedCopiesAndAssignCopiesEveryField) {
  TPrintOptions source;
  TFont font;
  font.Name = QString::fromUtf8("ＭＳ ゴシック");
  font.Size = 12;
  font.Style = fsBold;
  // FooterFont is left unset here on purpose, so that Assign later has an empty slot to copy over
  // a filled one.
  for (const TFontIndex i : {BodyFont, LineNumberFont, HeaderFont})
    source.SetFont(i, &font);
  font.Size = 99; // the options keep their own copy
  EXPECT_EQ(source.GetFont(BodyFont)->Size, 12);

  // The values set from here on differ from the defaults, so a field that Assign skipped would
  // keep its default in the copy and fail its check.
  source.Distribution = dsDotted;
  source.SetMargin(MarginRight, TLength{2.5, luMillimeter});
  source.RuleWidth = TLength{1.0, luPoint};
  source.LineSpace = 50;
  source.TabWidth = 8;
  source.WrapStyle = wsAlignPrev;
  source.WordWrap = false;
  source.Kinsoku = false;
  source.HandlePageBreak = false;
  source.PrintFlags = TPrintFlags{PrintLineNumber, PrintFileHeader};
  source.SetCharClassText(CharClassCloseParen, ".");
  source.SetKinsokuChars(CharClassKinsokuBol, Sjis("。"));
  source.SetFormat(FormatLineNumber, QStringLiteral("%5d| "));

  TPrintOptions copy;
  TFont footer;
  copy.SetFont(FooterFont, &footer);
  copy.Assign(source);
  EXPECT_EQ(copy.Distribution, dsDotted);
  EXPECT_EQ(copy.GetMargin(MarginRight), (TLength{2.5, luMillimeter}));
  EXPECT_EQ(copy.RuleWidth, (TLength{1.0, luPoint}));
  EXPECT_EQ(copy.LineSpace, 50);
  EXPECT_EQ(copy.TabWidth, 8);
  EXPECT_EQ(copy.WrapStyle, wsAlignPrev);
  EXPECT_FALSE(copy.WordWrap);
  EXPECT_FALSE(copy.Kinsoku);
  EXPECT_FALSE(copy.HandlePageBreak);
  EXPECT_EQ(copy.PrintFlags, (TPrintFlags{PrintLineNumber, PrintFileHeader}));
  EXPECT_EQ(copy.GetCharClassText(CharClassCloseParen, true), ".");
  EXPECT_EQ(copy.GetKinsokuChars(CharClassKinsokuBol), Sjis("。"));
  EXPECT_EQ(copy.GetFormat(FormatLineNumber), "%5d| ");
  ASSERT_NE(copy.GetFont(HeaderFont), nullptr);
  // The pointers must differ while the fonts compare equal: sharing one object would tie the copy
  // to the lifetime of the source.
  EXPECT_NE(copy.GetFont(HeaderFont), source.GetFont(HeaderFont));
  EXPECT_EQ(*copy.GetFont(HeaderFont), *source.GetFont(HeaderFont));
  EXPECT_EQ(copy.GetFont(FooterFont), nullptr); // absent in the source, so removed

  copy.SetFont(BodyFont, nullptr);
  EXPECT_EQ(copy.GetFont(BodyFont), nullptr);
}

// The unit is matched at the end of the text without regard to case, and the rest is read as a
// number. For "1e1mm" the suffix leaves "1e1", which is 10; for " 10 mm" the blanks around the
// number are accepted.
TEST(Lengths, TextToLengthParsesUnitsFirstThenNumber) {
  struct Case {
    const char* text;
    double value;
    TLengthUnit unit;
  } cases[] = {
      {"1cm", 1, luCentimeter},     {"1CM", 1, luCentimeter},   {"1Cm", 1, luCentimeter},
      {" 10 mm", 10, luMillimeter}, {"-1cm", -1, luCentimeter}, {"1e1mm", 10, luMillimeter},
      {"0.5pt", 0.5, luPoint},      {"2in", 2, luInch},         {"12.5mm", 12.5, luMillimeter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TLength l = TextToLength(QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(l.Value, c.value);
    EXPECT_EQ(l.Unit, c.unit);
  }
}

// The unit is looked for first, so "1" fails for its missing unit although it is a valid number. A
// trailing blank hides the suffix in "10mm ", while "1,5cm" has a unit and fails on the comma,
// with the offending number text in the message.
TEST(Lengths, TextToLengthErrors) {
  struct Case {
    const char* text;
    QString message;
  } cases[] = {
      {"10mm ", Str::NoUnit()},
      {"", Str::NoUnit()},
      {"1", Str::NoUnit()},
      {"10km", Str::NoUnit()},
      {"mm", Str::NotAFloat().replace("%s", "")},
      {"1,5cm", Str::NotAFloat().replace("%s", "1,5")},
      {"abcpt", Str::NotAFloat().replace("%s", "abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      TextToLength(QString::fromUtf8(c.text));
      // Reached only if the call returned normally, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Lengths, TextFormRoundTrips) {
  EXPECT_EQ(LengthToText({1, luCentimeter}), "1cm");
  EXPECT_EQ(LengthToText({6, luPoint}), "6pt");
  EXPECT_EQ(LengthToText({0.5, luPoint}), "0.5pt");
  EXPECT_EQ(LengthToText({12.5, luMillimeter}), "12.5mm");
  EXPECT_EQ(LengthToText(TextToLength("1CM")), "1cm");
  // The text must carry enough digits for the parsed length to compare equal, for long fractions
  // as well as very small and very large magnitudes.
  for (double v : {0.1, 123456.789012345, -2.5, 1e-7, 1e20}) {
    const TLength l{v, luInch};
    EXPECT_EQ(TextToLength(LengthToText(l)), l) << v;
  }
  EXPECT_EQ(UnitSuffix(static_cast<TLengthUnit>(4)), "");
}

TEST(Lengths, LengthToDeviceTruncatesOnTheAxisOfTheDevice) {
  TFakeDeviceContext dc600(600);
  EXPECT_EQ(LengthToDevice({1, luInch}, axHorizontal, &dc600), 600);
  EXPECT_EQ(LengthToDevice({72, luPoint}, axVertical, &dc600), 600);
  EXPECT_EQ(LengthToDevice({6, luPoint}, axVertical, &dc600), 50);
  // 0.5 pt is 0.5 * 600 / 72 = 4.17 pixels, cut to 4. The negative case gives -4, not -5, because
  // the fraction is dropped towards zero.
  EXPECT_EQ(LengthToDevice({0.5, luPoint}, axVertical, &dc600), 4);
  EXPECT_EQ(LengthToDevice({-0.5, luPoint}, axVertical, &dc600), -4);

  TFakeDeviceContext dc;
  dc.SetCaps(HORZSIZE, 203);
  dc.SetCaps(HORZRES, 4800);
  // 10 mm * 4800 / 203 = 236.45, cut to 236; the centimetre and millimetre forms must agree.
  EXPECT_EQ(LengthToDevice({1, luCentimeter}, axHorizontal, &dc), 236);
  EXPECT_EQ(LengthToDevice({10, luMillimeter}, axHorizontal, &dc), 236);
  // Each axis reads its own caps.
  dc.SetCaps(VERTSIZE, 100);
  dc.SetCaps(VERTRES, 1000);
  EXPECT_EQ(LengthToDevice({1, luCentimeter}, axVertical, &dc), 100);
  // A unit value outside the enumeration is not scaled: the number is taken as device pixels.
  EXPECT_EQ(LengthToDevice({7, static_cast<TLengthUnit>(9)}, axVertical, &dc), 7);
}

// Results are limited to plus or minus the physical paper size on the chosen axis. The limit has
// to apply before the conversion to int: 3e9 pt is 2.5e10 pixels at 600 dpi, and converting a
// double that does not fit an int is undefined in C++. Infinities take the limit of their sign,
// and NaN, which no comparison can clamp, becomes 0.
TEST(Lengths, LengthToDeviceStaysWithinThePaper) {
  TFakeDeviceContext dc(600);
  const int width = dc.GetDeviceCaps(PHYSICALWIDTH);
  const int height = dc.GetDeviceCaps(PHYSICALHEIGHT);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    TLength length;
    TAxis axis;
    int expected;
  } cases[] = {
      {{1e300, luMillimeter}, axHorizontal, width},
      {{-1e300, luCentimeter}, axHorizontal, -width},
      {{3e9, luPoint}, axVertical, height},
      {{-3e9, luPoint}, axVertical, -height},
      {{inf, luInch}, axVertical, height},
      {{-inf, luInch}, axHorizontal, -width},
      {{std::nan(""), luPoint}, axHorizontal, 0},
      {{1e300, static_cast<TLengthUnit>(9)}, axVertical, height},
      {{25769803.75, luPoint}, axVertical, height}, // as a dotted rule's width: 10 × it no longer fits an int
      // Within the paper nothing changes, up to its very edge.
      {{297, luMillimeter}, axVertical, height},
      {{-72, luPoint}, axHorizontal, -600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length.Value << " unit " << int(c.length.Unit) << " axis "
                                    << c.axis);
    EXPECT_EQ(LengthToDevice(c.length, c.axis, &dc), c.expected);
  }
}
