/*
 * Saves and loads TPrintOptions through the settings file and compares complete option sets,
 * single fields or the raw bytes of the file. The round trip tests build one object by loading and
 * a second as the expected result, then pass both to ExpectSameOptions. Startup fonts are set
 * before a load where the file may give no face, because such a font keeps what the object already
 * held. Other tests write sections by hand to show which bad values are clamped and which fall
 * back to a default, and the last one checks that a failed save changes neither file nor options.
 */
#include "platform/Codepage.h"
#include "settings/ConfigMan.h"
#include "options/PrintOptions.h"
#include "SettingsFixture.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>
#include <sstream>

namespace {

using PrintOptionsPersist = SettingsTest;

// "ＭＳ ゴシック" 10 pt with the Shift_JIS character set: the tests run in a Japanese locale.
TFont StartupFont() {
  // Pitch and Style are left at the defaults of TFont; they count too, because ExpectSameOptions
  // compares them.
  TFont font;
  font.Name = DefaultFontFace();
  font.Size = 10;
  font.Charset = SHIFTJIS_CHARSET;
  return font;
}

// The user's options as the main window makes them before loading.
void GiveStartupFonts(TPrintOptions& options) {
  options.SetDefaultFonts();
}

// Turns bytes into hex codes so that a failed comparison of Shift_JIS text can be read in the test
// output: the two bytes of "a\\" give "61 5c ".
std::string Hex(const std::string& bytes) {
  std::ostringstream out;
  // The loop variable is unsigned because a signed char would be sign-extended by the cast: 0x81
  // would print as ffffff81 instead of 81.
  for (unsigned char b : bytes)
    out << std::hex << static_cast<int>(b) << ' ';
  return out.str();
}

// Compares field by field, so a failure names the field and, for indexed ones, the index. A new
// option needs its own line here, otherwise the round trip tests pass even when that option is
// lost.
void ExpectSameOptions(const TPrintOptions& a, const TPrintOptions& b) {
  EXPECT_EQ(a.Distribution, b.Distribution);
  for (const TMarginSide side : AllMarginSides)
    EXPECT_EQ(a.GetMargin(side), b.GetMargin(side)) << "margin " << side;
  for (const TFontIndex i : AllFontIndices) {
    const TFont* fa = a.GetFont(i);
    const TFont* fb = b.GetFont(i);
    // Either font may be null. The assertion leaves this function on a mismatch, because the lines
    // below use fb whenever fa is set; the calling test goes on, but the remaining fields are then
    // not compared.
    ASSERT_EQ(fa == nullptr, fb == nullptr) << "font " << i;
    if (fa) {
      EXPECT_EQ(fa->Name, fb->Name) << "font " << i;
      EXPECT_EQ(fa->Size, fb->Size) << "font " << i;
      EXPECT_EQ(fa->Charset, fb->Charset) << "font " << i;
      EXPECT_EQ(fa->Pitch, fb->Pitch) << "font " << i;
      EXPECT_EQ(fa->Style, fb->Style) << "font " << i;
    }
  }
  EXPECT_EQ(a.SepHeader, b.SepHeader);
  EXPECT_EQ(a.SepFooter, b.SepFooter);
  EXPECT_EQ(a.RuleWidth, b.RuleWidth);
  EXPECT_EQ(a.LineSpace, b.LineSpace);
  EXPECT_EQ(a.TabWidth, b.TabWidth);
  EXPECT_EQ(a.WrapStyle, b.WrapStyle);
  EXPECT_EQ(a.WordWrap, b.WordWrap);
  EXPECT_EQ(a.Kinsoku, b.Kinsoku);
  EXPECT_EQ(a.HandlePageBreak, b.HandlePageBreak);
  EXPECT_EQ(a.PrintFlags.Bits(), b.PrintFlags.Bits());
  for (const TCharClassIndex i : AllCharClasses)
    EXPECT_EQ(a.GetCharClass(i), b.GetCharClass(i)) << "class " << i;
  for (const TKinsokuIndex i : AllKinsokuSets)
    EXPECT_EQ(Hex(a.GetKinsokuChars(i)), Hex(b.GetKinsokuChars(i))) << "kinsoku " << i;
  for (const TFormatIndex i : AllFormats)
    EXPECT_EQ(a.GetFormat(i), b.GetFormat(i)) << "format " << i;
  EXPECT_EQ(a.Columns, b.Columns);
  EXPECT_EQ(a.ColumnGap, b.ColumnGap);
  EXPECT_EQ(a.ColumnRule, b.ColumnRule);
  EXPECT_EQ(a.PagesPerSheet, b.PagesPerSheet);
  EXPECT_EQ(a.PageFrame, b.PageFrame);
  EXPECT_EQ(a.Highlight, b.Highlight);
  EXPECT_EQ(a.HighlightLanguage, b.HighlightLanguage);
}

} // namespace

