#include "engine/PrintDocument.h"

#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "engine/FileMan.h"
#include "platform/FileName.h"
#include "platform/Printer.h"
#include "engine/RowBreaker.h"
#include "engine/SourceHighlight.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

// ---- TPrinterSurface ----

TPrinterSurface::TPrinterSurface(TPrinter& printer) : FPrinter(printer), FOwnFont(!printer.Printing()) {}

TPrinterSurface::~TPrinterSurface() {
  if (!FOldFontSaved) return;
  if (FOldFont)
    FPrinter.Handle().SelectFont(*FOldFont);
  else
    FPrinter.Handle().DeselectFont();
}

void TPrinterSurface::SelectFont(const TFont& font) {
  if (!FOwnFont) {
    // During a print job the canvas carries the font and makes it current on the
    // printer's context at once.
    TCanvas* canvas = FPrinter.Canvas();
    if (canvas) canvas->SetFont(font, font.PixelHeight(FPrinter.Handle().GetDeviceCaps(LOGPIXELSY)));
    return;
  }
  std::optional<TFont> previous = FPrinter.Handle().SelectFont(font);
  if (!FOldFontSaved) {
    FOldFont = std::move(previous);
    FOldFontSaved = true;
  }
}

TDeviceContext& TPrinterSurface::Handle() const {
  return FPrinter.Handle();
}

int TPrinterSurface::LineHeight() const {
  const TTextMetric tm = Handle().GetTextMetrics();
  return tm.tmHeight + tm.tmExternalLeading;
}

QSize TPrinterSurface::TextExtent(QStringView text) const {
  return Handle().GetTextExtent(text);
}

// ---- Line breaking ----

void TPrintDocument::TCharSet::Assign(std::string_view chars) {
  // Decoded character by character, so a two-byte character matches only itself
  // and a half-width byte only itself.
  FCodes.reset();
  FBeyond.clear();
  const QString decoded = Cp932ToQString(chars);
  const auto* p = reinterpret_cast<const char16_t*>(decoded.constData());
  const auto n = static_cast<std::size_t>(decoded.size());
  for (std::size_t pos = 0; pos < n;) {
    int len = 1;
    const char32_t c = CodePointAt(p, n, pos, len);
    if (c < 0x10000)
      FCodes.set(c);
    else
      FBeyond.push_back(c);
    pos += static_cast<std::size_t>(len);
  }
}

namespace {

// Where grapheme clusters begin in a piece of a line. Between two characters that
// have CP932 forms there is always a boundary (so Japanese text breaks exactly where
// it always did, half-width voiced marks included); elsewhere the Unicode rules
// decide, asked only when the piece holds a character without a CP932 form.
class TClusters {
public:
  // Knows the boundaries up to and including end.
  TClusters(QStringView s, qsizetype end) : FText(s) {
    const qsizetype look = std::min<qsizetype>(s.size(), end + 64);
    const char16_t* p = reinterpret_cast<const char16_t*>(s.data());
    bool simple = true;
    for (qsizetype i = 0; i < look && simple; ++i)
      simple = (CharFlags(p[i]) & cfCp932) != 0;
    if (simple) return;
    FBoundary.assign(static_cast<std::size_t>(look) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), look);
    for (qsizetype b = 0; b >= 0 && b <= look; b = finder.toNextBoundary())
      FBoundary[static_cast<std::size_t>(b)] = true;
    if (look < s.size()) FBoundary[static_cast<std::size_t>(look)] = false;
    for (qsizetype i = 1; i < look; ++i) {
      if ((CharFlags(p[i]) & cfCp932) && (CharFlags(p[i - 1]) & cfCp932))
        FBoundary[static_cast<std::size_t>(i)] = true;
    }
  }
  bool At(qsizetype pos) const {
    if (FBoundary.empty() || pos == 0) return true;
    return static_cast<std::size_t>(pos) < FBoundary.size() && FBoundary[static_cast<std::size_t>(pos)];
  }
  // The last boundary at or before pos.
  qsizetype Floor(qsizetype pos) const {
    while (pos > 0 && !At(pos))
      --pos;
    return pos;
  }

private:
  QStringView FText;
  std::vector<bool> FBoundary; // empty: a boundary before every character
};

} // namespace

