#pragma once
// Every setting that decides how a print document looks, and the lengths with
// units in which margins, distances and rule widths are typed.

#include "highlight/HighlightStyle.h"
#include "platform/DeviceContext.h"
#include "platform/Font.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

// ---- Lengths and units ----

enum TLengthUnit : std::uint8_t { luMillimeter = 0, luCentimeter = 1, luInch = 2, luPoint = 3 };

struct TLength {
  double Value = 0.0;
  TLengthUnit Unit = luMillimeter;
  bool operator==(const TLength&) const = default;
};

// "mm", "cm", "in", "pt"; empty for a value outside the enumeration.
QString UnitSuffix(TLengthUnit unit);
// Raises EConvertError "単位が指定されていません" or "'%s' は浮動小数点数ではありません".
TLength TextToLength(const QString& text);
QString LengthToText(const TLength& length);
enum TAxis : int { axHorizontal = 0, axVertical = 1 };

// Whole pixels of dc along the axis, truncated toward zero;
// a null dc means the current printer's. A length longer than the paper along the
// axis (or not a number at all) gives the paper's length, with its sign, so that
// sums of a few such lengths stay far from the limits of int.
int LengthToDevice(const TLength& length, TAxis axis, const TDeviceContext* dc = nullptr);

// ---- Print options ----

// The widest tab stop that makes sense on paper, in columns; the settings file can
// hold any number.
constexpr int MaxTabWidth = 64;
// The most extra space between body lines, in percent of the line height.
constexpr int MaxLineSpace = 1000;
// The most columns a page's body is split into.
constexpr int MaxColumns = 4;
// 1, 2 or 4 pages on one sheet of paper.
constexpr bool ValidPagesPerSheet(int n) {
  return n == 1 || n == 2 || n == 4;
}

enum TDistribution : std::uint8_t {
  dsPage = 0,
  dsSingle = 1,
  dsDouble = 2,
  dsCont = 3,
  dsSolid = 4,
  dsDotted = 5
};

enum TWrapStyle : std::uint8_t { wsLeft = 0, wsRight = 1, wsAlignPrev = 2, wsNoWrap = 3 };

enum TParagraphDirection : std::uint8_t { pdAuto = 0, pdLeftToRight = 1, pdRightToLeft = 2 };

// Paper printed on both sides: where each file after the first begins, and which
// date the header shows.
enum TFileAlign : std::uint8_t {
  faNone = 0,  // where the file before leaves off, as the separation says
  faOdd = 1,   // on an odd page: the front of a leaf
  faSheet = 2, // on the front of a fresh sheet of paper: the first page of an odd sheet side
};
enum TDateSource : std::uint8_t {
  dtDocument = 0, // the moment the document was made, on every page
  dtFileTime = 1, // the modification time of the file that heads the page
};

enum TPrintFlag : std::uint8_t {
  PrintLineNumber = 0,
  PrintPageNumber = 1,
  PrintTotalPages = 2,
  FileLocalPageNumber = 3,
  PrintDate = 4,
  PrintFileName = 5,
  PrintFullPath = 6,
  PrintFileHeader = 7,
};

// A set of TPrintFlag in one byte: bit n is member n.
class TPrintFlags {
public:
  constexpr TPrintFlags() = default;
  constexpr TPrintFlags(std::initializer_list<TPrintFlag> flags) {
    for (TPrintFlag f : flags)
      Include(f);
  }
  constexpr bool Contains(TPrintFlag f) const { return (FBits >> f) & 1u; }
  constexpr void Include(TPrintFlag f) { FBits = static_cast<std::uint8_t>(FBits | (1u << f)); }
  constexpr void Exclude(TPrintFlag f) { FBits = static_cast<std::uint8_t>(FBits & ~(1u << f)); }
  constexpr void Set(TPrintFlag f, bool on) { on ? Include(f) : Exclude(f); }
  constexpr std::uint8_t Bits() const { return FBits; }
  constexpr void SetBits(std::uint8_t bits) { FBits = bits; }
  constexpr bool operator==(const TPrintFlags&) const = default;

private:
  std::uint8_t FBits = 0;
};

