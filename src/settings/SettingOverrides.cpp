/*
 * Turns "SECTION.KEY=VALUE" texts into checked overrides and lays them over the settings file for
 * one run. Parsing, the key list and the descriptions share one table of known keys, so a key
 * added to one of its sources is at once accepted, listed and described. Parsing changes no
 * setting: an override takes effect when ApplySettingOverrides hands it to TIniOverrides.
 * TScopedSettingOverrides wraps that step, choosing the file first and emptying the overrides at
 * both ends of its life.
 */
#include "settings/SettingOverrides.h"

#include "conv/Charset.h"
#include "highlight/Highlighter.h"
#include "options/PrintOptionKeys.h"
#include "settings/ConfigMan.h"
#include "platform/Font.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Min and Max count for integers and lengths only. An integer left at 0 and 0 could take nothing
// but 0, while a length with a Max of 0 has no upper bound.
struct TKnownKey {
  const char* Section;
  const char* Key;
  TValueKind Kind;
  int Min = 0;
  int Max = 0;
};

// The keys of the other sections that a printout reads, with what each can take, one
// line a key. The print options' keys come from their own table.
const TKnownKey OtherKeys[] = {
    {"Config", "FilterList", vkText},
    {"Config", "ExcludeFiles", vkText},
    {"Config", "PrintBinary", vkBool},
    {"Config", "GitIgnore", vkBool},
    {"JConvert", "DllIndex", vkInteger, 0, 1},
    {"JConvert", "ConvType", vkConvType},
    {"JConvert", "DetectUnicode", vkBool},
    {"JConvert", "Encoding", vkEncoding},
    {"FileList", "LastDirectory", vkText},
    {"FileList", "Filter", vkText},
    {"FileList", "IncludeSubdir", vkBool},
    {"FileList", "SortColumn", vkInteger, 0, 4},
    {"FileList", "SortDescend", vkBool},
    {"FileList", "SortGrouped", vkBool},
};

struct TKnown {
  QString Section;
  QString Key;
  TValueKind Kind;
  int Min;
  int Max;
};

QString FontSection(const TPrintOptionKey& font) {
  return QLatin1String(PrintOptionsSection) + u'.' + font.Name();
}

// Every known key: the print options' own, the other sections', then the keys of the
// four font sub-sections "Format.<font>".
const std::vector<TKnown>& Known() {
  // Built on the first call and kept, so every call returns the same vector: iterators from
  // separate calls belong together, as the search in ParseSettingOverride needs.
  static const std::vector<TKnown> known = [] {
    std::vector<TKnown> all;
    // A font entry is no key of its own but names a sub-section, so it is left out here and the
    // last loop adds its keys instead.
    for (const TPrintOptionKey& k : PrintOptionKeys())
      if (k.Kind != vkFont)
        all.push_back({QLatin1String(PrintOptionsSection), k.Name(), k.Kind, k.Min, k.Max});
    for (const TKnownKey& k : OtherKeys)
      all.push_back({QLatin1String(k.Section), QLatin1String(k.Key), k.Kind, k.Min, k.Max});
    for (const TPrintOptionKey& font : PrintOptionKeys())
      if (font.Kind == vkFont)
        for (const TFontKey& k : FontKeys)
          all.push_back({FontSection(font), QLatin1String(k.Key), k.Kind, k.Min, k.Max});
    return all;
  }();
  return known;
}

bool IsFontSection(const QString& section) {
  for (const TPrintOptionKey& k : PrintOptionKeys())
    if (k.Kind == vkFont && section.compare(FontSection(k), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The value as a read of the file would see it: blanks at the ends and one pair of
// enclosing double quotes go.
QString StoredForm(const QString& value) {
  // Trimming comes before the quotes go, so blanks inside the quotes stay part of the value. The
  // length test keeps a lone quote, which both starts and ends the text, as it is.
  QString v = value.trimmed();
  if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
  return v;
}

// Whether a specifier of the format takes its width or precision from an argument
// ("%*d"): the page or line number would then be a width, and a page of thousands
// of blanks the result.
bool TakesWidthFromArgument(const QString& format) {
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    // "%%" is a literal percent sign; both characters are passed over, so the "*" in "%%*" is
    // plain text.
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      ++i;
      continue;
    }
    // The specifier ends at its first letter: "%-*d" is caught, while the star in "%d * %d" comes
    // after the "d" and does no harm.
    for (++i; i < format.size() && !format[i].isLetter(); ++i)
      if (format[i] == u'*') return true;
  }
  return false;
}

// Formats sample arguments and drops the result; an Exception from Format is what marks the format
// as unfit.
bool FormatTakes(const QString& format, std::initializer_list<TVarRec> args) {
  if (TakesWidthFromArgument(format)) return false;
  try {
    Format(format, args);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool ValueFits(const TKnown& key, const QString& raw) {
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
      // Min is compared with the number as written, Max with the length in millimetres: under a
      // Max of 100, "20cm" fails as 200 mm although 20 is less than 100. Infinite and NaN values
      // are refused first.
      return std::isfinite(length.Value) && length.Value >= key.Min &&
             (key.Max == 0 || LengthInMillimetres(length) <= key.Max);
    } catch (const Exception&) {
      return false;
    }
  case vkText:
    return true;
  case vkFace:
    return !value.isEmpty();
  case vkLanguage:
    return value.isEmpty() || !THighlighter::DefinitionOf(value).isEmpty();
  case vkEncoding:
    return ResolveEncoding(value).Kind != neUnknown;
  case vkFormatNumber:
    return FormatTakes(value, {1});
  case vkFormatTotal:
    return FormatTakes(value, {1, 2});
  case vkFormatName:
    return FormatTakes(value, {QStringLiteral("a.txt")});
  case vkFont:
    return false;
  case vkLineRange: {
    int from = 1;
    int to = 0;
    // The parsed bounds are dropped; only whether the text can be read as a range counts here.
    return TextToLineRange(value, from, to);
  }
  }
  return false;
}

} // namespace