int TPrintDocument::FirstClusterLength(QStringView s) {
  if (s.isEmpty()) return 0;
  const TClusters clusters(s, 1);
  qsizetype end = 1;
  while (end < s.size() && !clusters.At(end))
    ++end;
  // Beyond what the boundaries were found for, the pair at least stays whole.
  if (end == 1 && s.size() > 1 && IsHighSurrogateUnit(s[0].unicode()) && IsLowSurrogateUnit(s[1].unicode()))
    end = 2;
  return static_cast<int>(end);
}

void TPrintDocument::FitText(const TDeviceContext& dc, QStringView s, int limit, int& draw, int& advance,
                             const TStyleFaces* faces, const std::vector<THighlightRange>* ranges,
                             std::int64_t at) const {
  draw = advance = 0;
  const int n = static_cast<int>(s.size());
  int nFit = 0;
  if (faces && ranges && !ranges->empty()) {
    if (!faces->Fit(s, at, *ranges, limit, nFit)) return;
  } else if (!dc.GetTextFit(s, limit, nFit)) {
    return;
  }
  if (nFit >= n) {
    draw = advance = n;
    return;
  }
  const TClusters clusters(s, nFit);
  nFit = static_cast<int>(clusters.Floor(nFit));
  const TPrintOptions& o = *FOptions;
  const bool ww = o.WordWrap && o.WrapStyle != wsNoWrap;
  const bool ks = o.Kinsoku && o.WrapStyle != wsNoWrap;
  const TCharClass& word = o.GetCharClass(CharClassWord);
  const TCharClass& open = o.GetCharClass(CharClassOpenParen);
  const TCharClass& close = o.GetCharClass(CharClassCloseParen);
  const auto* text = reinterpret_cast<const char16_t*>(s.data());

  enum { prevOther = 0, prevWord = 1, prevOpen = 2 };
  int prev = prevOther;
  for (int pos = 0; pos < nFit;) {
    int len = 1;
    const char32_t c = CodePointAt(text, static_cast<std::size_t>(n), static_cast<std::size_t>(pos), len);
    // A character inside a cluster (a combining mark, a joined emoji) is no place to
    // break, and takes the class of the cluster it belongs to.
    if (!clusters.At(pos)) {
      pos += len;
      continue;
    }
    bool breakable;
    if (c >= 0x80) {
      const std::uint8_t flags = CharFlags(c);
      if (ww && (flags & (cfWordLetter | cfGreekCyrillic))) {
        // Letters of alphabetic scripts make words as ASCII letters do.
        const bool afterWord = prev == prevWord || prev == prevOpen;
        breakable = !afterWord;
        prev = prevWord;
      } else {
        breakable = ks ? (prev != prevOpen && !FKinsokuBol.Contains(c)) : true;
        prev = FKinsokuEol.Contains(c) ? prevOpen : prevOther;
      }
    } else {
      const auto b = static_cast<unsigned char>(c);
      bool isWord = false;
      breakable = true;
      if (ww) {
        const bool afterWord = prev == prevWord || prev == prevOpen;
        isWord = word.test(b) || (afterWord && close.test(b));
        breakable = !(isWord && afterWord);
      }
      prev = open.test(b) ? prevOpen : isWord ? prevWord : prevOther;
    }
    if (breakable) draw = pos;
    pos += len;
  }
  if (draw == 0) draw = nFit;
  advance = draw;
  if (ww) {
    while (advance < n && text[advance] == u' ')
      ++advance;
  }
}

int TPrintDocument::CountRows(const TDeviceContext& dc, QStringView line) const {
  return CountRows(dc, TLineText(line.toString(), 0));
}

int TPrintDocument::CountRows(const TDeviceContext& dc, const TLineText& line) const {
  bool whole = false;
  return CountRows(dc, line, whole);
}

int TPrintDocument::CountRows(const TDeviceContext& dc, const TLineText& line, bool& whole) const {
  TRowBreaker rows(*this, dc, line);
  return rows.CountAll(whole);
}