// A set of byte values.
using TCharClass = std::bitset<256>;

enum TFontIndex : int { BodyFont = 0, LineNumberFont = 1, HeaderFont = 2, FooterFont = 3, UnderlayFont = 4 };
enum TCharClassIndex : int { CharClassWord = 0, CharClassOpenParen = 1, CharClassCloseParen = 2 };
enum TKinsokuIndex : int { CharClassKinsokuBol = 0, CharClassKinsokuEol = 1 };
enum TFormatIndex : int {
  FormatPageNumber = 0,
  FormatTotalPages = 1,
  FormatFileName = 2,
  FormatDate = 3,
  FormatLineNumber = 4,
};
enum TMarginSide : int { MarginLeft = 0, MarginTop = 1, MarginRight = 2, MarginBottom = 3 };

// Every value of each index, for loops over all of them.
inline constexpr TMarginSide AllMarginSides[] = {MarginLeft, MarginTop, MarginRight, MarginBottom};
inline constexpr TFontIndex AllFontIndices[] = {BodyFont, LineNumberFont, HeaderFont, FooterFont};
// The size the underlay's font starts with, in points.
inline constexpr int DefaultUnderlaySize = 72;
// Every role the options hold a font for: the text's roles and the underlay's, which
// has no place in the dialog's list of fonts.
inline constexpr TFontIndex AllFontRoles[] = {BodyFont, LineNumberFont, HeaderFont, FooterFont, UnderlayFont};
inline constexpr TCharClassIndex AllCharClasses[] = {CharClassWord, CharClassOpenParen, CharClassCloseParen};
inline constexpr TKinsokuIndex AllKinsokuSets[] = {CharClassKinsokuBol, CharClassKinsokuEol};
inline constexpr TFormatIndex AllFormats[] = {FormatPageNumber, FormatTotalPages, FormatFileName, FormatDate,
                                              FormatLineNumber};

// A range of lines as typed: "FROM-TO", "FROM-" (through the last line), "-TO" (from
// the first), or empty for every line; false, leaving from and to alone, for any
// other text or a range that holds no line.
bool TextToLineRange(const QString& text, int& from, int& to);
// Its text form; empty for every line.
QString LineRangeToText(int from, int to);

// The rows that separate a file from the one before it, on the same page.
int SeparatorRows(TDistribution distribution);

class TConfigIo;

class TPrintOptions {
public:
  TPrintOptions();
  TPrintOptions(const TPrintOptions&) = delete;
  TPrintOptions& operator=(const TPrintOptions&) = delete;

  // Copies every field of source; fonts are copied by value, absent ones removed.
  void Assign(const TPrintOptions& source);

