#include "options/PrintOptionKeys.h"

#include "platform/Codepage.h"

#include <cmath>
#include <string_view>
#include <type_traits>

namespace {

// A few CP932 codes share one Unicode character with another code (the
// NEC and IBM extension duplicates), and some byte sequences are no character at
// all; such a code is written as the private-use character U+F0000 + code, so every
// byte text comes back exactly as it was saved. Control bytes other than the tab
// take the same way, since a line break would end the line in the file.
constexpr char32_t kRawCodeBase = 0xF0000;

// An enumeration or a number of one byte keeps the low 8 bits of what the file holds.
template <typename T> TOptionValue ToValue(const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, TLength> || std::is_same_v<T, QString>)
    return v;
  else
    return static_cast<int>(v);
}

template <typename T> T FromValue(const TOptionValue& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, TLength> || std::is_same_v<T, QString>)
    return std::get<T>(v);
  else if constexpr (sizeof(T) == 1)
    return static_cast<T>(static_cast<std::uint8_t>(std::get<int>(v)));
  else
    return static_cast<T>(std::get<int>(v));
}

template <auto Member> constexpr TOptionAccess Field() {
  using T = std::remove_cvref_t<decltype(std::declval<TPrintOptions&>().*Member)>;
  return {[](const TPrintOptions& o) { return ToValue(o.*Member); },
          [](TPrintOptions& o, const TOptionValue& v) { o.*Member = FromValue<T>(v); }};
}

template <TMarginSide Side> constexpr TOptionAccess Margin() {
  return {[](const TPrintOptions& o) -> TOptionValue { return o.GetMargin(Side); },
          [](TPrintOptions& o, const TOptionValue& v) { o.SetMargin(Side, std::get<TLength>(v)); }};
}

template <TPrintFlag Flag> constexpr TOptionAccess PrintFlag() {
  return {[](const TPrintOptions& o) -> TOptionValue { return o.PrintFlags.Contains(Flag); },
          [](TPrintOptions& o, const TOptionValue& v) { o.PrintFlags.Set(Flag, std::get<bool>(v)); }};
}

template <TFontIndex Index> constexpr TOptionAccess Font() {
  return {[](const TPrintOptions& o) -> TOptionValue {
            const TFont* font = o.GetFont(Index);
            return font ? std::optional<TFont>(*font) : std::nullopt;
          },
          [](TPrintOptions& o, const TOptionValue& v) {
            const auto& font = std::get<std::optional<TFont>>(v);
            o.SetFont(Index, font ? &*font : nullptr);
          }};
}

// Class 0 is kept without the letters and digits, which it always holds anyway.
template <TCharClassIndex Index> constexpr TOptionAccess CharClass() {
  return {[](const TPrintOptions& o) -> TOptionValue {
            return BytesToSettingText(o.GetCharClassText(Index, false));
          },
          [](TPrintOptions& o, const TOptionValue& v) {
            o.SetCharClassText(Index, SettingTextToBytes(std::get<QString>(v)));
          }};
}

template <TKinsokuIndex Index> constexpr TOptionAccess Kinsoku() {
  return {[](const TPrintOptions& o) -> TOptionValue { return BytesToSettingText(o.GetKinsokuChars(Index)); },
          [](TPrintOptions& o, const TOptionValue& v) {
            o.SetKinsokuChars(Index, SettingTextToBytes(std::get<QString>(v)));
          }};
}

template <TFormatIndex Index> constexpr TOptionAccess FormatText() {
  return {[](const TPrintOptions& o) -> TOptionValue { return o.GetFormat(Index); },
          [](TPrintOptions& o, const TOptionValue& v) { o.SetFormat(Index, std::get<QString>(v)); }};
}

