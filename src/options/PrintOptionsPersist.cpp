// Loading and saving the print options: the settings file's section "Format" and
// its four font sub-sections.

#include "options/PrintOptions.h"

#include "platform/Codepage.h"
#include "settings/ConfigMan.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Byte texts (kinsoku strings and character classes) are CP932 in memory and UTF-8
// in the file. A few CP932 codes share one Unicode character with another code (the
// NEC and IBM extension duplicates), and some byte sequences are no character at
// all; such a code is written as the private-use character U+F0000 + code, so every
// byte text comes back exactly as it was saved. Control bytes other than the tab
// take the same way, since a line break would end the line in the file.
constexpr char32_t kRawCodeBase = 0xF0000;

QString BytesToSettingText(std::string_view bytes) {
  QString text;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = CharLength(bytes, i);
    const std::string_view ch = bytes.substr(i, length);
    const QString decoded = Cp932ToQString(ch);
    const auto first = static_cast<unsigned char>(ch[0]);
    const bool control = length == 1 && (first < 0x20 && first != '\t');
    if (!control && decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter &&
        QStringToCp932(decoded) == ch) {
      text += decoded;
    } else {
      char32_t code = first;
      if (length == 2) code = code << 8 | static_cast<unsigned char>(ch[1]);
      const char32_t raw = kRawCodeBase + code;
      text += QString::fromUcs4(&raw, 1);
    }
    i += length;
  }
  return text;
}

std::string SettingTextToBytes(const QString& text) {
  std::string bytes;
  QString run;
  for (const char32_t c : text.toUcs4()) {
    if (c >= kRawCodeBase && c <= kRawCodeBase + 0xFFFF) {
      bytes += QStringToCp932(run);
      run.clear();
      const char32_t code = c - kRawCodeBase;
      if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
      bytes.push_back(static_cast<char>(code & 0xFF));
    } else {
      run += QString::fromUcs4(&c, 1);
    }
  }
  bytes += QStringToCp932(run);
  return bytes;
}

const TLength kDefaultMargin{1.0, luCentimeter};
const TLength kDefaultSep{6.0, luPoint};
const TLength kDefaultRuleWidth{0.5, luPoint};
const TLength kDefaultColumnGap{6.0, luMillimeter};

const char* const kMarginKeys[4] = {"Margin.Left", "Margin.Top", "Margin.Right", "Margin.Bottom"};
const char* const kFlagKeys[8] = {"PrintLineNumber",     "PrintPageNumber", "PrintTotalPages",
                                  "FileLocalPageNumber", "PrintDate",       "PrintFileName",
                                  "PrintFullPath",       "PrintFileHeader"};
const char* const kFontKeys[4] = {"BodyFont", "LineNumberFont", "HeaderFont", "FooterFont"};
const char* const kCharClassKeys[3] = {"CharClass.Word", "CharClass.OpenParen", "CharClass.CloseParen"};
const char* const kKinsokuKeys[2] = {"CharClass.KinsokuBol", "CharClass.KinsokuEol"};
const char* const kFormatKeys[5] = {"Format.PageNumber", "Format.TotalPages", "Format.FileName",
                                    "Format.Date", "Format.LineNumber"};

// A length that does not parse, or is no finite number, takes its default, not the
// value held before.
void ExchangeLength(TConfigIo& io, const char* key, TLength& value, const TLength& def) {
  const QString name = QString::fromLatin1(key);
  if (io.Mode() == cmRead) {
    try {
      value = TextToLength(io.ReadString(name, QString()));
      if (!std::isfinite(value.Value)) value = def;
    } catch (const EConvertError&) {
      value = def;
    }
  } else if (io.Mode() == cmWrite) {
    io.WriteString(name, LengthToText(value));
  }
}

} // namespace

void TPrintOptions::LoadOptions() {
  TConfigIo io(QStringLiteral("Format"), cmRead);
  ExchangeOptions(io);
}

void TPrintOptions::SaveOptions() {
  TConfigIo io(QStringLiteral("Format"), cmWrite);
  ExchangeOptions(io);
}