int TPrintDocument::BodyWidth(bool withLineNumbers) const {
  return withLineNumbers ? FColumnWidth : FColumnWidth - FLineNumberWidth;
}

int TPrintDocument::ColumnLeft(int i) const {
  return FBodyLeft + i / FRowsPerColumn * (FColumnWidth + FColumnGap);
}

// ---- The document ----

TPrintDocument::TPrintDocument()
    : CreatedAt(QDateTime::currentDateTime()), FFileMan(std::make_unique<TFileMan>()),
      FOptions(std::make_unique<TPrintOptions>()), FWalkedLine(std::make_unique<TWalkedLine>()) {
  OptionsChanged();
}

TPrintDocument::~TPrintDocument() = default;

void TPrintDocument::AddFile(const QString& path, const QString& encoding) {
  FFileMan->AddFile(path, encoding);
  Invalidate();
}

int TPrintDocument::FileCount() const {
  return FFileMan->Count();
}

void TPrintDocument::SetOptions(const TPrintOptions& options) {
  FOptions->Assign(options);
  OptionsChanged();
}

void TPrintDocument::OptionsChanged() {
  FKinsokuBol.Assign(FOptions->GetKinsokuChars(CharClassKinsokuBol));
  FKinsokuEol.Assign(FOptions->GetKinsokuChars(CharClassKinsokuEol));
  Invalidate();
}

int TPrintDocument::PageCount() {
  Layout();
  return FTotalPages;
}

int TPrintDocument::PagesPerSheet() const {
  return ValidPagesPerSheet(FOptions->PagesPerSheet) ? FOptions->PagesPerSheet : 1;
}

int TPrintDocument::SheetCount() {
  const int n = PagesPerSheet();
  return (PageCount() + n - 1) / n;
}

QSize TPrintDocument::SheetSize() {
  Layout();
  return SheetTurned() ? FPaper.transposed() : FPaper;
}

QPoint TPrintDocument::SheetOffset() {
  Layout();
  return SheetTurned() ? QPoint(FPaperOffset.y(), FPaperOffset.x()) : FPaperOffset;
}

QTransform TPrintDocument::PagePlacement(int cell, QPoint sheetOffset) {
  const int n = PagesPerSheet();
  if (n == 1)
    return QTransform::fromTranslate(FPaperOffset.x() - sheetOffset.x(), FPaperOffset.y() - sheetOffset.y());
  const QSize sheet = SheetSize();
  // Two pages side by side, or two rows of two; every page reduced by the one factor
  // that lets the paper fit its cell, and centred in it.
  const int across = 2;
  const int down = n / 2;
  const double cellWidth = static_cast<double>(sheet.width()) / across;
  const double cellHeight = static_cast<double>(sheet.height()) / down;
  const double scale = std::min(cellWidth / FPaper.width(), cellHeight / FPaper.height());
  const double left = (cell % across) * cellWidth + (cellWidth - scale * FPaper.width()) / 2;
  const double top = (cell / across % down) * cellHeight + (cellHeight - scale * FPaper.height()) / 2;
  // The page's own coordinates begin at its printable area; the sheet's at its own.
  return QTransform(scale, 0, 0, scale, left + scale * FPaperOffset.x() - sheetOffset.x(),
                    top + scale * FPaperOffset.y() - sheetOffset.y());
}

void TPrintDocument::DrawSheetOfPage(int page, TCanvas& canvas) {
  Layout();
  if (page < 1 || page > FTotalPages) return;
  const int n = PagesPerSheet();
  if (n == 1) {
    DrawPage(page, canvas);
    return;
  }
  const int first = FirstPageOfSheet(SheetOfPage(page));
  std::vector<int> pages;
  for (int p = first; p < first + n && p <= FTotalPages; ++p)
    pages.push_back(p);
  DrawSheet(pages, canvas, SheetOffset());
}

const TFont& TPrintDocument::RoleFont(TFontIndex role) const {
  if (const TFont* font = FOptions->GetFont(role)) return *font;
  if (const TFont* body = FOptions->GetFont(BodyFont)) return *body;
  static const TFont fallback = DefaultPrintFont();
  return fallback;
}

