/*
 * Checks the conversions between text and numbers or dates against tables of inputs and exact
 * results. A loop runs each table and streams the pattern, text or expected result into the
 * failure, so a failing row can be told from its neighbours. Malformed input has to raise
 * EConvertError with a message built from the Str resources, and the Try variants have to return
 * false and leave their output alone. The conversions read Qt's default locale, which is state
 * shared by the whole process: the date tables expect ja_JP, and tests that need another locale
 * swap it through a scope guard.
 */
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The message of the EConvertError that f raises, or a failure when it raises none.
template <class F> QString ConvertErrorOf(F f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  // ADD_FAILURE records the failure without leaving the function, so a value still has to be
  // returned and the caller's loop goes on to its next row.
  ADD_FAILURE() << "no EConvertError";
  return {};
}

// Restores the default locale when a test changes it.
class TLocaleGuard {
public:
  // FSaved is built before this body runs, and a default-constructed QLocale is the current
  // default. It therefore holds the old locale by the time setDefault replaces it. The destructor
  // puts it back on every way out of the scope, including an early return from a failed ASSERT.
  explicit TLocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
  ~TLocaleGuard() { QLocale::setDefault(FSaved); }

private:
  QLocale FSaved;
};

} // namespace

TEST(Format, IntegersAndStrings) {
  struct TCase {
    const char* Format;
    std::vector<TVarRec> Args;
    const char* Expected;
  };
  // Some rows traced: in "%1:s %0:s %s" the indexes pick b, then a, and the plain %s goes on from
  // the index after the last one used, so it is b again. In "%*d|%-*d|%.*d" each star takes an
  // argument before its value: width 4 for 1, width 3 for 2, precision 3 for 5. A negative width
  // from a star neither pads nor aligns left. Precision on an integer counts digits without the
  // sign, so -42 at "%.5d" is "-00042", and width pads with blanks afterwards.
  const std::vector<TCase> cases = {
      {"- %d -", {7}, "- 7 -"},
      {"- %d / %d -", {3, 12}, "- 3 / 12 -"},
      {"%d : ", {42}, "42 : "},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.5d", {-42}, "-00042"},
      {"%8.4d", {7}, "    0007"},
      {"%.0d", {0}, "0"},
      {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
      {"%x %X %.4x", {255, 255, 255}, "FF FF 00FF"},
      {"%x %u", {-1, -1}, "FFFFFFFF 4294967295"},
      {"%u", {3000000000LL}, "3000000000"},
      {"%s", {"Sample.txt"}, "Sample.txt"},
      {"[%6s][%-6s][%.3s]", {"abc", "abc", "abcdef"}, "[   abc][abc   ][abc]"},
      {"%s: ファイルが存在しません", {"/tmp/ない.txt"}, "/tmp/ない.txt: ファイルが存在しません"},
      {"%s - %d個のファイル", {"Tessaline", 3}, "Tessaline - 3個のファイル"},
      {"%d,%d,%d,%d", {1, -2, 3, 4}, "1,-2,3,4"},
      {"100%%", {}, "100%"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|%-*d|%.*d", {4, 1, 3, 2, 3, 5}, "   1|2  |005"},
      {"%*d", {-4, 1}, "1"},
      {"%D %S", {5, "x"}, "5 x"},
      {"no arguments", {}, "no arguments"},
      {"%s", {"%d %s %"}, "%d %s %"}, // a percent sign in an argument is text
  };
  for (const auto& c : cases) {
    // Format takes an initializer list; the table stores vectors, so spread them.
    QString got;
    // The length of an initializer list is fixed at compile time, so each argument count needs a
    // call of its own.
    switch (c.Args.size()) {
    case 0:
      got = Format(U(c.Format), {});
      break;
    case 1:
      got = Format(U(c.Format), {c.Args[0]});
      break;
    case 2:
      got = Format(U(c.Format), {c.Args[0], c.Args[1]});
      break;
    case 3:
      got = Format(U(c.Format), {c.Args[0], c.Args[1], c.Args[2]});
      break;
    case 4:
      got = Format(U(c.Format), {c.Args[0], c.Args[1], c.Args[2], c.Args[3]});
      break;
    default:
      // A row that lands here must hold exactly six arguments: with five the last index would read
      // past the vector, and a seventh would be silently dropped.
      got = Format(U(c.Format), {c.Args[0], c.Args[1], c.Args[2], c.Args[3], c.Args[4], c.Args[5]});
    }
    EXPECT_EQ(got, U(c.Expected)) << c.Format;
  }
}

TEST(Format, PrecisionNeverSplitsASurrogatePair) {
  // Precision counts UTF-16 units. Two units of this text would be "a" and the first half of the
  // emoji, so the cut moves back to "a" alone.
  EXPECT_EQ(Format(QStringLiteral("%.2s"), {U("a\U0001F600b")}), QStringLiteral("a"));
}

TEST(Format, Floats) {
  struct TCase {
    const char* Format;
    double Value;
    const char* Expected;
  };
  // 2.5, 0.125 and 12.25 are exact in binary, so their rows test the rounding rule itself and not
  // a representation error. With %f the precision counts decimals, two by default; with %e and %g
  // it counts significant digits, so "%.3e" shows 1.23. A negative value that rounds to zero loses
  // its sign, and 1e20 is too large for the fixed form and switches to the exponent form.
  const TCase cases[] = {
      {"%f", 3.14159, "3.14"},
      {"%.0f", 2.5, "3"}, // halves round away from zero
      {"%.0f", -0.5, "-1"},
      {"%.2f", 0.125, "0.13"},
      {"%.1f", 0.04, "0.0"},
      {"%.3f", 99.9996, "100.000"},
      {"%.3f", -0.0004, "0.000"},
      {"%8.1f|", 12.25, "    12.3|"},
      {"%n", 1234567.891, "1,234,567.89"},
      {"%.0n", -999.5, "-1,000"},
      {"%e", 1234.5, "1.23450000000000E+003"},
      {"%.3e", -0.00012345, "-1.23E-004"},
      {"%.1e", 5, "5E+000"},
      {"%g", 0.5, "0.5"},
      {"%g", 1e20, "1E20"},
      {"%.3g", 1234.5, "1.23E3"},
      {"%f", 1e20, "1.00000000000000E+020"},
      {"%f", NAN, "NAN"},
      {"%5g", -INFINITY, " -INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format(U(c.Format), {c.Value}), U(c.Expected)) << c.Format;
}

TEST(Format, HostileFormatsRaiseConvertError) {
  // The messages with their one place for the text made .arg's.
  const QString invalid = Str::InvalidFormat().replace("%s", "%1");
  const QString missing = Str::FormatArgumentMissing().replace("%s", "%1");
  struct TCase {
    const char* Format;
    // Refers to one of the two strings above, which have to outlive the table.
    const QString& Message;
  };
  // Every case has an integer and a string argument available.
  const TCase cases[] = {
      {"%s", invalid},                            // an integer for a string
      {"%1:d", invalid},                          // a string for an integer
      {"%n", invalid},                            // an integer for a float
      {"%e", invalid},           {"%m", invalid}, // currency is not supported
      {"%p", invalid},                            // unknown type letters
      {"%q", invalid},           {"%", invalid},  // a lone percent sign
      {"abc %", invalid},        {"%-", invalid},
      {"%5", invalid},           {"%.", invalid},
      {"%1:", invalid},          {"%999999999d", invalid}, // absurd widths and precisions
      {"%.999999999d", invalid}, {"%99999999999999999999999d", invalid},
      {"%65537d", invalid},      {"%1:*d", invalid}, // "*" given a string
      {"%d %s %d", missing},                         // one argument too few
      {"%2:d", missing},                             // index beyond the arguments
      {"%9:d", missing},         {"%*d", invalid},   // "*" took the integer, the string is left for %d
  };
  // The arguments are always 42 and "text". "%d %s %d" uses both and finds nothing for its third
  // field, hence the missing-argument message. "%65537d" is one past the widest width accepted,
  // which is checked below the loop.
  for (const auto& c : cases) {
    const QString format = U(c.Format);
    // A single call of arg inserts the format without scanning it again, so a format that itself
    // contains "%1", such as "%1:d", stays as it is in the expected message.
    EXPECT_EQ(ConvertErrorOf([&] { Format(format, {42, "text"}); }), c.Message.arg(format)) << c.Format;
  }
  EXPECT_EQ(ConvertErrorOf([&] { Format(QStringLiteral("%d"), {}); }), missing.arg(QStringLiteral("%d")));
  // The star uses up the only argument as the width, so the value is what is missing.
  EXPECT_EQ(ConvertErrorOf([&] { Format(QStringLiteral("%*d"), {5}); }), missing.arg(QStringLiteral("%*d")));
  // The widest accepted width works, and a long format is cut in the message.
  EXPECT_EQ(Format(QStringLiteral("%65536d"), {1}).size(), 65536);
  // The format is 102 characters long; the message keeps its first 40 and adds "...".
  const QString longFormat = QString(100, u'x') + QStringLiteral("%s");
  EXPECT_EQ(ConvertErrorOf([&] { Format(longFormat, {1}); }), invalid.arg(QString(40, u'x') + "..."));
}

TEST(Format, SurvivesArbitraryText) {
  // Every short string over the format alphabet either formats or raises EConvertError.
  const QString alphabet = QStringLiteral("%d*s.-:1x9");
  // Ten characters in four positions give 10,000 formats. Shorter fields are covered as well,
  // since ordinary characters can follow them, as in "%dxx".
  for (int a = 0; a < alphabet.size(); ++a)
    for (int b = 0; b < alphabet.size(); ++b)
      for (int c = 0; c < alphabet.size(); ++c)
        for (int d = 0; d < alphabet.size(); ++d) {
          const QString f = QString(alphabet[a]) + alphabet[b] + alphabet[c] + alphabet[d];
          try {
            // The result is dropped: the test is that the call returns or raises EConvertError,
            // since an exception of another type would escape the handler and fail the test.
            Format(f, {3, "s", -1});
          } catch (const EConvertError&) {
          }
        }
}

TEST(FormatDateTime, JapaneseLocalePatterns) {
  // Qt's ja_JP formats: short date "yyyy/MM/dd", long date "yyyy年M月d日dddd",
  // short time "H:mm", long time "H時mm分ss秒" (its time zone left out).
  ASSERT_EQ(QLocale().name(), QStringLiteral("ja_JP"));
  // Hour, minute and second are single digits, so padded and unpadded fields give different text.
  const QDateTime morning(QDate(2026, 12, 15), QTime(5, 7, 9, 45));
  const QDateTime evening(QDate(2026, 3, 1), QTime(17, 30, 0));
  const QDateTime midnight(QDate(2026, 3, 1), QTime(0, 0));
  // A default-constructed QDateTime is invalid; the last row expects it to format as day zero,
  // 1899-12-30 at midnight.
  const QDateTime invalid;
  struct TCase {
    const char* Pattern;
    const QDateTime& At;
    const char* Expected;
  };
  // "c" is the short date and the long time, with the time left out at exactly midnight; an empty
  // pattern acts like "c". In "h:mm mm" the first mm follows the hour and gives minutes, 07, while
  // the second follows minutes and gives the month, 12. A marker after the hour turns it to the
  // 12-hour clock, so 17 becomes 5 and midnight 12. A quote without its partner runs to the end of
  // the pattern.
  const TCase cases[] = {
      {"ddddd t", morning, "2026/12/15 5:07"}, // the default date format of the pages
      {"dddddd tt", morning, "2026年12月15日火曜日 5時07分09秒"},
      {"c", morning, "2026/12/15 5時07分09秒"},
      {"c", midnight, "2026/03/01"},
      {"", evening, "2026/03/01 17時30分00秒"},
      {"yyyy/mm/dd hh:nn:ss.zzz", morning, "2026/12/15 05:07:09.045"},
      {"yy/m/d h:n:s z", evening, "26/3/1 17:30:0 0"},
      {"hh:mm", morning, "05:07"}, // m after an hour field is minutes
      {"h:mm mm", morning, "5:07 12"},
      {"ddd dddd aaa aaaa", morning, "火 火曜日 火 火曜日"},
      {"mmm mmmm", morning, "12月 12月"},
      {"h:nn am/pm", evening, "5:30 pm"},
      {"h:nn AM/PM", morning, "5:07 AM"},
      {"hh a/p", evening, "05 p"},
      {"h時 ampm", evening, "5時 午後"},
      {"ampm h時", evening, "午後 17時"}, // the marker must follow the hour
      {"h ampm", midnight, "12 午前"},
      {"'yyyy' \"dd\" yyyy", morning, "yyyy dd 2026"},
      {"'unterminated dd", morning, "unterminated dd"},
      {"[ddd] #", morning, "[火] #"},
      {"日付: yyyy年", morning, "日付: 2026年"},
      {"yyyy-mm-dd hh:nn", invalid, "1899-12-30 00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(U(c.Pattern), c.At), U(c.Expected)) << c.Pattern;
}

TEST(FormatDateTime, JapaneseEras) {
  // "g"/"gg" give the era's first letter or its name, "e"/"ee" the year of the era;
  // each era begins on its own first day.
  struct TCase {
    const char* Pattern;
    // Held by value, because the rows build their dates as temporaries.
    QDate At;
    const char* Expected;
  };
  // Both sides of a change of era are tested: 30 April 2019 is still year 31 of 平成, and the next
  // day is year 1 of 令和. "ee" pads to two digits, so 2026 gives 08. A date before the eras known
  // here has an empty era name and keeps its Gregorian year, as 1800 shows.
  const TCase cases[] = {
      {"ggee/mm/dd", QDate(2026, 12, 15), "令和08/12/15"},
      {"gge年", QDate(2019, 5, 1), "令和1年"},
      {"gge年", QDate(2019, 4, 30), "平成31年"},
      {"ge", QDate(1989, 1, 8), "平1"},
      {"ggee", QDate(1989, 1, 7), "昭和64"},
      {"gge", QDate(1926, 12, 25), "昭和1"},
      {"gge", QDate(1912, 7, 30), "大正1"},
      {"gge", QDate(1912, 7, 29), "明治45"},
      {"[gg]e", QDate(1800, 1, 1), "[]1800"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(U(c.Pattern), QDateTime(c.At, QTime(9, 0))), U(c.Expected)) << c.Pattern;
}

TEST(FormatDateTime, SeparatorsFollowTheLocale) {
  TLocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
  const QDateTime at(QDate(2026, 12, 15), QTime(5, 7));
  // The slash in a pattern stands for the locale's date separator, so it comes out as a dot here.
  EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn"), at), QStringLiteral("2026.12.15 05:07"));
  // These fields take the locale's own short patterns, which brings the two-digit year and the
  // padded hour.
  EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd t"), at), QStringLiteral("15.12.26 05:07"));
}

TEST(StrToFloat, Grammar) {
  struct TCase {
    const char* Text;
    double Expected;
  };
  // Too small a value becomes 0, as with 1e-400, while too large a one is refused, as 1e400 is in
  // the list below. A zero mantissa stays 0 however large its exponent. Blanks are allowed on both
  // sides, but tabs are not.
  const TCase good[] = {
      {"12.5", 12.5},
      {"  -1 ", -1},
      {"+3", 3},
      {".5", 0.5},
      {"5.", 5},
      {"1e1", 10},
      {"1E+2", 100},
      {"2.5e-3", 0.0025},
      {"007", 7},
      {"1e-400", 0},
      {"0e99999999999999999999", 0},
  };
  // Compared exactly, so parsing has to reach the same double as the compiler does for the
  // literal.
  for (const auto& c : good)
    EXPECT_EQ(StrToFloat(U(c.Text)), c.Expected) << c.Text;

  const char* bad[] = {"",    " ",   ".",    "-",    "+.",    "1,5",    "1.5.2", "1e",  "1e+",   "e5", "1 2",
                       "\t1", "1\t", "0x10", "１２", "1e400", "-1e999", "inf",   "nan", "1.5mm", "- 1"};
  for (const char* text : bad) {
    // A value that no parse would leave by chance shows that a failed call does not write to its
    // output.
    double value = 123;
    EXPECT_FALSE(TryStrToFloat(U(text), value)) << text;
    EXPECT_EQ(value, 123) << text;
    // The message quotes the text just as it was passed, so a lone blank is not trimmed away.
    EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(U(text)); }), Str::NotAFloat().replace("%s", U(text)));
  }
}

TEST(StrToFloat, DecimalSeparatorIsTheLocales) {
  TLocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(StrToFloat(QStringLiteral("1,5")), 1.5);
  double value = 0;
  // The dot is refused under this locale instead of being skipped as a grouping mark, which would
  // turn 1.5 into 15.
  EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), value));
  EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
}

TEST(FloatToStr, GeneralFormat) {
  struct TCase {
    double Value;
    const char* Expected;
  };
  // At most 15 significant digits are shown. The fixed form covers magnitudes from 0.00001 up to,
  // but not including, 1e15; beyond these the exponent form takes over. The choice has to follow
  // the rounding: 9.999999999999999e14 lies below the limit but rounds to 1E15.
  const TCase cases[] = {
      {0, "0"},
      {1, "1"},
      {0.5, "0.5"},
      {12.5, "12.5"},
      {-2.25, "-2.25"},
      {100, "100"},
      {0.1 + 0.2, "0.3"}, // 15 digits hide the binary noise
      {1.0 / 3, "0.333333333333333"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {0.0000099, "9.9E-6"},
      {0.0001, "0.0001"},
      {1e-6, "1E-6"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {-1e20, "-1E20"},
      {9.999999999999999e14, "1E15"}, // rounding to 15 digits carries into a new digit
      {1e300, "1E300"},
      {INFINITY, "INF"},
      {NAN, "NAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStr(c.Value), U(c.Expected)) << c.Expected;
}

TEST(FloatToStr, RoundTripsThroughStrToFloat) {
  // These values are written with at most 15 significant digits, which is what makes the exact
  // round trip possible. A sum like 0.1 + 0.2 would not belong here, since it prints as 0.3 and
  // reads back as a different double. The last value is subnormal.
  const double values[] = {0.1,
                           12.5,
                           -3.75,
                           1234567.125,
                           0.000123,
                           2.54,
                           25.4,
                           72.0,
                           1e-7,
                           123456789012345.0,
                           1.23456789012345e-20,
                           6.02e23,
                           -9.87e-5,
                           1e300,
                           4.9e-310};
  for (double v : values)
    EXPECT_EQ(StrToFloat(FloatToStr(v)), v) << FloatToStr(v).toStdString();
}

TEST(StrToInt, Grammar) {
  struct TCase {
    const char* Text;
    int Expected;
  };
  // Hexadecimal may start with $, x or 0x, and a minus sign goes before the prefix: "-$10" is -16.
  const TCase good[] = {
      {"0", 0},
      {"42", 42},
      {"  -42", -42},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"$FF", 255},
      {"x1f", 31},
      {"X1F", 31},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1}, // hexadecimal is a 32-bit pattern
      {"$80000000", std::numeric_limits<int>::min()},
      {"0007", 7},
  };
  for (const auto& c : good)
    EXPECT_EQ(StrToInt(U(c.Text)), c.Expected) << c.Text;

  // Unlike StrToFloat, a trailing blank is refused here. Decimal 2147483648 does not fit an int,
  // although the same bits written as $80000000 are accepted; $100000000 needs a 33rd bit and is
  // refused.
  const char* bad[] = {
      "",    " ",   "-",    "+",          "$",           "0x",         "x",
      "1 ",  "1 2", "12a",  "2147483648", "-2147483649", "$100000000", "99999999999999999999",
      "1.0", "1e3", "１２", "\t1",        "- 1",         "$-1",        "0x$1",
      "true"};
  for (const char* text : bad) {
    int value = 123;
    EXPECT_FALSE(TryStrToInt(U(text), value)) << text;
    EXPECT_EQ(value, 123) << text;
    // StrToInt has to refuse the same texts as TryStrToInt, so each one is run through both.
    EXPECT_EQ(ConvertErrorOf([&] { StrToInt(U(text)); }), Str::NotAnInteger().replace("%s", U(text)));
  }
}