TEST_F(PrintOptionsPersist, MissingFileGivesEveryDefault) {
  TPrintOptions loaded;
  GiveStartupFonts(loaded);
  // Values that a load must replace, not keep.
  loaded.PrintFlags = TPrintFlags{PrintLineNumber, PrintDate};
  loaded.SetMargin(MarginTop, TLength{3, luInch});
  loaded.SetKinsokuChars(CharClassKinsokuBol, "x");
  loaded.LoadOptions();

  // This object gets the same fonts but is never loaded, so the comparison also requires a new
  // object and a load without a file to agree on their defaults.
  TPrintOptions expected;
  GiveStartupFonts(expected);
  ExpectSameOptions(loaded, expected);
  // Fixed values are checked as well, since the comparison above would still pass if both objects
  // held the same unexpected default.
  EXPECT_EQ(loaded.GetMargin(MarginLeft), (TLength{1.0, luCentimeter}));
  EXPECT_EQ(loaded.SepHeader, (TLength{6.0, luPoint}));
  EXPECT_EQ(loaded.RuleWidth, (TLength{0.5, luPoint}));
  EXPECT_EQ(loaded.PrintFlags, (TPrintFlags{PrintPageNumber, PrintFileName}));
  EXPECT_EQ(loaded.GetKinsokuChars(CharClassKinsokuEol), Sjis("（〔［｛〈《「『【‘“｢"));
  EXPECT_EQ(loaded.GetFormat(FormatLineNumber), QStringLiteral("%d : "));
  EXPECT_EQ(loaded.GetFont(FooterFont)->Name, QString::fromUtf8("ＭＳ ゴシック"));
  // Loading only reads; it must not create the file.
  EXPECT_FALSE(QFile::exists(FPath));
}