TSettingOverride ParseSettingOverride(const QString& text) {
  const qsizetype eq = text.indexOf(u'=');
  const QString name = eq < 0 ? text : text.left(eq);
  const qsizetype dot = name.lastIndexOf(u'.', -1);
  // The dot is -1 without a full stop, 0 in ".Size" and the last position in "Format.", so each
  // lacks a section or a key. In "Format.BodyFont.Size=9" it is 15 of 20 characters and passes.
  if (eq < 0 || dot <= 0 || dot == name.size() - 1)
    throw Exception(Format(Str::SetNeedsKeyAndValue(), {text}));
  // Further "=" signs belong to the value. It is returned as typed, quotes and outer blanks
  // included, though ValueFits judges its stored form.
  const QString value = text.mid(eq + 1);
  // The whole name is compared, so that keys whose own names hold a full stop
  // ("Margin.Left", "Format.PageNumber") are found as well.
  const auto found = std::find_if(Known().begin(), Known().end(), [&](const TKnown& k) {
    return name.compare(k.Section + u'.' + k.Key, Qt::CaseInsensitive) == 0;
  });
  if (found == Known().end()) throw Exception(Format(Str::SetUnknownKey(), {name, value}));
  if (!ValueFits(*found, value)) throw Exception(Format(Str::SetBadValue(), {name, value}));
  return {found->Section, found->Key, value};
}
QStringList KnownSettingKeys() {
  QStringList keys;
  for (const TKnown& k : Known())
    keys << k.Section + u'.' + k.Key;
  return keys;
}

namespace {

// Words the same limits that ValueFits enforces, so a change to a kind must be made in both. A
// length without an upper bound gets a text that names only its minimum.
QString KindText(const TKnown& key) {
  switch (key.Kind) {
  case vkBool:
    return Str::KeyTakesBool();
  case vkInteger:
    return Format(Str::KeyTakesInteger(), {key.Min, key.Max});
  case vkLength:
    return key.Max == 0 ? Format(Str::KeyTakesLength(), {key.Min})
                        : Format(Str::KeyTakesLengthUpTo(), {key.Min, key.Max});
  case vkText:
    return Str::KeyTakesText();
  case vkFace:
    return Str::KeyTakesFace();
  case vkConvType:
    return Str::KeyTakesConvType();
  case vkFormatNumber:
    return Str::KeyTakesFormatNumber();
  case vkFormatTotal:
    return Str::KeyTakesFormatTotal();
  case vkFormatName:
    return Str::KeyTakesFormatName();
  case vkPagesPerSheet:
    return Str::KeyTakesPagesPerSheet();
  case vkLanguage:
    return Str::KeyTakesLanguage();
  case vkEncoding:
    return Str::KeyTakesEncoding();
  case vkLineRange:
    return Str::KeyTakesLineRange();
  case vkFont:
    break;
  }
  return {};
}

} // namespace

std::vector<TKnownSetting> KnownSettings() {
  std::vector<TKnownSetting> settings;
  for (const TKnown& k : Known())
    settings.push_back({k.Section, k.Key, KindText(k)});
  return settings;
}

void ApplySettingOverrides(const std::vector<TSettingOverride>& overrides) {
  // All overrides go in before any font section is completed, so a face and a size given in either
  // order are both seen below and neither is replaced by the default.
  for (const TSettingOverride& o : overrides)
    TIniOverrides::Set(o.Section, o.Key, o.Value);
  const TFont fallback = DefaultPrintFont();
  for (const TSettingOverride& o : overrides) {
    if (!IsFontSection(o.Section)) continue;
    const TIniFile ini(IniFileName());
    // With only "Format.BodyFont.Size=9" given and no such section in the file, the face reads as
    // empty and takes the default's name, while the size reads 9 and stays. A size of 0 counts as
    // missing.
    if (ini.ReadString(o.Section, QStringLiteral("TypeFace"), QString()).isEmpty())
      TIniOverrides::Set(o.Section, QStringLiteral("TypeFace"), fallback.Name);
    if (ini.ReadInteger(o.Section, QStringLiteral("Size"), 0) == 0)
      TIniOverrides::Set(o.Section, QStringLiteral("Size"), QString::number(fallback.Size));
  }
  // Comes after the last Set, and also for an empty list, so a run without overrides is sealed
  // too.
  TIniOverrides::Seal(true);
}

// The former name is saved before anything changes. The new file must be set before the overrides
// are applied, because completing a font section reads its missing face or size from the current
// file.
TScopedSettingOverrides::TScopedSettingOverrides(const QString& fileName,
                                                 const std::vector<TSettingOverride>& overrides)
    : FFormerFile(IniFileName()) {
  if (!fileName.isEmpty()) SetIniFileName(fileName);
  TIniOverrides::Clear();
  ApplySettingOverrides(overrides);
}

// Empties the overrides before the former name returns, so that they do not lie over the former
// file.
TScopedSettingOverrides::~TScopedSettingOverrides() {
  TIniOverrides::Clear();
  SetIniFileName(FFormerFile);
}
