#pragma once
// Where a line of text outside the CP932 rules may break, by the Unicode line
// breaking rules (UAX #14) with ICU's dictionaries for the scripts that write words
// without spaces (Thai, Lao, Khmer, Myanmar).

#include "text/TextOffset.h"

#include <QString>
#include <QStringView>

#include <cstdint>

struct UBreakIterator;

class TLineBreaks {
public:
  // The break opportunities of text, which must outlive the object. The text begins
  // where a row may begin; where it ends, a break is assumed.
  explicit TLineBreaks(QStringView text);
  ~TLineBreaks();
  TLineBreaks(const TLineBreaks&) = delete;
  TLineBreaks& operator=(const TLineBreaks&) = delete;

  // Whether ICU could take the text; without it there are no opportunities.
  bool Valid() const { return FIterator != nullptr; }
  // The last opportunity at or before pos, 0 when there is none.
  TTextOffset AtOrBefore(TTextOffset pos);
  // The last opportunity before pos, 0 when there is none.
  TTextOffset Before(TTextOffset pos);
  // The first opportunity after pos, or the text's end.
  TTextOffset After(TTextOffset pos);

private:
  UBreakIterator* FIterator = nullptr;
  TTextOffset FSize;
};

// The break opportunities of one line, asked for many of its rows at once: ICU
// takes a piece of the line once and keeps what it has found for the next rows.
// A row that begins elsewhere than at one of the piece's opportunities (one cut
// mid-word), or that reaches too near the end of a piece that is not the line's
// end, has its opportunities found anew from where it begins.
class TLineBreakCache {
public:
  // For the rows of a line of length units.
  explicit TLineBreakCache(std::int64_t length = 0) : FLength(length) {}
  ~TLineBreakCache();
  TLineBreakCache(const TLineBreakCache&) = delete;
  TLineBreakCache& operator=(const TLineBreakCache&) = delete;

  // Makes the opportunities of piece, the line's text from its unit at, known as
  // far as reach units into it; false when ICU refuses the text. Positions are then
  // asked in the piece's units.
  bool Prepare(QStringView piece, std::int64_t at, qsizetype reach);
  // As TLineBreaks: the last opportunity at or before pos, the last before pos (0
  // when there is none).
  TTextOffset AtOrBefore(TTextOffset pos);
  TTextOffset Before(TTextOffset pos);

private:
  bool Covers(std::int64_t at, qsizetype reach);
  void Release();

  std::int64_t FLength = 0;
  UBreakIterator* FIterator = nullptr;
  QString FText; // the piece the iterator walks, from FStart in the line
  std::int64_t FStart = 0;
  std::int64_t FBase = 0; // where the piece asked about begins, relative to FStart
};