void TPrintDocument::Layout() {
  if (FLaidOut) return;
  FWalkedLine->Clear(); // its rows belong to the layout before
  TPrinter* printer = Printer();
  if (!printer) throw EPrinter(Str::NoPrinter());
  TWaitCursor wait;
  TPrinterSurface surface(*printer);
  std::optional<TFontIndex> lastRole;
  auto selectRole = [&](TFontIndex role) {
    if (role == lastRole) return;
    surface.SelectFont(RoleFont(role));
    lastRole = role;
  };
  const TPrintOptions& o = *FOptions;
  const TDeviceContext& dc = surface.Handle();

  const int physicalWidth = dc.GetDeviceCaps(PHYSICALWIDTH);
  const int physicalHeight = dc.GetDeviceCaps(PHYSICALHEIGHT);
  const int pageWidth = dc.GetDeviceCaps(HORZRES);
  const int pageHeight = dc.GetDeviceCaps(VERTRES);
  const int offsetX = dc.GetDeviceCaps(PHYSICALOFFSETX);
  const int offsetY = dc.GetDeviceCaps(PHYSICALOFFSETY);
  const int rightBand = physicalWidth - pageWidth - offsetX;
  const int bottomBand = physicalHeight - pageHeight - offsetY;

  // Margins are measured from the paper's edges, then clipped to the printable area.
  FBodyLeft = std::max(0, LengthToDevice(o.GetMargin(MarginLeft), axHorizontal, &dc) - offsetX);
  FBodyTop = std::max(0, LengthToDevice(o.GetMargin(MarginTop), axVertical, &dc) - offsetY);
  FBodyRight = std::min(pageWidth,
                        pageWidth + rightBand - LengthToDevice(o.GetMargin(MarginRight), axHorizontal, &dc));
  FBodyBottom = std::min(pageHeight, pageHeight + bottomBand -
                                         LengthToDevice(o.GetMargin(MarginBottom), axVertical, &dc));

  if (o.PrintFlags.Contains(PrintDate) || o.PrintFlags.Contains(PrintFileName)) {
    selectRole(HeaderFont);
    const int band = LengthToDevice(o.SepHeader, axVertical, &dc) + surface.LineHeight();
    if (FBodyTop < band) FBodyTop = band;
  }
  if (o.PrintFlags.Contains(PrintPageNumber)) {
    selectRole(FooterFont);
    const int band = LengthToDevice(o.SepFooter, axVertical, &dc) + surface.LineHeight();
    if (FBodyBottom + band > pageHeight) FBodyBottom = pageHeight - band;
  }
  FLineNumberWidth = 0;
  if (o.PrintFlags.Contains(PrintLineNumber)) {
    int most = 0;
    for (int i = 0; i < FFileMan->Count(); ++i)
      most = std::max(most, FFileMan->GetLineCount(i));
    selectRole(LineNumberFont);
    FLineNumberWidth = surface.TextWidth(LineNumberText(most));
  }
  selectRole(BodyFont);
  FLineHeight = surface.LineHeight();
  // Within a range that makes sense on paper, so that the pitch cannot overflow.
  const int spacing = MulDiv(FLineHeight, std::clamp(o.LineSpace, -100, MaxLineSpace), 100);
  FLinePitch = FLineHeight + spacing;
  FRowsPerColumn = FLinePitch > 0 ? (FBodyBottom - FBodyTop + spacing) / FLinePitch : 0;
  // Columns of equal width share the body; each has its own line-number column.
  FColumns = std::clamp(o.Columns, 1, MaxColumns);
  FColumnGap = FColumns > 1 ? std::max(0, LengthToDevice(o.ColumnGap, axHorizontal, &dc)) : 0;
  FColumnWidth = (FBodyRight - FBodyLeft - (FColumns - 1) * FColumnGap) / FColumns;
  FRowsPerPage = FRowsPerColumn * FColumns;
  FPaper = QSize(physicalWidth, physicalHeight);
  FPaperOffset = QPoint(offsetX, offsetY);
  if (FRowsPerColumn < 1 || FColumnWidth - FLineNumberWidth <= 0) {
    FRowsPerPage = FRowsPerColumn = 1; // keeps the lookups harmless until a layout succeeds
    // A font taller than the printable page is to blame: no margins could help it.
    CheckFontSizes(dc.GetDeviceCaps(LOGPIXELSY), pageHeight);
    throw Exception(Str::BodyTooSmall());
  }
  CheckFontSizes(dc.GetDeviceCaps(LOGPIXELSY), FBodyBottom - FBodyTop);

  // Highlighting: the faces of its styles are measured only when one of them
  // changes an advance of the body font (a proportional family with a bold face of
  // its own); otherwise rows break as they do without it.
  FHighlight.reset();
  FStyledMeasure = false;
  std::optional<TStyleFaces> faces;
  if (o.Highlight != hmOff) {
    // A print job draws every page in order: the next file is highlighted ahead.
    FHighlight = std::make_unique<TDocumentHighlight>(
        *FFileMan, o, [this](int i) { return GetFileName(i); }, !Previewing);
    faces.emplace(surface.Handle(), RoleFont(BodyFont), o.Highlight);
    FStyledMeasure = !faces->SameAdvances();
  }
  const int rows = AssignRows(dc, FStyledMeasure ? &*faces : nullptr);
  FTotalPages = (rows + FRowsPerPage - 1) / FRowsPerPage;
  if (PageLimit > 0 && PageLimit < FTotalPages) FTotalPages = PageLimit;
  AssignPageHeads();
  FLaidOut = true;
}

