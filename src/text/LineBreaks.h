#pragma once
// Where a line of text outside the CP932 rules may break, by the Unicode line
// breaking rules (UAX #14) with ICU's dictionaries for the scripts that write words
// without spaces (Thai, Lao, Khmer, Myanmar).

#include "text/TextOffset.h"

#include <QStringView>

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