// The lines that print, one text of both ends; a text that is no range loads as
// every line.
constexpr TOptionAccess LineRange() {
  return {[](const TPrintOptions& o) -> TOptionValue { return LineRangeToText(o.LineFrom, o.LineTo); },
          [](TPrintOptions& o, const TOptionValue& v) {
            if (!TextToLineRange(std::get<QString>(v), o.LineFrom, o.LineTo)) {
              o.LineFrom = 1;
              o.LineTo = 0;
            }
          }};
}

using O = TPrintOptions;

// clang-format off
const TPrintOptionKey Keys[] = {
    {"Distribution", vkInteger, dsPage, dsDotted, orKeep, Field<&O::Distribution>()},
    {"Margin.Left", vkLength, 0, 0, orKeep, Margin<MarginLeft>()},
    {"Margin.Top", vkLength, 0, 0, orKeep, Margin<MarginTop>()},
    {"Margin.Right", vkLength, 0, 0, orKeep, Margin<MarginRight>()},
    {"Margin.Bottom", vkLength, 0, 0, orKeep, Margin<MarginBottom>()},
    {"Sep.Header", vkLength, 0, 0, orKeep, Field<&O::SepHeader>()},
    {"Sep.Footer", vkLength, 0, 0, orKeep, Field<&O::SepFooter>()},
    // A rule thicker than a few millimetres is no rule ("--set" refuses it; one from
    // the file is kept to a row's height by the layout).
    {"RuleWidth", vkLength, 0, MaxRuleWidthMM, orKeep, Field<&O::RuleWidth>()},
    // A gap of millions of lines would overflow the layout.
    {"LineSpace", vkInteger, 0, MaxLineSpace, orClamp, Field<&O::LineSpace>()},
    // A tab of millions of columns would only exhaust memory; a width of 0 or less
    // turns tab expansion off.
    {"TabWidth", vkInteger, 0, MaxTabWidth, orCapAtMax, Field<&O::TabWidth>()},
    {"WrapStyle", vkInteger, wsLeft, wsNoWrap, orKeep, Field<&O::WrapStyle>()},
    {"WordWrap", vkBool, 0, 1, orKeep, Field<&O::WordWrap>()},
    {"Kinsoku", vkBool, 0, 1, orKeep, Field<&O::Kinsoku>()},
    {"HandlePageBreak", vkBool, 0, 1, orKeep, Field<&O::HandlePageBreak>()},
    {"PrintLineNumber", vkBool, 0, 1, orKeep, PrintFlag<PrintLineNumber>()},
    {"PrintPageNumber", vkBool, 0, 1, orKeep, PrintFlag<PrintPageNumber>()},
    {"PrintTotalPages", vkBool, 0, 1, orKeep, PrintFlag<PrintTotalPages>()},
    {"FileLocalPageNumber", vkBool, 0, 1, orKeep, PrintFlag<FileLocalPageNumber>()},
    {"PrintDate", vkBool, 0, 1, orKeep, PrintFlag<PrintDate>()},
    {"PrintFileName", vkBool, 0, 1, orKeep, PrintFlag<PrintFileName>()},
    {"PrintFullPath", vkBool, 0, 1, orKeep, PrintFlag<PrintFullPath>()},
    {"PrintFileHeader", vkBool, 0, 1, orKeep, PrintFlag<PrintFileHeader>()},
    {"BodyFont", vkFont, 0, 0, orKeep, Font<BodyFont>()},
    {"LineNumberFont", vkFont, 0, 0, orKeep, Font<LineNumberFont>()},
    {"HeaderFont", vkFont, 0, 0, orKeep, Font<HeaderFont>()},
    {"FooterFont", vkFont, 0, 0, orKeep, Font<FooterFont>()},
    {"CharClass.Word", vkText, 0, 0, orKeep, CharClass<CharClassWord>()},
    {"CharClass.OpenParen", vkText, 0, 0, orKeep, CharClass<CharClassOpenParen>()},
    {"CharClass.CloseParen", vkText, 0, 0, orKeep, CharClass<CharClassCloseParen>()},
    {"CharClass.KinsokuBol", vkText, 0, 0, orKeep, Kinsoku<CharClassKinsokuBol>()},
    {"CharClass.KinsokuEol", vkText, 0, 0, orKeep, Kinsoku<CharClassKinsokuEol>()},
    {"Format.PageNumber", vkFormatNumber, 0, 0, orKeep, FormatText<FormatPageNumber>()},
    {"Format.TotalPages", vkFormatTotal, 0, 0, orKeep, FormatText<FormatTotalPages>()},
    {"Format.FileName", vkFormatName, 0, 0, orKeep, FormatText<FormatFileName>()},
    {"Format.Date", vkText, 0, 0, orKeep, FormatText<FormatDate>()},
    {"Format.LineNumber", vkFormatNumber, 0, 0, orKeep, FormatText<FormatLineNumber>()},
    // A hand-edited value that means no such layout takes the default.
    {"Columns", vkInteger, 1, MaxColumns, orDefault, Field<&O::Columns>()},
    {"ColumnGap", vkLength, 0, 0, orDefault, Field<&O::ColumnGap>()},
    {"ColumnRule", vkBool, 0, 1, orKeep, Field<&O::ColumnRule>()},
    {"PagesPerSheet", vkPagesPerSheet, 1, 4, orDefault, Field<&O::PagesPerSheet>()},
    {"PageFrame", vkBool, 0, 1, orKeep, Field<&O::PageFrame>()},
    {"Highlight", vkInteger, hmOff, hmColor, orDefault, Field<&O::Highlight>()},
    {"HighlightLanguage", vkLanguage, 0, 0, orKeep, Field<&O::HighlightLanguage>()},
    {"AmbiguousWide", vkBool, 0, 1, orKeep, Field<&O::AmbiguousWide>()},
    {"ParagraphDirection", vkInteger, pdAuto, pdRightToLeft, orDefault, Field<&O::ParagraphDirection>()},
    // Paper for binding.
    {"FileAlign", vkInteger, faNone, faSheet, orDefault, Field<&O::FileAlign>()},
    {"Margin.Binding", vkLength, 0, 0, orKeep, Field<&O::BindingMargin>()},
    {"MirrorMargins", vkBool, 0, 1, orKeep, Field<&O::MirrorMargins>()},
    {"WrapMark", vkBool, 0, 1, orKeep, Field<&O::WrapMark>()},
    {"DateSource", vkInteger, dtDocument, dtFileTime, orDefault, Field<&O::DateSource>()},
    {"LineRange", vkLineRange, 0, 0, orKeep, LineRange()},
    // A contents page, an underlay and booklet sheets.
    {"PrintContents", vkBool, 0, 1, orKeep, Field<&O::PrintContents>()},
    {"Underlay", vkText, 0, 0, orKeep, Field<&O::Underlay>()},
    {"UnderlayFont", vkFont, 0, 0, orKeep, Font<UnderlayFont>()},
    {"Booklet", vkBool, 0, 1, orKeep, Field<&O::Booklet>()},
};
// clang-format on

} // namespace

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

TOptionValue TPrintOptionKey::Default() const {
  static const TPrintOptions fresh;
  return Access.Get(fresh);
}

bool TPrintOptionKey::InRange(int value) const {
  if (Kind == vkPagesPerSheet) return ValidPagesPerSheet(value);
  return value >= Min && value <= Max;
}

bool TPrintOptionKey::InRange(const TLength& length) const {
  return std::isfinite(length.Value) && length.Value >= Min &&
         (Max == 0 || LengthInMillimetres(length) <= Max);
}

double LengthInMillimetres(const TLength& length) {
  switch (length.Unit) {
  case luCentimeter:
    return length.Value * 10;
  case luInch:
    return length.Value * 25.4;
  case luPoint:
    return length.Value * 25.4 / 72;
  case luMillimeter:
    break;
  }
  return length.Value;
}

std::span<const TPrintOptionKey> PrintOptionKeys() {
  return Keys;
}
