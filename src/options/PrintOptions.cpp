/*
 * Holds the settings that shape a printed page, turns typed lengths and line ranges into values
 * and back, and converts lengths to device pixels. A new options object fills its character
 * classes, kinsoku strings and formats through its own setters; its fonts stay absent until
 * SetDefaultFonts, SetFont or a load supplies them. Assign is the way to copy one object to
 * another, since the copy operations are deleted. The parsers signal bad input differently:
 * TextToLength throws, while TextToLineRange returns false.
 */
#include "options/PrintOptions.h"

#include "platform/Codepage.h"
#include "platform/Printer.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by TLengthUnit, so the order must match the enumeration's values.
const char* const kSuffixes[] = {"mm", "cm", "in", "pt"};

TCharClass AlnumClass() {
  TCharClass c;
  for (int b = '0'; b <= '9'; ++b)
    c.set(static_cast<std::size_t>(b));
  for (int b = 'A'; b <= 'Z'; ++b)
    c.set(static_cast<std::size_t>(b));
  for (int b = 'a'; b <= 'z'; ++b)
    c.set(static_cast<std::size_t>(b));
  return c;
}

} // namespace

// ---- Lengths and units ----

QString UnitSuffix(TLengthUnit unit) {
  // The enumeration's underlying type is unsigned, so the upper bound is the only check the index
  // needs.
  return unit <= luPoint ? QString::fromLatin1(kSuffixes[unit]) : QString();
}

TLength TextToLength(const QString& text) {
  // The unit is looked at before the number, and the text is not trimmed: "10mm "
  // has no unit.
  const QString unitText = text.size() < 2 ? text : text.right(2);
  // "10mm" splits into "10" and "mm". A text shorter than two characters counts wholly as unit,
  // matches no suffix and ends in the throw below.
  const QString numberText = text.left(text.size() - unitText.size());
  for (int u = luMillimeter; u <= luPoint; ++u) {
    if (unitText.compare(QLatin1String(kSuffixes[u]), Qt::CaseInsensitive) == 0) {
      return TLength{StrToFloat(numberText), static_cast<TLengthUnit>(u)};
    }
  }
  throw EConvertError(Str::NoUnit());
}

QString LengthToText(const TLength& length) {
  return FloatToStr(length.Value) + UnitSuffix(length.Unit);
}

// Millimetres and centimetres scale by the device's size in millimetres against its pixels, inches
// and points by its pixels per inch: 6 pt at 600 per inch is 6 * 600 / 72 = 50 pixels.
int LengthToDevice(const TLength& length, TAxis axis, const TDeviceContext* dc) {
  if (!dc) {
    TPrinter* printer = Printer();
    if (!printer) throw EPrinter(Str::NoPrinter());
    dc = &printer->Handle();
  }
  const bool horizontal = axis == axHorizontal;
  const int sizeMM = dc->GetDeviceCaps(horizontal ? HORZSIZE : VERTSIZE);
  const int sizePixels = dc->GetDeviceCaps(horizontal ? HORZRES : VERTRES);
  const int pixelsPerInch = dc->GetDeviceCaps(horizontal ? LOGPIXELSX : LOGPIXELSY);
  double pixels;
  switch (length.Unit) {
  case luMillimeter:
    pixels = length.Value / sizeMM * sizePixels;
    break;
  case luCentimeter:
    pixels = length.Value / sizeMM * sizePixels * 10;
    break;
  case luInch:
    pixels = length.Value * pixelsPerInch;
    break;
  case luPoint:
    pixels = length.Value * pixelsPerInch / 72;
    break;
  // A unit outside the enumeration leaves the value as a count of pixels.
  default:
    pixels = length.Value;
    break;
  }
  // A page is never longer than its paper; beyond that the int below could overflow.
  int paper = dc->GetDeviceCaps(horizontal ? PHYSICALWIDTH : PHYSICALHEIGHT);
  if (paper <= 0) paper = sizePixels;
  // std::clamp needs its lower bound no greater than its upper one, which a negative paper size
  // would reverse.
  paper = std::max(paper, 0);
  // NaN would pass through the clamp unchanged, and converting it to int is undefined.
  if (std::isnan(pixels)) return 0;
  return static_cast<int>(std::clamp(pixels, -static_cast<double>(paper), static_cast<double>(paper)));
}