void TPrintDocument::CheckFontSizes(int pixelsPerInch, int bodyHeight) {
  const TPrintFlags flags = FOptions->PrintFlags;
  const bool used[] = {true, flags.Contains(PrintLineNumber),
                       flags.Contains(PrintDate) || flags.Contains(PrintFileName),
                       flags.Contains(PrintPageNumber)};
  for (const TFontIndex role : AllFontIndices) {
    // A font taller than the body cannot fit a single row; its text would come out
    // as bars cut off at the body's edges. Compared in 64 bits, as the size is
    // whatever the settings file held.
    const long long pixels = static_cast<long long>(RoleFont(role).Size) * pixelsPerInch;
    if (used[role] && pixels > static_cast<long long>(bodyHeight) * 72) {
      FRowsPerPage = FRowsPerColumn = 1; // keeps the lookups harmless until a layout succeeds
      throw Exception(Str::FontTooLarge());
    }
  }
}

int TPrintDocument::AssignRows(const TDeviceContext& dc, const TStyleFaces* faces) {
  const TPrintOptions& o = *FOptions;
  const bool headers = o.PrintFlags.Contains(PrintFileHeader);
  // Counted in 64 bits: rows are numbered in 32, and a document that needs more rows
  // than that is refused rather than wrapped around.
  std::int64_t r = 0;
  const std::int64_t limitRows = static_cast<std::int64_t>(PageLimit) * FRowsPerPage;
  const std::int64_t mostRows = std::numeric_limits<int>::max() - 2 * static_cast<std::int64_t>(FRowsPerPage);
  auto pageAlign = [&] { r = (r + FRowsPerPage - 1) / FRowsPerPage * FRowsPerPage; };
  auto columnAlign = [&] { r = (r + FRowsPerColumn - 1) / FRowsPerColumn * FRowsPerColumn; };
  auto checkRows = [&] {
    if (r > mostRows) throw Exception(Str::DocumentTooLong());
  };
  for (int i = 0; i < FFileMan->Count(); ++i) {
    if (i > 0) {
      const bool newPage = o.Distribution == dsPage;
      r += SeparatorRows(o.Distribution);
      // The two header rows and at least one row of text must fit in the column
      // (which, with one column, is the page).
      const bool newColumn = headers && r % FRowsPerColumn + 2 >= FRowsPerColumn;
      if (newPage)
        pageAlign();
      else if (newColumn)
        columnAlign();
      // A file that would start past the page limit has no page to show.
      if (PageLimit > 0 && r >= limitRows) {
        FFileMan->DeleteFrom(i);
        break;
      }
    }
    checkRows();
    FFileMan->SetStartRow(i, static_cast<int>(r));
    if (headers) r += 2;
    int n = 1;
    // Lines read before the file's input code was settled may read otherwise once it
    // is: those are measured again when drawn.
    int unsettled = 0;
    const int sections = FFileMan->GetSectionCount(i);
    for (int j = 0; j < sections; ++j) {
      if (j > 0 && o.HandlePageBreak) pageAlign();
      const int lines = FFileMan->GetSectionLineCount(i, j);
      for (int k = 0; k < lines; ++k, ++n) {
        // A line that is one row drawn whole is marked so, and drawing it measures
        // nothing again.
        bool whole = false;
        int count = 1;
        if (WrapsLines(o)) {
          const TLineText text = FFileMan->GetText(i, n, o.TabWidth);
          if (faces && FHighlight->Highlights(i)) {
            TRowBreaker breaker(*this, dc, text);
            breaker.SetStyles(*faces, FHighlight->Ranges(i, n, text));
            count = breaker.CountAll(whole);
          } else {
            count = CountRows(dc, text, whole);
          }
        }
        if (count >= MaxLineRows) throw Exception(Str::DocumentTooLong());
        FFileMan->SetLayout(i, n, static_cast<int>(r), count, whole);
        if (FFileMan->GetInfo(i).InputCode == 0) unsettled = n;
        r += count;
        checkRows();
      }
    }
    if (FFileMan->GetInfo(i).InputCode != 0) {
      for (int k = 1; k <= unsettled; ++k) {
        int start = 0;
        int count = 0;
        FFileMan->GetLayout(i, k, start, count);
        FFileMan->SetLayout(i, k, start, count, false);
      }
    }
    if (PageLimit > 0 && r >= limitRows) {
      FFileMan->DeleteFrom(i + 1);
      break;
    }
  }
  return static_cast<int>(r);
}

