#pragma once
// The rows of one line: where each row starts, what it draws and how far it is
// indented. The layout counts these rows and the renderer draws them, so both
// agree on every row by construction.

#include "engine/FileMan.h"
#include "highlight/Highlighter.h"
#include "text/LineBreaks.h"
#include "text/TextOffset.h"
#include "options/PrintOptions.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDeviceContext;
class TPrintDocument;
class TPrintOptions;
class TStyleFaces;

// One row of a line. Offsets and counts are UTF-16 units of the line with its tabs
// expanded, the indent pixels. A row draws what fits its width, but it may swallow
// any number of blanks at its break, so its offset and advance are 64-bit.
struct TRow {
  int Index = 0;           // of the row within its line, from 0
  TTextOffset Offset = 0;  // of the row's first unit
  TTextOffset Draw = 0;    // units drawn on the row
  TTextOffset Advance = 0; // units the row consumes: the drawn ones and the blanks swallowed at a break
  int Indent = 0;          // how far the row starts right of the text column (continuation rows only)
  bool Overflows = false;  // holds a cluster wider than the row, which is drawn cut at its edge
  bool Continues() const { return Index > 0; }
};

// Whether lines wrap at all: without wrapping every line is one row, cut at the
// body's right edge. The layout then need not measure, or even read, a line.
bool WrapsLines(const TPrintOptions& options);

// The characters of a kinsoku string (CP932 bytes, as the settings keep them), by
// code point, for a test in constant time within the BMP.
class TBreakCharSet {
public:
  // The set without characters, shared.
  static const std::shared_ptr<const TBreakCharSet>& None();
  void Assign(std::string_view chars);
  bool Contains(char32_t code) const {
    return code < 0x10000 ? FCodes.test(code)
                          : std::find(FBeyond.begin(), FBeyond.end(), code) != FBeyond.end();
  }

private:
  std::bitset<65536> FCodes;
  std::vector<char32_t> FBeyond;
};

// Where and how rows of a line may break, and how wide they are: all that the
// breaker needs of the options and the layout, so that it asks nothing of the
// document. The kinsoku sets are large and never change once made: copies share
// them.
struct TBreakRules {
  bool Wraps = true;      // without it a line is one row, cut at the edge
  bool WordWrap = false;  // words stay whole; only while wrapping
  bool Kinsoku = false;   // the kinsoku sets hold; only while wrapping
  bool AlignPrev = false; // continuation rows start under the line's leading blanks
  TCharClass Word;
  TCharClass OpenParen;
  TCharClass CloseParen;
  std::shared_ptr<const TBreakCharSet> KinsokuBol = TBreakCharSet::None();
  std::shared_ptr<const TBreakCharSet> KinsokuEol = TBreakCharSet::None();
  int Width = 0; // of the text column, in device pixels
  // The line was read from a file in a Japanese code: all of it breaks by the rules
  // above, whatever characters it holds.
  bool JapaneseLine = false;

  static TBreakRules FromOptions(const TPrintOptions& options);
};

// A soft hyphen shows nothing, but where a row breaks right after it, it prints as a
// hyphen, for which the row leaves room.
constexpr char16_t SoftHyphen = 0x00AD;
// The row as drawn: its text, with a soft hyphen that ends it shown as a hyphen when
// another row of the line follows.
inline QStringView HyphenatedRow(QStringView shown, bool last, QString& buffer) {
  if (last || shown.isEmpty() || shown.back() != QChar(SoftHyphen)) return shown;
  buffer = shown.toString();
  buffer.back() = QLatin1Char('-');
  return buffer;
}

// The UTF-16 units of the first grapheme cluster of s.
int FirstClusterLength(QStringView s);