TEST_F(PrintOptionsPersist, SaveThenLoadGivesBackEverySetting) {
  TPrintOptions saved;
  saved.Distribution = dsDotted;
  // Fifteen significant digits show that a length is not rounded on its way through the file; the
  // very small and very large margins below do the same for extreme exponents.
  saved.SetMargin(MarginLeft, TLength{12.3456789012345, luMillimeter});
  saved.SetMargin(MarginTop, TLength{-2.5, luCentimeter});
  saved.SetMargin(MarginRight, TLength{1e-7, luInch});
  saved.SetMargin(MarginBottom, TLength{1.5e20, luPoint});
  saved.SepHeader = TLength{0.333333333333333, luInch};
  saved.SepFooter = TLength{0, luMillimeter};
  saved.RuleWidth = TLength{1, luPoint};
  saved.LineSpace = 150;
  // A negative width must come back as it is, because only the upper end of TabWidth is limited on
  // load.
  saved.TabWidth = -1;
  saved.WrapStyle = wsNoWrap;
  saved.WordWrap = false;
  saved.Kinsoku = false;
  saved.HandlePageBreak = false;
  saved.PrintFlags = TPrintFlags{PrintLineNumber, PrintTotalPages, FileLocalPageNumber,
                                 PrintDate,       PrintFullPath,   PrintFileHeader};
  const TFont fonts[3] = {{QStringLiteral("IPAGothic"), 9, 1, fpFixed, fsItalic},
                          {QString::fromUtf8("ＭＳ 明朝"), 14, 128, fpVariable, fsBold | fsUnderline},
                          {QStringLiteral("Courier New"), -12, 0, fpDefault, fsStrikeOut}};
  for (const TFontIndex i : {BodyFont, LineNumberFont, HeaderFont})
    saved.SetFont(i, &fonts[i]);
  saved.SetFont(FooterFont, nullptr); // an absent font writes nothing and loads as it was
  // Classes hold any bytes: quotes, blanks, a tab, a line feed, bytes above 0x7F.
  saved.SetCharClassText(CharClassWord, "-_$");
  // The length 9 counts the bytes from the double quote to 0xFF. It has to grow with the literal,
  // or the added bytes are cut off.
  saved.SetCharClassText(CharClassOpenParen, std::string("\"' \t\n<\x81\xA2\xFF", 9));
  saved.SetCharClassText(CharClassCloseParen, "");
  // Double-byte and half-width characters, a code that shares its Unicode character
  // with another (0xFA56 and 0xEEFC are both U+FF07), and bytes that are no character.
  saved.SetKinsokuChars(CharClassKinsokuBol,
                        Sjis("」』）ｰﾞ。") + "\xFA\x56" + "\xEE\xFC" + "\x80" + "a\\" + "\x82");
  // Begins with two blanks, so the text comes back whole only if the file keeps leading blanks.
  saved.SetKinsokuChars(CharClassKinsokuEol, Sjis("  「『（ ") + "\x87\x54" + "\xFA\x4A");
  saved.SetFormat(FormatPageNumber, QStringLiteral(" p.%d "));
  // The text ends in a quote of its own, which must not be taken for the one that encloses a
  // value.
  saved.SetFormat(FormatTotalPages, QStringLiteral("%d/%d\"total\""));
  saved.SetFormat(FormatFileName, QStringLiteral("[%s]"));
  saved.SetFormat(FormatDate, QStringLiteral("yyyy/mm/dd hh:nn"));
  saved.SetFormat(FormatLineNumber, QStringLiteral("%5d: "));
  saved.Columns = 3;
  saved.ColumnGap = TLength{0.25, luInch};
  saved.ColumnRule = true;
  saved.PagesPerSheet = 4;
  saved.PageFrame = true;
  saved.Highlight = hmColor;
  saved.HighlightLanguage = QStringLiteral("cpp");
  saved.SaveOptions();

  TPrintOptions loaded;
  GiveStartupFonts(loaded);
  loaded.LoadOptions();

  TPrintOptions expected;
  expected.Assign(saved);
  // The footer font of saved is null, but loaded held the startup font before the load and keeps
  // it, so the expected options need that font here.
  const TFont startup = StartupFont();
  expected.SetFont(FooterFont, &startup);
  ExpectSameOptions(loaded, expected);
  // A class comes back in byte order, not in the order it was set: quote, apostrophe, blank, tab,
  // line feed is read as tab, line feed, blank, quote, apostrophe.
  EXPECT_EQ(loaded.GetCharClassText(CharClassOpenParen, true), std::string("\t\n \"'<\x81\xA2\xFF", 9));

  // Character texts are readable UTF-8 in the file.
  const QString file = QString::fromUtf8(ReadBytes(FPath));
  // A code without a Unicode character of its own is kept as a private-use character.
  // 0xFA56 is the code Windows writes for U+FF07, so the other one is kept raw.
  const char32_t rawEEFC = 0xFEEFC;
  // Matches only the start of the value; the bytes after the raw code are covered by the
  // comparison of the loaded options.
  EXPECT_TRUE(file.contains(QString::fromUtf8("CharClass.KinsokuBol=\"」』）ｰﾞ。＇") +
                            QString::fromUcs4(&rawEEFC, 1)))
      << file.toStdString();
  EXPECT_TRUE(file.contains(QStringLiteral("CharClass.Word=\"$-_\""))) << file.toStdString();
  EXPECT_TRUE(file.contains(QStringLiteral("Margin.Left=\"12.3456789012345mm\""))) << file.toStdString();
}