// A page is headed by the last file with lines that starts at or before its first
// row, so that a page that begins with the separating or blank rows after a file is
// headed by that file (and, when no such file comes before, by the first file with
// lines, which then starts on the page). A page that holds no row of any line is
// headed by the first file that starts on it (the box rows of empty files), or else
// by the file whose rows it continues. Every page headed by a file counts into that
// file's pages, so a per-file page number stays within 1 and the file's total.
void TPrintDocument::AssignPageHeads() {
  TFileMan& files = *FFileMan;
  const int n = files.Count();
  struct TRows {
    int Start;
    int FirstLine; // the first line's start row; only for a file with lines
    int Last;
    bool Lines;
  };
  std::vector<TRows> rows(static_cast<std::size_t>(n));
  FFileLastPages.assign(static_cast<std::size_t>(n), 0);
  int firstWithLines = -1;
  for (int i = 0; i < n; ++i) {
    TRows& f = rows[static_cast<std::size_t>(i)];
    files.GetFileRows(i, f.Start, f.Last);
    f.Lines = files.GetLineCount(i) > 0;
    int count = 0;
    f.FirstLine = f.Start;
    if (f.Lines) files.GetLayout(i, 1, f.FirstLine, count);
    if (f.Lines && firstWithLines < 0) firstWithLines = i;
    FFileLastPages[static_cast<std::size_t>(i)] = PageOfRow(f.Last);
  }
  FPageHeads.assign(static_cast<std::size_t>(FTotalPages), 0);
  // Start rows and line rows only grow from file to file: one pass over pages and
  // files together.
  int started = 0;        // files that start at or before the page's first row
  int lastWithLines = -1; // the last of them that has lines
  int startingHere = 0;   // the first file that starts at or after the page's first row
  int lined = 0;          // the first file with lines whose rows reach the page
  for (int page = 1; page <= FTotalPages; ++page) {
    const int firstRow = (page - 1) * FRowsPerPage;
    const int endRow = firstRow + FRowsPerPage;
    for (; started < n && rows[static_cast<std::size_t>(started)].Start <= firstRow; ++started)
      if (rows[static_cast<std::size_t>(started)].Lines) lastWithLines = started;
    while (startingHere < n && rows[static_cast<std::size_t>(startingHere)].Start < firstRow)
      ++startingHere;
    while (lined < n && (!rows[static_cast<std::size_t>(lined)].Lines ||
                         rows[static_cast<std::size_t>(lined)].Last < firstRow))
      ++lined;
    int head;
    if (lined < n && rows[static_cast<std::size_t>(lined)].FirstLine < endRow)
      head = lastWithLines >= 0 ? lastWithLines : firstWithLines;
    else if (startingHere < n && rows[static_cast<std::size_t>(startingHere)].Start < endRow)
      head = startingHere;
    else
      head = std::max(0, started - 1);
    FPageHeads[static_cast<std::size_t>(page - 1)] = head;
    int& last = FFileLastPages[static_cast<std::size_t>(head)];
    last = std::max(last, page);
  }
}

