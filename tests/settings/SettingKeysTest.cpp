// The keys the print options keep in the settings file and the keys "--set" takes
// are one list: what the persistence writes, "--set" knows and takes as written, and
// the ranges "--set" allows are those of the enumerations and limits.

#include "options/PrintOptions.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/ConfigMan.h"
#include "settings/SettingOverrides.h"
#include "SettingsFixture.h"
#include "TestUtil.h"

#include <QSet>

#include <string>
#include <vector>

namespace {

using SettingKeys = SettingsTest;

struct TWritten {
  QString Name; // "SECTION.KEY"
  QString Value;
};

// Every key the file holds, as "SECTION.KEY" with its stored value, in file order.
std::vector<TWritten> WrittenKeys(const QString& path) {
  std::vector<TWritten> out;
  QString section;
  for (const QString& line : QString::fromUtf8(ReadBytes(path)).split(u'\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(u'[')) {
      section = line.mid(1, line.indexOf(u']') - 1);
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    out.push_back({section + u'.' + line.left(eq), line.mid(eq + 1)});
  }
  return out;
}

TEST_F(SettingKeys, EveryKeyWrittenIsKnownToSetAndTakesItsWrittenValue) {
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SaveOptions();
  const std::vector<TWritten> written = WrittenKeys(FPath);

  QSet<QString> known;
  for (const QString& k : KnownSettingKeys())
    if (k.startsWith(QLatin1String("Format."))) known.insert(k);
  QSet<QString> seen;
  for (const TWritten& w : written) {
    SCOPED_TRACE(w.Name.toStdString() + "=" + w.Value.toStdString());
    seen.insert(w.Name);
    EXPECT_TRUE(known.contains(w.Name));
    // What the program writes, --set takes back unchanged.
    EXPECT_NO_THROW(ParseSettingOverride(w.Name + u'=' + w.Value));
  }
  // And every key of the print options that --set knows is one the file holds.
  EXPECT_EQ(seen, known);
  EXPECT_EQ(seen.size(), static_cast<qsizetype>(written.size())) << "a key written twice";
}

// The section as every user's file holds it: the order of the keys and the form of
// their values stay as they are.
TEST_F(SettingKeys, DefaultsAreWrittenInTheirOrderAndForms) {
  TPrintOptions options;
  options.SaveOptions();
  const std::string expected = "[Format]\n"
                               "Distribution=0\n"
                               "Margin.Left=\"1cm\"\n"
                               "Margin.Top=\"1cm\"\n"
                               "Margin.Right=\"1cm\"\n"
                               "Margin.Bottom=\"1cm\"\n"
                               "Sep.Header=\"6pt\"\n"
                               "Sep.Footer=\"6pt\"\n"
                               "RuleWidth=\"0.5pt\"\n"
                               "LineSpace=0\n"
                               "TabWidth=4\n"
                               "WrapStyle=0\n"
                               "WordWrap=1\n"
                               "Kinsoku=1\n"
                               "HandlePageBreak=1\n"
                               "PrintLineNumber=0\n"
                               "PrintPageNumber=1\n"
                               "PrintTotalPages=0\n"
                               "FileLocalPageNumber=0\n"
                               "PrintDate=0\n"
                               "PrintFileName=1\n"
                               "PrintFullPath=0\n"
                               "PrintFileHeader=0\n"
                               "CharClass.Word=\"_\"\n"
                               "CharClass.OpenParen=\"\"'([{\"\n"
                               "CharClass.CloseParen=\"!\"'),.:;?]}\"\n"
                               "CharClass.KinsokuBol="
                               "\"ぁぃぅぇぉゃゅょっァィゥェォャュョッー゛゜ｧｨｩｪｫｬｭｮｯｰﾞﾟ、。，．・：；？！｡､･"
                               "｣）〕］｝〉》」』】’”ヽヾゝゞ々\"\n"
                               "CharClass.KinsokuEol=\"（〔［｛〈《「『【‘“｢\"\n"
                               "Format.PageNumber=\"- %d -\"\n"
                               "Format.TotalPages=\"- %d / %d -\"\n"
                               "Format.FileName=\"%s\"\n"
                               "Format.Date=\"ddddd t\"\n"
                               "Format.LineNumber=\"%d : \"\n"
                               "Columns=1\n"
                               "ColumnGap=\"6mm\"\n"
                               "ColumnRule=0\n"
                               "PagesPerSheet=1\n"
                               "PageFrame=0\n"
                               "Highlight=0\n"
                               "HighlightLanguage=\"\"\n"
                               "AmbiguousWide=0\n"
                               "ParagraphDirection=0\n"
                               "FileAlign=0\n"
                               "Margin.Binding=\"0mm\"\n"
                               "MirrorMargins=0\n"
                               "WrapMark=0\n"
                               "DateSource=0\n"
                               "LineRange=\"\"\n"
                               "PrintContents=0\n"
                               "Underlay=\"\"\n"
                               "Booklet=0\n";
  EXPECT_EQ(ReadBytes(FPath), expected);
}

TEST(SettingKeysRange, SetTakesExactlyTheRangeOfEachEnumerationAndLimit) {
  const struct {
    const char* Key;
    int Least;
    int Most;
  } cases[] = {
      {"Format.Distribution", dsPage, dsDotted},
      {"Format.WrapStyle", wsLeft, wsNoWrap},
      {"Format.LineSpace", 0, MaxLineSpace},
      {"Format.TabWidth", 0, MaxTabWidth},
      {"Format.Columns", 1, MaxColumns},
      {"Format.Highlight", hmOff, hmColor},
      {"Format.BodyFont.Pitch", fpDefault, fpFixed},
      {"Format.FooterFont.Charset", 0, 255},
      {"Format.HeaderFont.Size", 1, MaxFontSize},
      {"Format.FileAlign", faNone, faSheet},
      {"Format.DateSource", dtDocument, dtFileTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    const QString key = QLatin1String(c.Key) + u'=';
    EXPECT_NO_THROW(ParseSettingOverride(key + QString::number(c.Least)));
    EXPECT_NO_THROW(ParseSettingOverride(key + QString::number(c.Most)));
    EXPECT_THROW(ParseSettingOverride(key + QString::number(c.Least - 1)), Exception);
    EXPECT_THROW(ParseSettingOverride(key + QString::number(c.Most + 1)), Exception);
  }
}

// A rule is thin: "--set" refuses one thicker than a few millimetres in any unit
// (a page printed black), where a settings file's is kept to a row by the layout.
TEST(SettingKeysRange, SetRefusesARuleWiderThanARuleIs) {
  const struct {
    const char* Value;
    bool Taken;
  } cases[] = {
      {"0.5pt", true},  {"5mm", true},   {"0.5cm", true},    {"14pt", true},   {"0.19in", true},
      {"5.1mm", false}, {"30cm", false}, {"1e308cm", false}, {"0.2in", false}, {"15pt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const QString text = QStringLiteral("Format.RuleWidth=") + QLatin1String(c.Value);
    if (c.Taken) {
      EXPECT_NO_THROW(ParseSettingOverride(text));
    } else {
      try {
        ParseSettingOverride(text);
        ADD_FAILURE() << "taken";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), Format(Str::SetBadValue(),
                                      {QStringLiteral("Format.RuleWidth"), QString::fromLatin1(c.Value)}));
      }
    }
  }
  // Other lengths are bounded by the page at layout time, not here.
  EXPECT_NO_THROW(ParseSettingOverride("Format.Margin.Left=30cm"));
}

// A page or line number is never a width: a format that takes one from its
// arguments is refused, a literal star is not.
TEST(SettingKeysRange, SetRefusesAFormatWhoseWidthIsANumber) {
  const struct {
    const char* Text;
    bool Taken;
  } cases[] = {
      {"Format.Format.TotalPages=%*d", false},   {"Format.Format.TotalPages=%d/%.*d", false},
      {"Format.Format.PageNumber=-%*d-", false}, {"Format.Format.LineNumber=%-*d", false},
      {"Format.Format.FileName=%*s", false},     {"Format.Format.TotalPages=%d / %d", true},
      {"Format.Format.PageNumber=%%*%d", true},  {"Format.Format.LineNumber=%4d*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    if (c.Taken)
      EXPECT_NO_THROW(ParseSettingOverride(QString::fromUtf8(c.Text)));
    else
      try {
        ParseSettingOverride(QString::fromUtf8(c.Text));
        ADD_FAILURE() << "taken";
      } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(Format(Str::SetBadValue(), {QString(), QString()}).left(3)))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("--list-keys")) << "an unknown key instead";
      }
  }
}

// A font sub-section holds the keys --set knows for it, in the order ReadFont reads.
TEST_F(SettingKeys, FontSubSectionsHoldTheFontKeys) {
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SaveOptions();
  for (const char* font : {"BodyFont", "LineNumberFont", "HeaderFont", "FooterFont"}) {
    const QString section = QStringLiteral("Format.") + QLatin1String(font) + u'.';
    QStringList written;
    for (const TWritten& w : WrittenKeys(FPath))
      if (w.Name.startsWith(section)) written << w.Name;
    QStringList known;
    for (const QString& k : KnownSettingKeys())
      if (k.startsWith(section)) known << k;
    EXPECT_EQ(written, known) << font;
    EXPECT_EQ(known.size(), 8) << font;
  }
}

} // namespace