TEST_F(PrintOptionsPersist, HandWrittenFileReadsAndKeepsItsOtherLines) {
  // Mixes spellings a person might type: other letter case, blanks around the equals sign, values
  // without quotes, unknown units and keys, and sections that belong to something else.
  const std::string original = "; Tessaline settings, edited by hand\n"
                               "[Preview]\n"
                               "Zoom=150\n"
                               "\n"
                               "[format]\n"
                               "distribution = 258\n"
                               "MARGIN.LEFT = 2cm\n"
                               "Margin.Top=5\n"
                               "Margin.Right=\"3km\"\n"
                               "Margin.Bottom=\" 10 MM\"\n"
                               "Sep.Header=\"\"\n"
                               "; the next two have no quotes\n"
                               "Format.LineNumber=%d:   \n"
                               "CharClass.KinsokuEol=「（\n"
                               "CharClass.Word=\"\"\n"
                               "PrintDate=true\n"
                               "PrintFileName=0\n"
                               "TabWidth=0x10\n"
                               "Unknown.Key=kept\n"
                               "\n"
                               "[Format.HeaderFont]\n"
                               "TypeFace=\"\"\n"
                               "Size=20\n"
                               "[Format.BodyFont]\n"
                               "typeface=IPAGothic\n"
                               "size=11\n"
                               "[Somebody Else]\n"
                               "x=1\n";
  WriteBytes(FPath, original);
  TPrintOptions options;
  GiveStartupFonts(options);
  options.LoadOptions();

  EXPECT_EQ(options.Distribution, 2); // low 8 bits of 258
  // Section and key names are found whatever their case, so [format] and MARGIN.LEFT count as the
  // program's own names.
  EXPECT_EQ(options.GetMargin(MarginLeft), (TLength{2, luCentimeter}));
  EXPECT_EQ(options.GetMargin(MarginTop), (TLength{1, luCentimeter}));   // no unit
  EXPECT_EQ(options.GetMargin(MarginRight), (TLength{1, luCentimeter})); // not a unit
  EXPECT_EQ(options.GetMargin(MarginBottom), (TLength{10, luMillimeter}));
  EXPECT_EQ(options.SepHeader, (TLength{6, luPoint}));
  // Without quotes the trailing blanks are lost: "%d:   " is read as "%d:".
  EXPECT_EQ(options.GetFormat(FormatLineNumber), QStringLiteral("%d:"));
  EXPECT_EQ(options.GetKinsokuChars(CharClassKinsokuEol), Sjis("「（"));
  // An empty stored text does not give an empty class; digits and letters are still in it.
  EXPECT_EQ(options.GetCharClassText(CharClassWord, true),
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // PrintPageNumber has no key and keeps its default of on, PrintFileName is switched off by 0,
  // and PrintDate stays at its default of off.
  EXPECT_EQ(options.PrintFlags, (TPrintFlags{PrintPageNumber})); // "true" is no number
  EXPECT_EQ(options.TabWidth, 16);
  // Size=20 is ignored together with the empty face, so the section is skipped as a whole and not
  // applied in part.
  EXPECT_EQ(*options.GetFont(HeaderFont), StartupFont()); // empty face: left as it was
  EXPECT_EQ(options.GetFont(BodyFont)->Name, QStringLiteral("IPAGothic"));
  EXPECT_EQ(options.GetFont(BodyFont)->Size, 11);

  options.SaveOptions();
  // Every line the options do not own is still there, in its order.
  const std::string after = ReadBytes(FPath);
  // Each search starts behind the previous match, so a line that survived but moved ahead of an
  // earlier one fails too.
  std::size_t from = 0;
  for (const char* line : {"; Tessaline settings, edited by hand\n", "[Preview]\n", "Zoom=150\n",
                           "[format]\n", "; the next two have no quotes\n", "Unknown.Key=kept\n",
                           "[Format.HeaderFont]\n", "[Format.BodyFont]\n", "[Somebody Else]\n", "x=1\n"}) {
    const std::size_t at = after.find(line, from);
    // Must stop the test here: npos plus the line length would wrap around to a meaningless start
    // for the next search.
    ASSERT_NE(at, std::string::npos) << line << "in\n" << after;
    from = at + std::strlen(line);
  }
  // Keys are replaced in place, not added a second time.
  EXPECT_EQ(after.find("distribution"), std::string::npos);
  // The section header keeps its typed spelling, while the keys are rewritten in the program's own
  // form: "distribution = 258" becomes "Distribution=2".
  EXPECT_NE(after.find("[format]\nDistribution=2\nMargin.Left=\"2cm\"\n"), std::string::npos) << after;

  // No startup fonts are given to this object, so the save must have written them for the
  // comparison to hold.
  TPrintOptions reloaded;
  reloaded.LoadOptions();
  ExpectSameOptions(reloaded, options);
}

TEST_F(PrintOptionsPersist, HostileNumbersAreClampedToWhatPaperCanUse) {
  // A tab of billions of columns expands a few tabs to gigabytes; a gap of billions
  // of lines overflows the row pitch. Tab widths of 0 or less still mean no expansion.
  struct Case {
    const char* line;
    int tabWidth;
    // A row sets one key and expects the default of the other, 4 for TabWidth and 0 for LineSpace.
    // The limits differ: TabWidth is cut only at the top, so 65 gives 64 but -7 stays, while
    // LineSpace is held between 0 and 1000, so -5 gives 0.
    int lineSpace;
  } cases[] = {
      {"TabWidth=2147483647", 64, 0}, {"TabWidth=65", 64, 0},    {"TabWidth=64", 64, 0},
      {"TabWidth=2", 2, 0},           {"TabWidth=-7", -7, 0},    {"LineSpace=2147483647", 4, 1000},
      {"LineSpace=1000", 4, 1000},    {"LineSpace=150", 4, 150}, {"LineSpace=-2147483648", 4, 0},
      {"LineSpace=-5", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBytes(FPath, std::string("[Format]\n") + c.line + "\n");
    TPrintOptions options;
    options.LoadOptions();
    EXPECT_EQ(options.TabWidth, c.tabWidth);
    EXPECT_EQ(options.LineSpace, c.lineSpace);
  }
}

TEST_F(PrintOptionsPersist, ColumnAndSheetKeysOutOfRangeTakeTheirDefaults) {
  struct Case {
    // Values here are refused, not clamped: Columns=5 gives 1, not 4. PagesPerSheet takes 1, 2 or
    // 4, so 3 is refused although it lies between accepted values.
    const char* lines;
    int columns;
    // A gap needs a unit and may be zero but not negative. The row with "6" ends at 6 mm because
    // the default has the same number, not because millimetres are assumed.
    TLength gap;
    int perSheet;
  } cases[] = {
      {"", 1, {6, luMillimeter}, 1},
      {"Columns=4\nColumnGap=\"1.5cm\"\nPagesPerSheet=2", 4, {1.5, luCentimeter}, 2},
      {"Columns=2\nColumnGap=\"0mm\"\nPagesPerSheet=4", 2, {0, luMillimeter}, 4},
      {"Columns=0\nPagesPerSheet=3", 1, {6, luMillimeter}, 1},
      {"Columns=5\nPagesPerSheet=8", 1, {6, luMillimeter}, 1},
      {"Columns=-1\nPagesPerSheet=0", 1, {6, luMillimeter}, 1},
      {"Columns=two\nPagesPerSheet=-4", 1, {6, luMillimeter}, 1},
      {"ColumnGap=\"6\"", 1, {6, luMillimeter}, 1},
      {"ColumnGap=\"-3mm\"", 1, {6, luMillimeter}, 1},
      {"ColumnGap=\"wide\"", 1, {6, luMillimeter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteBytes(FPath, std::string("[Format]\n") + c.lines + "\n");
    TPrintOptions options;
    options.Columns = 3; // a load replaces what was held before
    options.PagesPerSheet = 2;
    options.LoadOptions();
    EXPECT_EQ(options.Columns, c.columns);
    EXPECT_EQ(options.ColumnGap, c.gap);
    EXPECT_EQ(options.PagesPerSheet, c.perSheet);
    // No row sets these two keys, so both must load as off.
    EXPECT_FALSE(options.ColumnRule);
    EXPECT_FALSE(options.PageFrame);
  }
}

TEST_F(PrintOptionsPersist, HighlightOutOfRangeIsOff) {
  const struct {
    const char* lines;
    // A refused value gives hmOff and not the nearest mode: 3 does not become hmColor.
    THighlightMode mode;
  } cases[] = {{"", hmOff}, {"Highlight=1", hmMono}, {"Highlight=2", hmColor},
               {"Highlight=3", hmOff}, {"Highlight=-1", hmOff}, {"Highlight=colour", hmOff}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteBytes(FPath, std::string("[Format]\n") + c.lines + "\n");
    TPrintOptions options;
    options.Highlight = hmMono; // a load replaces what was held before
    options.LoadOptions();
    EXPECT_EQ(options.Highlight, c.mode);
  }
}

TEST_F(PrintOptionsPersist, RefusedSaveRaisesWithPathAndKeepsTheOldFile) {
  TPrintOptions options;
  // Creates the file whose bytes must survive the refused save.
  options.SaveOptions();
  const std::string before = ReadBytes(FPath);
  // Makes the options differ from the file; otherwise a save that went through would write the
  // same bytes and the comparison below would prove nothing.
  options.TabWidth = 8;

  // Stays empty if no exception arrives, which keeps "did not fail" apart from "failed with the
  // wrong text".
  std::optional<QString> message;
  {
    // Lives in its own block so that normal access is back before the file and folder are
    // examined.
    TWriteBlocker blocker(FDir.path());
    if (!blocker.Active()) GTEST_SKIP() << "no way to make the settings folder refuse writes";
    try {
      options.SaveOptions();
    } catch (const EIniFileException& e) {
      message = e.Message();
    }
  }
  ASSERT_TRUE(message.has_value()) << "the save did not fail";
  EXPECT_EQ(*message, Format(Str::CannotWriteIni(), {QFileInfo(FPath).absoluteFilePath()}));
  EXPECT_EQ(ReadBytes(FPath), before);
  // Hidden files are listed too, so a temporary file left behind by the failed save would show up.
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Tessaline.ini")});
  EXPECT_EQ(options.TabWidth, 8); // saving changes no field
}