void TPrintDocument::FilePages(int index, int& first, int& last) {
  int firstRow = 0;
  int lastRow = 0;
  FFileMan->GetFileRows(index, firstRow, lastRow);
  first = PageOfRow(firstRow);
  last = PageOfRow(lastRow);
  if (static_cast<std::size_t>(index) < FFileLastPages.size())
    last = std::max(last, FFileLastPages[static_cast<std::size_t>(index)]);
}

QString TPrintDocument::GetFileName(int index) const {
  if (index < 0 || index >= FFileMan->Count()) return {};
  const QString path = FFileMan->GetName(index);
  if (const auto shown = FShownNames.constFind(path); shown != FShownNames.constEnd()) return *shown;
  if (BaseDir.isEmpty()) return path;
  return QDir(BaseDir).relativeFilePath(path);
}

void TPrintDocument::GetFileInfo(int index, TPrintFileInfo& info) {
  info = TPrintFileInfo();
  if (index < 0 || index >= FFileMan->Count()) return;
  info.FileName = FFileMan->GetName(index);
  FilePages(index, info.FirstPage, info.LastPage);
  info.LineCount = FFileMan->GetLineCount(index);
}

int TPrintDocument::FileOfPage(int page) {
  if (FLaidOut && page >= 1 && page <= static_cast<int>(FPageHeads.size()))
    return FPageHeads[static_cast<std::size_t>(page - 1)];
  int file = 0;
  int line = 0;
  FFileMan->FindRow((page - 1) * FRowsPerPage, file, line);
  return file;
}

int TPrintDocument::FirstPageOfFile(int index) {
  int first = 0;
  int last = 0;
  FFileMan->GetFileRows(index, first, last);
  return PageOfRow(first);
}

QString TPrintDocument::PageNumberText(int page, int file) {
  const TPrintOptions& o = *FOptions;
  int number = page;
  int total = FTotalPages;
  if (o.PrintFlags.Contains(FileLocalPageNumber)) {
    if (file < 0) file = FileOfPage(page);
    int first = 1;
    int last = 1;
    if (file >= 0 && file < FFileMan->Count()) FilePages(file, first, last);
    number = page - first + 1;
    total = last - first + 1;
  }
  if (o.PrintFlags.Contains(PrintTotalPages)) return Format(o.GetFormat(FormatTotalPages), {number, total});
  return Format(o.GetFormat(FormatPageNumber), {number});
}

QString TPrintDocument::FileNameText(const QString& path) const {
  QString name = path;
  if (const auto shown = FShownNames.constFind(path); shown != FShownNames.constEnd()) {
    name = *shown;
  } else if (!FOptions->PrintFlags.Contains(PrintFullPath) && !BaseDir.isEmpty() &&
             path.left(BaseDir.size()).compare(BaseDir, Qt::CaseInsensitive) == 0) {
    name = path.mid(BaseDir.size());
  }
  // A name whose bytes are not UTF-8 prints its odd bytes as \xNN, so that two such
  // names stay apart on paper.
  return Format(FOptions->GetFormat(FormatFileName), {DisplayFileName(name)});
}

QString TPrintDocument::DateText(const QDateTime& t) const {
  return FormatDateTime(FOptions->GetFormat(FormatDate), t);
}

QString TPrintDocument::LineNumberText(int n) const {
  return Format(FOptions->GetFormat(FormatLineNumber), {n});
}