  // Scalar settings, read and written directly.
  TDistribution Distribution = dsPage;
  TLength SepHeader{6.0, luPoint};
  TLength SepFooter{6.0, luPoint};
  TLength RuleWidth{0.5, luPoint};
  int LineSpace = 0;
  int TabWidth = 4;
  TWrapStyle WrapStyle = wsLeft;
  bool WordWrap = true;
  bool Kinsoku = true;
  bool HandlePageBreak = true;
  TPrintFlags PrintFlags{PrintPageNumber, PrintFileName};
  // The body in columns of equal width, with a gap and optionally a rule in the
  // middle of each gap; and pages reduced onto one sheet, optionally framed.
  int Columns = 1;
  TLength ColumnGap{6.0, luMillimeter};
  bool ColumnRule = false;
  int PagesPerSheet = 1;
  bool PageFrame = false;
  // Syntax highlighting of source files, and the language every file gets (empty:
  // each file's own, by its name or its first line).
  THighlightMode Highlight = hmOff;
  QString HighlightLanguage;
  // Lines of Unicode files (and of other countries' codes) keep the wide forms of a
  // Japanese face for characters of ambiguous width (Cyrillic, Greek, box drawing)
  // and its yen sign for U+005C, as Japanese text prints; off, they print as a
  // Unicode text editor shows them.
  bool AmbiguousWide = false;
  // The direction of every line as a paragraph: by its first strong character, or
  // the same for all.
  TParagraphDirection ParagraphDirection = pdAuto;
  // Paper for binding: where files begin, a margin added on the bound side (the
  // left, or with mirrored margins the left of odd pages and the right of even ones,
  // whose left and right margins swap), marks on the rows that wrap, the date of the
  // header, and the lines of each file that print (LineTo 0: through the last).
  TFileAlign FileAlign = faNone;
  TLength BindingMargin{0.0, luMillimeter};
  bool MirrorMargins = false;
  bool WrapMark = false;
  TDateSource DateSource = dtDocument;
  int LineFrom = 1;
  int LineTo = 0;
  // Whether line n of a file is within the lines that print.
  bool LineInRange(int n) const { return n >= LineFrom && (LineTo <= 0 || n <= LineTo); }
  // Paper for an office: a contents page before the first file, a text drawn
  // diagonally behind the body of every page, and sheets folded into a booklet.
  bool PrintContents = false;
  QString Underlay;
  bool Booklet = false;

  TLength GetMargin(TMarginSide side) const { return FMargins.at(static_cast<std::size_t>(side)); }
  void SetMargin(TMarginSide side, const TLength& length) {
    FMargins.at(static_cast<std::size_t>(side)) = length;
  }

  // The font of a role, or null when absent (no copy).
  const TFont* GetFont(TFontIndex i) const { return FFonts.at(static_cast<std::size_t>(i)).get(); }
  // Copies font into place i, or removes the font there when font is null.
  void SetFont(TFontIndex i, const TFont* font);
  // Gives every font role the default print font, as the program starts.
  void SetDefaultFonts();

  // The class as line breaking uses it: class 0 always holds the ASCII letters and digits.
  const TCharClass& GetCharClass(TCharClassIndex i) const {
    return FCharClasses.at(static_cast<std::size_t>(i));
  }
  void SetCharClassText(TCharClassIndex i, const std::string& text);
  // Members as single bytes in ascending order; class 0 without letters and digits
  // unless withAlnum.
  std::string GetCharClassText(TCharClassIndex i, bool withAlnum) const;

  // Kinsoku strings, CP932 bytes.
  const std::string& GetKinsokuChars(TKinsokuIndex i) const {
    return FKinsokuChars.at(static_cast<std::size_t>(i));
  }
  void SetKinsokuChars(TKinsokuIndex i, const std::string& text) {
    FKinsokuChars.at(static_cast<std::size_t>(i)) = text;
  }

  QString GetFormat(TFormatIndex i) const { return FFormats.at(static_cast<std::size_t>(i)); }
  void SetFormat(TFormatIndex i, const QString& format) { FFormats.at(static_cast<std::size_t>(i)) = format; }

  // Empty for an index outside the enumeration.
  static QString DefaultFormat(TFormatIndex i);
  static std::string DefaultCharClassText(TCharClassIndex i);
  // CP932 bytes.
  static std::string DefaultKinsokuChars(TKinsokuIndex i);

  // Read and write the settings file's section "Format" and its font sub-sections.
  void LoadOptions();
  void SaveOptions();

private:
  void ExchangeOptions(TConfigIo& io);

  std::array<std::unique_ptr<TFont>, 5> FFonts;
  std::array<TLength, 4> FMargins{TLength{1.0, luCentimeter}, TLength{1.0, luCentimeter},
                                  TLength{1.0, luCentimeter}, TLength{1.0, luCentimeter}};
  std::array<TCharClass, 3> FCharClasses;
  std::array<std::string, 2> FKinsokuChars;
  std::array<QString, 5> FFormats;
};