// How many UTF-16 units of s to draw on a row no wider than limit, and how many
// the row consumes (the drawn ones plus the blanks it swallows at a break). A row
// breaks only between grapheme clusters. s is the piece of a line from its unit at:
// with faces, each styled run of it is measured in the face it prints in, and with
// lineBreaks, the line's break opportunities are found once for many rows.
void FitRow(const TBreakRules& rules, const TDeviceContext& dc, QStringView s, int limit, int& draw,
            int& advance, const TStyleFaces* faces = nullptr,
            const std::vector<THighlightRange>* ranges = nullptr, std::int64_t at = 0,
            TLineBreakCache* lineBreaks = nullptr);

// Walks the rows of a line on the width of the rules, measuring on dc in the font
// selected there (the body font). Yields at least one row, also for an empty line.
class TRowBreaker {
public:
  TRowBreaker(TBreakRules rules, const TDeviceContext& dc, const TLineText& text);
  // On the rules and body width of a laid-out document.
  TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, const TLineText& text);
  // A line without tabs to expand.
  TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, QStringView line);
  TRowBreaker(const TRowBreaker&) = delete;
  TRowBreaker& operator=(const TRowBreaker&) = delete;

  // Measures each styled run of the line in the face it prints in. The ranges must
  // outlive the breaker.
  void SetStyles(const TStyleFaces& faces, const std::vector<THighlightRange>& ranges) {
    FFaces = &faces;
    FRanges = &ranges;
  }

  // Walks all rows of the line and counts them, no further than a line record holds
  // (the layout then refuses the document); whole tells whether the line is one row
  // that draws all of its text.
  int CountAll(bool& whole);

  // Resumes at a row walked before, given its index and offset, so that a page
  // in the middle of a long line does not walk the rows of the pages before it.
  void Resume(int index, std::int64_t offset);

  bool Done() const { return FDone; }
  // The index of the row that Next yields.
  int Index() const { return FIndex; }
  // The offset of the row that Next yields.
  std::int64_t Offset() const { return FOffset; }
  // The next row; only while not Done.
  TRow Next();

private:
  // The indent of continuation rows: the width of the line's leading blanks, or 0
  // when those leave no room beside them.
  int ContinuationIndent();

  TBreakRules FRules;
  const TDeviceContext& FDc;
  std::optional<TLineText> FOwnText;
  const TLineText* FText;
  int FIndex = 0;
  std::int64_t FOffset = 0;
  bool FDone = false;
  int FIndent = -1; // not measured yet
  const TStyleFaces* FFaces = nullptr;
  const std::vector<THighlightRange>* FRanges = nullptr;
  TLineBreakCache FLineBreaks;
};

// The line whose rows were walked last, kept by the document between pages: its
// text, so that a line spanning many pages is read once, and where the rows that
// begin pages start, so that the next page resumes where the last one ended. The
// text is the line as converted from the file's input code of the time; a line read
// under another code (the code of a file is settled by its lines as they are read)
// is read again.
class TWalkedLine {
public:
  bool Holds(int file, int line, int inputCode) const {
    return file == FFile && line == FLine && inputCode == FInputCode;
  }
  void Assign(int file, int line, int inputCode, TLineText text);
  void Clear();
  const TLineText& Text() const { return FText; }
  // The styled ranges of the line, once found.
  bool HasRanges() const { return FHasRanges; }
  const std::vector<THighlightRange>& Ranges() const { return FRanges; }
  void SetRanges(const std::vector<THighlightRange>& ranges) {
    FRanges = ranges;
    FHasRanges = true;
  }
  // Places the breaker on the last noted row at or before index.
  void ResumeNear(TRowBreaker& breaker, int index) const;
  // Notes where the breaker's next row starts. Only the rows that begin a page are
  // noted, so a line of millions of rows keeps one entry per page.
  void Note(const TRowBreaker& breaker);

private:
  int FFile = -1;
  int FLine = 0;
  int FInputCode = 0;
  TLineText FText;
  std::vector<std::pair<int, std::int64_t>> FRows; // index and offset, in increasing order
  std::vector<THighlightRange> FRanges;
  bool FHasRanges = false;
};
