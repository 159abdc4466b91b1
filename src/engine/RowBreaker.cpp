#include "engine/RowBreaker.h"

#include "platform/Codepage.h"
#include "platform/DeviceContext.h"
#include "engine/PrintDocument.h"

#include <algorithm>

bool WrapsLines(const TPrintOptions& options) {
  return options.WrapStyle != wsNoWrap;
}

TRowBreaker::TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, std::string_view line)
    : FDoc(doc), FDc(dc), FLine(line), FWidth(doc.BodyWidth(false)) {}

void TRowBreaker::Resume(int index, int offset) {
  FIndex = index;
  FOffset = std::clamp(offset, 0, static_cast<int>(FLine.size()));
  FDone = false;
}

int TRowBreaker::ContinuationIndent() {
  if (FIndent < 0) {
    const std::size_t blanks = std::min(FLine.find_first_not_of(' '), FLine.size());
    const int indent = FDc.GetTextExtent(FLine.data(), static_cast<int>(blanks)).width();
    // Leading blanks as wide as the whole column leave no room to continue under
    // them; such a line continues at the left edge.
    FIndent = indent < FWidth ? indent : 0;
  }
  return FIndent;
}

TRow TRowBreaker::Next() {
  const TPrintOptions& o = FDoc.Options();
  TRow row;
  row.Index = FIndex;
  row.Offset = FOffset;
  if (row.Continues() && o.WrapStyle == wsAlignPrev) row.Indent = ContinuationIndent();

  const std::string_view rest = FLine.substr(static_cast<std::size_t>(FOffset));
  const int length = static_cast<int>(rest.size());
  FDoc.FitText(FDc, rest.data(), length, FWidth - row.Indent, row.Draw, row.Advance);
  // When not even the first character fits the row, it goes on the row anyway:
  // otherwise the rest of the line would silently vanish from the print.
  if (row.Advance == 0 && !rest.empty()) {
    row.Draw = row.Advance = static_cast<int>(CharLength(rest, 0));
    if (o.WordWrap && WrapsLines(o)) {
      while (row.Advance < length && rest[static_cast<std::size_t>(row.Advance)] == ' ')
        ++row.Advance;
    }
  }

  FOffset += row.Advance;
  ++FIndex;
  // Without wrapping, whatever does not fit the one row is not printed.
  FDone = !WrapsLines(o) || row.Advance == 0 || FOffset >= static_cast<int>(FLine.size());
  return row;
}

void TWalkedLine::Assign(int file, int line, int inputCode, std::string text) {
  FFile = file;
  FLine = line;
  FInputCode = inputCode;
  FText = std::move(text);
  FRowOffsets.assign(1, 0);
}

void TWalkedLine::Clear() {
  FFile = -1;
  FLine = 0;
  FText = std::string();
  FRowOffsets.clear();
}

void TWalkedLine::ResumeNear(TRowBreaker& breaker, int index) const {
  if (FRowOffsets.empty() || index <= 0) return;
  const int known = std::min(index, static_cast<int>(FRowOffsets.size()) - 1);
  breaker.Resume(known, FRowOffsets[static_cast<std::size_t>(known)]);
}

void TWalkedLine::Note(const TRowBreaker& breaker) {
  if (!breaker.Done() && breaker.Index() == static_cast<int>(FRowOffsets.size()))
    FRowOffsets.push_back(breaker.Offset());
}