void TPrintOptions::ExchangeOptions(TConfigIo& io) {
  const bool reading = io.Mode() == cmRead;
  const bool writing = io.Mode() == cmWrite;

  io.ExchangeInteger(QStringLiteral("Distribution"), Distribution, dsPage);
  for (const TMarginSide side : AllMarginSides)
    ExchangeLength(io, kMarginKeys[side], FMargins[static_cast<std::size_t>(side)], kDefaultMargin);
  ExchangeLength(io, "Sep.Header", SepHeader, kDefaultSep);
  ExchangeLength(io, "Sep.Footer", SepFooter, kDefaultSep);
  ExchangeLength(io, "RuleWidth", RuleWidth, kDefaultRuleWidth);
  io.ExchangeInteger(QStringLiteral("LineSpace"), LineSpace, 0);
  io.ExchangeInteger(QStringLiteral("TabWidth"), TabWidth, 4);
  if (reading) {
    // The file may hold any number; a tab of millions of columns or a gap of millions
    // of lines would only exhaust memory or overflow the layout. A tab width of 0 or
    // less still turns tab expansion off.
    TabWidth = std::min(TabWidth, MaxTabWidth);
    LineSpace = std::clamp(LineSpace, 0, MaxLineSpace);
  }
  io.ExchangeInteger(QStringLiteral("WrapStyle"), WrapStyle, wsLeft);
  io.ExchangeBool(QStringLiteral("WordWrap"), WordWrap, true);
  io.ExchangeBool(QStringLiteral("Kinsoku"), Kinsoku, true);
  io.ExchangeBool(QStringLiteral("HandlePageBreak"), HandlePageBreak, true);

  // Read from scratch, so the result does not depend on the flags held before.
  const TPrintFlags defaultFlags{PrintPageNumber, PrintFileName};
  TPrintFlags flags;
  for (int n = 0; n < 8; ++n) {
    const auto flag = static_cast<TPrintFlag>(n);
    const QString key = QString::fromLatin1(kFlagKeys[n]);
    if (reading)
      flags.Set(flag, io.ReadBool(key, defaultFlags.Contains(flag)));
    else if (writing)
      io.WriteBool(key, PrintFlags.Contains(flag));
  }
  if (reading) PrintFlags = flags;

  // A font that is not stored keeps what it was (after start-up the default face).
  TFont font;
  for (const TFontIndex i : AllFontIndices) {
    const QString key = QString::fromLatin1(kFontKeys[i]);
    if (reading) {
      if (io.ReadFont(key, font)) SetFont(i, &font);
    } else if (writing && GetFont(i)) {
      io.WriteFont(key, *GetFont(i));
    }
  }

  // Class 0 is saved without the letters and digits, which it always holds anyway.
  for (const TCharClassIndex i : AllCharClasses) {
    const QString key = QString::fromLatin1(kCharClassKeys[i]);
    if (reading)
      SetCharClassText(i,
                       SettingTextToBytes(io.ReadString(key, BytesToSettingText(DefaultCharClassText(i)))));
    else if (writing)
      io.WriteString(key, BytesToSettingText(GetCharClassText(i, false)));
  }
  for (const TKinsokuIndex i : AllKinsokuSets) {
    const QString key = QString::fromLatin1(kKinsokuKeys[i]);
    if (reading)
      SetKinsokuChars(i, SettingTextToBytes(io.ReadString(key, BytesToSettingText(DefaultKinsokuChars(i)))));
    else if (writing)
      io.WriteString(key, BytesToSettingText(GetKinsokuChars(i)));
  }

  for (const TFormatIndex i : AllFormats)
    io.ExchangeString(QString::fromLatin1(kFormatKeys[i]), FFormats[static_cast<std::size_t>(i)],
                      DefaultFormat(i));

  io.ExchangeInteger(QStringLiteral("Columns"), Columns, 1);
  ExchangeLength(io, "ColumnGap", ColumnGap, kDefaultColumnGap);
  io.ExchangeBool(QStringLiteral("ColumnRule"), ColumnRule, false);
  io.ExchangeInteger(QStringLiteral("PagesPerSheet"), PagesPerSheet, 1);
  io.ExchangeBool(QStringLiteral("PageFrame"), PageFrame, false);
  if (reading) {
    // A hand-edited value that means no such layout takes the default.
    if (Columns < 1 || Columns > MaxColumns) Columns = 1;
    if (ColumnGap.Value < 0) ColumnGap = kDefaultColumnGap;
    if (!ValidPagesPerSheet(PagesPerSheet)) PagesPerSheet = 1;
  }

  int highlight = Highlight;
  io.ExchangeInteger(QStringLiteral("Highlight"), highlight, hmOff);
  if (reading) Highlight = highlight == hmMono || highlight == hmColor ? THighlightMode(highlight) : hmOff;
  io.ExchangeString(QStringLiteral("HighlightLanguage"), HighlightLanguage, QString());
}
