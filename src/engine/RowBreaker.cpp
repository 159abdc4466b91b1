#include "engine/RowBreaker.h"

#include "platform/Codepage.h"
#include "platform/DeviceContext.h"
#include "engine/PrintDocument.h"

#include <algorithm>
#include <limits>

namespace {

// A row is measured on this many units of its line at first, and on four times as
// many as long as they all fit: a row never holds more than its width allows, so a
// line of any length costs each row a bounded piece of it.
constexpr std::int64_t FirstWindow = 4096;

} // namespace

bool WrapsLines(const TPrintOptions& options) {
  return options.WrapStyle != wsNoWrap;
}

TRowBreaker::TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, const TLineText& text)
    : FDoc(doc), FDc(dc), FText(&text), FWidth(doc.BodyWidth(false)) {}

TRowBreaker::TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, QStringView line)
    : FDoc(doc), FDc(dc), FOwnText(TLineText(line.toString(), 0)), FText(&*FOwnText),
      FWidth(doc.BodyWidth(false)) {}

void TRowBreaker::Resume(int index, std::int64_t offset) {
  FIndex = index;
  FOffset = std::clamp<std::int64_t>(offset, 0, FText->Length());
  FDone = false;
}

int TRowBreaker::ContinuationIndent() {
  if (FIndent < 0) {
    // Leading blanks as wide as the whole column leave no room to continue under
    // them; such a line continues at the left edge. A run of blanks is measured only
    // as far as it takes to know that.
    const std::int64_t blanks = FText->SkipBlanks(0);
    std::int64_t measured = std::min<std::int64_t>(blanks, 256);
    for (;;) {
      const QString run(static_cast<qsizetype>(measured), QLatin1Char(' '));
      const int width = FDc.GetTextExtent(run).width();
      if (width >= FWidth) {
        FIndent = 0;
        break;
      }
      if (measured == blanks) {
        FIndent = width;
        break;
      }
      measured = std::min(blanks, measured * 4);
    }
  }
  return FIndent;
}

TRow TRowBreaker::Next() {
  const TPrintOptions& o = FDoc.Options();
  TRow row;
  row.Index = FIndex;
  row.Offset = FOffset;
  if (row.Continues() && o.WrapStyle == wsAlignPrev) row.Indent = ContinuationIndent();

  const std::int64_t rest = FText->Length() - FOffset;
  std::int64_t window = std::min(rest, FirstWindow);
  QStringView piece;
  int n = 0;
  for (;;) {
    piece = FText->View(FOffset, window);
    n = static_cast<int>(std::min<qsizetype>(piece.size(), std::numeric_limits<int>::max() / 2));
    int draw = 0;
    int advance = 0;
    FDoc.FitText(FDc, piece.left(n), FWidth - row.Indent, draw, advance, FFaces, FRanges, FOffset);
    row.Draw = draw;
    row.Advance = advance;
    // All of the piece fits, but the line goes on: the row may hold more.
    if (draw == n && n < rest) {
      window = static_cast<std::int64_t>(n) * 4;
      continue;
    }
    break;
  }
  const bool ww = o.WordWrap && WrapsLines(o);
  // When not even the first character fits the row, it goes on the row anyway:
  // otherwise the rest of the line would silently vanish from the print.
  if (row.Advance == 0 && rest > 0) {
    row.Draw = TPrintDocument::FirstClusterLength(piece);
    row.Advance = row.Draw;
    if (ww) row.Advance = FText->SkipBlanks(FOffset + row.Advance) - FOffset;
  } else if (ww && row.Advance == n && n < rest) {
    // The blanks at the break run past the piece measured: they are swallowed too.
    row.Advance = FText->SkipBlanks(FOffset + n) - FOffset;
  }

  FOffset += row.Advance;
  ++FIndex;
  // Without wrapping, whatever does not fit the one row is not printed.
  FDone = !WrapsLines(o) || row.Advance == 0 || FOffset >= FText->Length();
  return row;
}

int TRowBreaker::CountAll(bool& whole) {
  int count = 0;
  whole = false;
  for (; !Done() && count < MaxLineRows; ++count) {
    const TRow row = Next();
    if (count == 0) whole = Done() && row.Draw == FText->Length();
  }
  return count;
}

void TWalkedLine::Assign(int file, int line, int inputCode, TLineText text) {
  FFile = file;
  FLine = line;
  FInputCode = inputCode;
  FText = std::move(text);
  FRows.assign(1, {0, 0});
  FRanges.clear();
  FHasRanges = false;
}

void TWalkedLine::Clear() {
  FFile = -1;
  FLine = 0;
  FText = TLineText();
  FRows.clear();
  FRanges.clear();
  FHasRanges = false;
}

void TWalkedLine::ResumeNear(TRowBreaker& breaker, int index) const {
  if (FRows.empty() || index <= 0) return;
  const auto after =
      std::upper_bound(FRows.begin(), FRows.end(), index,
                       [](int i, const std::pair<int, std::int64_t>& r) { return i < r.first; });
  const auto& [known, offset] = *(after - 1);
  breaker.Resume(known, offset);
}

void TWalkedLine::Note(const TRowBreaker& breaker) {
  if (!breaker.Done() && (FRows.empty() || breaker.Index() > FRows.back().first))
    FRows.emplace_back(breaker.Index(), breaker.Offset());
}