// Paper for binding as the file holds it: written values come back, and what a
// hand-edited file holds that means nothing loads as the default, never half a range.
TEST_F(SettingKeys, PaperForBindingLoadsAsStoredOrAsItsDefault) {
  const struct {
    const char* Stored;
    TFileAlign Align;
    double Binding;
    TDateSource Date;
    int From;
    int To;
  } cases[] = {
      {"FileAlign=2\nMargin.Binding=\"1.5cm\"\nDateSource=1\nLineRange=\"100-200\"\n", faSheet, 1.5,
       dtFileTime, 100, 200},
      {"FileAlign=1\nLineRange=\"-50\"\n", faOdd, 0, dtDocument, 1, 50},
      {"FileAlign=7\nDateSource=9\nLineRange=\"200-100\"\nMargin.Binding=\"15\"\n", faNone, 0, dtDocument, 1,
       0},
      {"LineRange=\"ten-\"\n", faNone, 0, dtDocument, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    WriteBytes(FPath, std::string("[Format]\n") + c.Stored);
    TPrintOptions options;
    options.LoadOptions();
    EXPECT_EQ(options.FileAlign, c.Align);
    EXPECT_EQ(options.BindingMargin.Value, c.Binding);
    EXPECT_EQ(options.DateSource, c.Date);
    EXPECT_EQ(std::pair(options.LineFrom, options.LineTo), std::pair(c.From, c.To));
    // Saved and loaded again, the same.
    options.SaveOptions();
    TPrintOptions again;
    again.LoadOptions();
    EXPECT_EQ(again.FileAlign, options.FileAlign);
    EXPECT_EQ(again.BindingMargin, options.BindingMargin);
    EXPECT_EQ(std::pair(again.LineFrom, again.LineTo), std::pair(options.LineFrom, options.LineTo));
  }
}
