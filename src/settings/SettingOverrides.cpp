#include "settings/SettingOverrides.h"

#include "highlight/Highlighter.h"
#include "options/PrintOptions.h"
#include "platform/Font.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <cmath>

namespace {

enum TValueKind {
  vkBool,         // 0 or 1
  vkInteger,      // an integer from Min to Max
  vkLength,       // a number with its unit: "1.5cm", "6pt"
  vkText,         // anything, a list of masks or characters included
  vkFace,         // a font's face name, not empty
  vkConvType,     // an input code of the conversion kit
  vkFormatNumber, // a format with one %d
  vkFormatTotal,  // a format with two %d: the page and the page count
  vkFormatName,   // a format with one %s
  vkPagesPerSheet, // 1, 2 or 4
  vkLanguage,     // empty, or a language the highlighter knows
};

struct TKnownKey {
  const char* Section;
  const char* Key;
  TValueKind Kind;
  int Min = 0;
  int Max = 0;
};

// The keys a printout reads, with what each can take. A key added to the print
// options is added here, one line.
const TKnownKey KnownKeys[] = {
    {"Format", "Distribution", vkInteger, 0, 5},
    {"Format", "Margin.Left", vkLength},
    {"Format", "Margin.Top", vkLength},
    {"Format", "Margin.Right", vkLength},
    {"Format", "Margin.Bottom", vkLength},
    {"Format", "Sep.Header", vkLength},
    {"Format", "Sep.Footer", vkLength},
    {"Format", "RuleWidth", vkLength},
    {"Format", "LineSpace", vkInteger, 0, MaxLineSpace},
    {"Format", "TabWidth", vkInteger, 0, MaxTabWidth},
    {"Format", "WrapStyle", vkInteger, 0, 3},
    {"Format", "WordWrap", vkBool},
    {"Format", "Kinsoku", vkBool},
    {"Format", "HandlePageBreak", vkBool},
    {"Format", "PrintLineNumber", vkBool},
    {"Format", "PrintPageNumber", vkBool},
    {"Format", "PrintTotalPages", vkBool},
    {"Format", "FileLocalPageNumber", vkBool},
    {"Format", "PrintDate", vkBool},
    {"Format", "PrintFileName", vkBool},
    {"Format", "PrintFullPath", vkBool},
    {"Format", "PrintFileHeader", vkBool},
    {"Format", "CharClass.Word", vkText},
    {"Format", "CharClass.OpenParen", vkText},
    {"Format", "CharClass.CloseParen", vkText},
    {"Format", "CharClass.KinsokuBol", vkText},
    {"Format", "CharClass.KinsokuEol", vkText},
    {"Format", "Format.PageNumber", vkFormatNumber},
    {"Format", "Format.TotalPages", vkFormatTotal},
    {"Format", "Format.FileName", vkFormatName},
    {"Format", "Format.Date", vkText},
    {"Format", "Format.LineNumber", vkFormatNumber},
    {"Format", "Columns", vkInteger, 1, MaxColumns},
    {"Format", "ColumnGap", vkLength},
    {"Format", "ColumnRule", vkBool},
    {"Format", "PagesPerSheet", vkPagesPerSheet},
    {"Format", "PageFrame", vkBool},
    {"Format", "Highlight", vkInteger, 0, 2},
    {"Format", "HighlightLanguage", vkLanguage},
    {"Config", "FilterList", vkText},
    {"Config", "ExcludeFiles", vkText},
    {"Config", "GitIgnore", vkBool},
    {"JConvert", "DllIndex", vkInteger, 0, 1},
    {"JConvert", "ConvType", vkConvType},
    {"JConvert", "DetectUnicode", vkBool},
    {"FileList", "LastDirectory", vkText},
    {"FileList", "Filter", vkText},
    {"FileList", "IncludeSubdir", vkBool},
    {"FileList", "SortColumn", vkInteger, 0, 4},
    {"FileList", "SortDescend", vkBool},
    {"FileList", "SortGrouped", vkBool},
};

// The keys of each of the four font sub-sections "Format.<font>".
const char* const FontSections[] = {"Format.BodyFont", "Format.LineNumberFont", "Format.HeaderFont",
                                    "Format.FooterFont"};
constexpr int MaxFontSize = 999;
const TKnownKey FontKeys[] = {
    {"", "TypeFace", vkFace},           {"", "Size", vkInteger, 1, MaxFontSize},
    {"", "Charset", vkInteger, 0, 255}, {"", "Pitch", vkInteger, 0, 255},
    {"", "Style.Bold", vkBool},         {"", "Style.Italic", vkBool},
    {"", "Style.Underline", vkBool},    {"", "Style.StrikeOut", vkBool},
};

bool Same(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The value as a read of the file would see it: blanks at the ends and one pair of
// enclosing double quotes go.
QString StoredForm(const QString& value) {
  QString v = value.trimmed();
  if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
  return v;
}

bool FormatTakes(const QString& format, std::initializer_list<TVarRec> args) {
  try {
    Format(format, args);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool ValueFits(const TKnownKey& key, const QString& raw) {
  const QString value = StoredForm(raw);
  int n = 0;
  switch (key.Kind) {
  case vkBool:
    return value == QLatin1String("0") || value == QLatin1String("1");
  case vkInteger:
    return TryStrToInt(value, n) && n >= key.Min && n <= key.Max;
  case vkPagesPerSheet:
    return TryStrToInt(value, n) && ValidPagesPerSheet(n);
  case vkConvType:
    return TryStrToInt(value, n) && (n == 0 || n == 4 || n == 8 || n == 12);
  case vkLength:
    try {
      const TLength length = TextToLength(value);
      return std::isfinite(length.Value) && length.Value >= 0;
    } catch (const Exception&) {
      return false;
    }
  case vkText:
    return true;
  case vkFace:
    return !value.isEmpty();
  case vkLanguage:
    return value.isEmpty() || !THighlighter::DefinitionOf(value).isEmpty();
  case vkFormatNumber:
    return FormatTakes(value, {1});
  case vkFormatTotal:
    return FormatTakes(value, {1, 2});
  case vkFormatName:
    return FormatTakes(value, {QStringLiteral("a.txt")});
  }
  return false;
}

} // namespace

TSettingOverride ParseSettingOverride(const QString& text) {
  const qsizetype eq = text.indexOf(u'=');
  const QString name = eq < 0 ? text : text.left(eq);
  const qsizetype dot = name.lastIndexOf(u'.', -1);
  if (eq < 0 || dot <= 0 || dot == name.size() - 1)
    throw Exception(Format(Str::SetNeedsKeyAndValue(), {text}));
  const QString value = text.mid(eq + 1);
  // The whole name is compared, so that keys whose own names hold a full stop
  // ("Margin.Left", "Format.PageNumber") are found as well.
  const auto find = [&](TSettingOverride& found) -> const TKnownKey* {
    for (const TKnownKey& k : KnownKeys) {
      const QString full = QLatin1String(k.Section) + u'.' + QLatin1String(k.Key);
      if (Same(name, full.toLatin1().constData())) {
        found = {QLatin1String(k.Section), QLatin1String(k.Key), value};
        return &k;
      }
    }
    for (const char* fontSection : FontSections)
      for (const TKnownKey& k : FontKeys) {
        const QString full = QLatin1String(fontSection) + u'.' + QLatin1String(k.Key);
        if (Same(name, full.toLatin1().constData())) {
          found = {QLatin1String(fontSection), QLatin1String(k.Key), value};
          return &k;
        }
      }
    return nullptr;
  };
  TSettingOverride result;
  const TKnownKey* known = find(result);
  if (!known) throw Exception(Format(Str::SetUnknownKey(), {name, value}));
  if (!ValueFits(*known, value)) throw Exception(Format(Str::SetBadValue(), {name, value}));
  return result;
}

QStringList KnownSettingKeys() {
  QStringList keys;
  for (const TKnownKey& k : KnownKeys)
    keys << QLatin1String(k.Section) + u'.' + QLatin1String(k.Key);
  for (const char* fontSection : FontSections)
    for (const TKnownKey& k : FontKeys)
      keys << QLatin1String(fontSection) + u'.' + QLatin1String(k.Key);
  return keys;
}

void ApplySettingOverrides(const std::vector<TSettingOverride>& overrides) {
  for (const TSettingOverride& o : overrides)
    TIniOverrides::Set(o.Section, o.Key, o.Value);
  const TFont fallback = DefaultPrintFont();
  for (const TSettingOverride& o : overrides) {
    bool isFont = false;
    for (const char* fontSection : FontSections)
      isFont = isFont || Same(o.Section, fontSection);
    if (!isFont) continue;
    const TIniFile ini(IniFileName());
    if (ini.ReadString(o.Section, QStringLiteral("TypeFace"), QString()).isEmpty())
      TIniOverrides::Set(o.Section, QStringLiteral("TypeFace"), fallback.Name);
    if (ini.ReadInteger(o.Section, QStringLiteral("Size"), 0) == 0)
      TIniOverrides::Set(o.Section, QStringLiteral("Size"), QString::number(fallback.Size));
  }
  TIniOverrides::Seal(true);
}

TScopedSettingOverrides::TScopedSettingOverrides(const QString& fileName,
                                                 const std::vector<TSettingOverride>& overrides)
    : FFormerFile(IniFileName()) {
  if (!fileName.isEmpty()) SetIniFileName(fileName);
  TIniOverrides::Clear();
  ApplySettingOverrides(overrides);
}

TScopedSettingOverrides::~TScopedSettingOverrides() {
  TIniOverrides::Clear();
  SetIniFileName(FFormerFile);
}