// ---- Print options ----

int SeparatorRows(TDistribution distribution) {
  switch (distribution) {
  case dsPage:
  case dsCont:
    return 0;
  case dsSingle:
  case dsSolid:
  case dsDotted:
    return 1;
  case dsDouble:
    return 2;
  }
  return 0; // a value outside the enumeration, as a settings file may hold
}

TPrintOptions::TPrintOptions() {
  for (const TCharClassIndex i : AllCharClasses)
    SetCharClassText(i, DefaultCharClassText(i));
  for (const TKinsokuIndex i : AllKinsokuSets)
    SetKinsokuChars(i, DefaultKinsokuChars(i));
  for (const TFormatIndex i : AllFormats)
    SetFormat(i, DefaultFormat(i));
}

// A field added to the class must be added here too, or copies silently keep their old value.
void TPrintOptions::Assign(const TPrintOptions& source) {
  Distribution = source.Distribution;
  FMargins = source.FMargins;
  SepHeader = source.SepHeader;
  SepFooter = source.SepFooter;
  RuleWidth = source.RuleWidth;
  LineSpace = source.LineSpace;
  TabWidth = source.TabWidth;
  WrapStyle = source.WrapStyle;
  WordWrap = source.WordWrap;
  Kinsoku = source.Kinsoku;
  HandlePageBreak = source.HandlePageBreak;
  FCharClasses = source.FCharClasses;
  FKinsokuChars = source.FKinsokuChars;
  PrintFlags = source.PrintFlags;
  FFormats = source.FFormats;
  Columns = source.Columns;
  ColumnGap = source.ColumnGap;
  ColumnRule = source.ColumnRule;
  PagesPerSheet = source.PagesPerSheet;
  Highlight = source.Highlight;
  HighlightLanguage = source.HighlightLanguage;
  PageFrame = source.PageFrame;
  AmbiguousWide = source.AmbiguousWide;
  ParagraphDirection = source.ParagraphDirection;
  // Paper for binding.
  FileAlign = source.FileAlign;
  BindingMargin = source.BindingMargin;
  MirrorMargins = source.MirrorMargins;
  WrapMark = source.WrapMark;
  DateSource = source.DateSource;
  LineFrom = source.LineFrom;
  LineTo = source.LineTo;
  PrintContents = source.PrintContents;
  Underlay = source.Underlay;
  Booklet = source.Booklet;
  for (const TFontIndex i : AllFontRoles)
    SetFont(i, source.GetFont(i));
}

// An existing font is overwritten in place, so pointers obtained from GetFont stay valid until the
// font is removed. Passing a role its own font changes nothing, which lets Assign take the object
// itself as source.
void TPrintOptions::SetFont(TFontIndex i, const TFont* font) {
  auto& place = FFonts.at(static_cast<std::size_t>(i));
  if (!font) {
    place.reset();
  } else if (place.get() != font) {
    if (place)
      *place = *font;
    else
      place = std::make_unique<TFont>(*font);
  }
}

void TPrintOptions::SetDefaultFonts() {
  const TFont font = DefaultPrintFont();
  for (const TFontIndex i : AllFontIndices)
    SetFont(i, &font);
  // The underlay stands across the page: large, in the same face.
  TFont underlay = font;
  underlay.Size = DefaultUnderlaySize;
  SetFont(UnderlayFont, &underlay);
}

void TPrintOptions::SetCharClassText(TCharClassIndex i, const std::string& text) {
  TCharClass c;
  // Read as unsigned char, because a byte above 0x7F could otherwise become a negative number and
  // then a huge bit index.
  for (unsigned char b : text)
    c.set(b);
  if (i == CharClassWord) c |= AlnumClass();
  FCharClasses.at(static_cast<std::size_t>(i)) = c;
}

// Order and duplicates of the text once set are lost: the default opening class ([{"' comes back
// as "'([{. Letters or digits typed into class 0 are dropped as well unless withAlnum is set,
// since they belong to it anyway.
std::string TPrintOptions::GetCharClassText(TCharClassIndex i, bool withAlnum) const {
  TCharClass c = GetCharClass(i);
  if (i == CharClassWord && !withAlnum) c &= ~AlnumClass();
  std::string text;
  for (std::size_t b = 0; b < 256; ++b)
    if (c.test(b)) text.push_back(static_cast<char>(b));
  return text;
}

QString TPrintOptions::DefaultFormat(TFormatIndex i) {
  switch (i) {
  case FormatPageNumber:
    return QStringLiteral("- %d -");
  case FormatTotalPages:
    return QStringLiteral("- %d / %d -");
  case FormatFileName:
    return QStringLiteral("%s");
  case FormatDate:
    return QStringLiteral("ddddd t");
  case FormatLineNumber:
    return QStringLiteral("%d : ");
  default:
    return {};
  }
}

std::string TPrintOptions::DefaultCharClassText(TCharClassIndex i) {
  switch (i) {
  case CharClassWord:
    return "_";
  case CharClassOpenParen:
    return "([{\"'";
  case CharClassCloseParen:
    return ".,:;!?)]}\"'";
  default:
    return {};
  }
}

// The literals are UTF-8 and are converted here because the stored strings are CP932.
std::string TPrintOptions::DefaultKinsokuChars(TKinsokuIndex i) {
  switch (i) {
  case CharClassKinsokuBol:
    return QStringToCp932(QString::fromUtf8("ぁぃぅぇぉゃゅょっァィゥェォャュョッー゛゜ｧｨｩｪｫｬｭｮｯｰﾞﾟ、。，．・"
                                            "：；？！｡､･｣）〕］｝〉》」』】’”ヽヾゝゞ々"));
  case CharClassKinsokuEol:
    return QStringToCp932(QString::fromUtf8("（〔［｛〈《「『【‘“｢"));
  default:
    return {};
  }
}

bool TextToLineRange(const QString& text, int& from, int& to) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    from = 1;
    to = 0;
    return true;
  }
  const qsizetype dash = t.indexOf(u'-');
  // Exactly one dash is required, so a lone "5" and "1-2-3" are both refused.
  if (dash < 0 || t.indexOf(u'-', dash + 1) >= 0) return false;
  const QString first = t.left(dash).trimmed();
  const QString last = t.mid(dash + 1).trimmed();
  if (first.isEmpty() && last.isEmpty()) return false;
  const auto number = [](const QString& s, int& n) {
    bool ok = false;
    // Digits only: no sign, no blanks inside.
    for (const QChar c : s)
      if (c < u'0' || c > u'9') return false;
    n = s.toInt(&ok);
    // toInt reports overflow through ok; line numbers start at 1, so "0" is refused too.
    return ok && n >= 1;
  };
  // These stand in for an omitted end: "3-" gives 3 and 0, "-7" gives 1 and 7. The results reach
  // the caller's variables only once both ends have passed.
  int f = 1;
  int l = 0;
  if (!first.isEmpty() && !number(first, f)) return false;
  // The order is checked only when a last line was typed, as the 0 for an open end would always be
  // below f.
  if (!last.isEmpty() && (!number(last, l) || l < f)) return false;
  from = f;
  to = l;
  return true;
}

// Ends that equal the default are left out, so 1 and 7 give "-7", which TextToLineRange reads back
// as the same pair.
QString LineRangeToText(int from, int to) {
  if (from <= 1 && to <= 0) return {};
  return (from > 1 ? QString::number(from) : QString()) + u'-' + (to > 0 ? QString::number(to) : QString());
}
