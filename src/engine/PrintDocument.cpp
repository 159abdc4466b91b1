#include "engine/PrintDocument.h"

#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "engine/FileMan.h"
#include "platform/FileName.h"
#include "platform/Printer.h"
#include "text/ShapedText.h"
#include "engine/RowBreaker.h"
#include "engine/ShownFileName.h"
#include "engine/SourceHighlight.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"
#include "platform/WaitCursor.h"
#include "text/Graphemes.h"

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

int TPrintDocument::CountRowsNotingInk(TRowBreaker& rows, const TDeviceContext& dc, const TLineText& text,
                                       bool& whole) {
  int count = 0;
  whole = false;
  for (; !rows.Done() && count < MaxLineRows; ++count) {
    const TRow row = rows.Next();
    if (count == 0) whole = rows.Done() && row.Draw == text.Length();
    // The view runs on to the line's end: the ink is the row's own.
    const TRowInk ink = dc.GetRowInk(text.View(row.Offset, row.Draw).left(row.Draw));
    FInk.Above = std::max(FInk.Above, ink.Above);
    FInk.Below = std::max(FInk.Below, ink.Below);
  }
  return count;
}

bool TPrintDocument::RightToLeft(const TLineText& text) const {
  switch (FOptions->ParagraphDirection) {
  case pdLeftToRight:
    return false;
  case pdRightToLeft:
    return true;
  default:
    // The first strong character of a line of any length is looked for near its start.
    return ParagraphDirection(text.View(0, 4096).left(4096)) == TTextDirection::RightToLeft;
  }
}

int TPrintDocument::BodyWidth(bool withLineNumbers) const {
  return FGeometry.BodyWidth(withLineNumbers);
}

namespace {

// Enough for the first pages of a large job; a line longer than a row of many
// pages is left to the line walked between pages.
constexpr std::size_t ReadLinesBudget = 8u << 20;
constexpr std::int64_t LongestKeptLine = 1 << 16;

} // namespace

void TPrintDocument::TReadLines::Clear() {
  FLines.clear();
  FLines.shrink_to_fit();
  FFileStarts.clear();
  FFirstLines.clear();
  FBytes = 0;
  FFull = false;
}

void TPrintDocument::TReadLines::Keep(int file, int line, int inputCode, const TLineText& text) {
  if (FFull) return;
  // The text is shared with the layout's copy, not copied.
  const std::size_t bytes = sizeof(TEntry) + static_cast<std::size_t>(text.Length()) * 2;
  // A file's run begins at the first line it prints, line 1 unless a range of lines
  // begins later.
  const bool newFile = static_cast<std::size_t>(file) >= FFileStarts.size();
  const bool next =
      newFile || (!FLines.empty() && FLines.back().File == file && FLines.back().Line == line - 1);
  // A line out of order, or one too long to keep, ends the run kept.
  if (!next || text.Length() > LongestKeptLine || FBytes + bytes > ReadLinesBudget) {
    FFull = true;
    return;
  }
  if (FLines.empty()) FLines.reserve(ReadLinesBudget / (sizeof(TEntry) + 64));
  if (newFile) {
    FFileStarts.resize(static_cast<std::size_t>(file) + 1, FLines.size());
    FFirstLines.resize(static_cast<std::size_t>(file) + 1, line);
  }
  FLines.push_back(TEntry{file, line, inputCode, text});
  FBytes += bytes;
}

const TLineText* TPrintDocument::TReadLines::Find(int file, int line, int inputCode) const {
  if (file < 0 || static_cast<std::size_t>(file) >= FFileStarts.size()) return nullptr;
  const int first = FFirstLines[static_cast<std::size_t>(file)];
  if (line < first) return nullptr;
  const std::size_t i = FFileStarts[static_cast<std::size_t>(file)] + static_cast<std::size_t>(line - first);
  if (i >= FLines.size()) return nullptr;
  const TEntry& e = FLines[i];
  return e.File == file && e.Line == line && e.InputCode == inputCode ? &e.Text : nullptr;
}

TLineText TPrintDocument::LineText(int file, int line) {
  const int inputCode = FFileMan->GetInfo(file).InputCode;
  if (const TLineText* kept = FReadLines.Find(file, line, inputCode)) {
    // A file that went away since the layout still fails on its own page.
    FFileMan->Reopen(file);
    return *kept;
  }
  ++FLinesRead;
  return FFileMan->GetText(file, line, FOptions->TabWidth);
}

TBreakRules TPrintDocument::BreakRules() const {
  TBreakRules rules = FBreakRules;
  rules.Width = BodyWidth(false);
  return rules;
}

// ---- The document ----

TPrintDocument::TPrintDocument()
    : CreatedAt(QDateTime::currentDateTime()), FFileMan(std::make_unique<TFileMan>()),
      FOptions(std::make_unique<TPrintOptions>()), FWalkedLine(std::make_unique<TWalkedLine>()) {
  OptionsChanged();
}

TPrintDocument::~TPrintDocument() {
  // The rows kept for drawing this document's pages are of no use to another.
  ShapedText::ForgetLaidOutRows();
}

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
  FBreakRules = TBreakRules::FromOptions(*FOptions);
  FBreakRules.Width = BodyWidth(false);
  Invalidate();
}

namespace {

TPrinter& CurrentPrinter() {
  TPrinter* printer = Printer();
  if (!printer) throw EPrinter(Str::NoPrinter());
  return *printer;
}

} // namespace

void TPrintDocument::Layout() {
  if (!FLaidOut) Layout(CurrentPrinter());
}

int TPrintDocument::PageCount() {
  Layout();
  return FTotalPages;
}

int TPrintDocument::PageCount(TPrinter& printer) {
  Layout(printer);
  return FTotalPages;
}

void TPrintDocument::DrawPage(int page, TCanvas& canvas) {
  DrawPage(page, canvas, CurrentPrinter());
}

void TPrintDocument::DrawSheet(const std::vector<int>& pages, TCanvas& canvas, QPoint sheetOffset) {
  Layout();
  DrawSheet(pages, canvas, sheetOffset, CurrentPrinter());
}

void TPrintDocument::DrawSheetOfPage(int page, TCanvas& canvas) {
  DrawSheetOfPage(page, canvas, CurrentPrinter());
}

int TPrintDocument::PagesPerSheet() const {
  if (Booklet()) return 2;
  return ValidPagesPerSheet(FOptions->PagesPerSheet) ? FOptions->PagesPerSheet : 1;
}

namespace {

// The pages of a booklet: a multiple of four.
int BookletPages(int pages) {
  return (pages + 3) / 4 * 4;
}

} // namespace

int TPrintDocument::SheetOfPage(int page) const {
  if (!Booklet()) return (page - 1) / PagesPerSheet() + 1;
  // Side k holds pages k + 1 and M - k.
  const int m = BookletPages(FTotalPages);
  return page <= m / 2 ? page : m - page + 1;
}

int TPrintDocument::FirstPageOfSheet(int sheet) const {
  if (!Booklet()) return (sheet - 1) * PagesPerSheet() + 1;
  return sheet;
}

int TPrintDocument::SheetCount() {
  const int n = PagesPerSheet();
  if (Booklet()) return BookletPages(PageCount()) / 2;
  return (PageCount() + n - 1) / n;
}

std::vector<std::vector<int>> TPrintDocument::BookletSides(const std::vector<int>& pages) {
  const auto m = static_cast<std::size_t>(BookletPages(static_cast<int>(pages.size())));
  const auto at = [&](std::size_t i) { return i < pages.size() ? pages[i] : 0; };
  std::vector<std::vector<int>> sides;
  sides.reserve(m / 2);
  // A sheet's front has the later page on the left, its back the earlier one.
  for (std::size_t k = 0; k < m / 2; ++k)
    sides.push_back(k % 2 == 0 ? std::vector<int>{at(m - 1 - k), at(k)}
                               : std::vector<int>{at(k), at(m - 1 - k)});
  return sides;
}

std::vector<int> TPrintDocument::BookletSideOf(int page) const {
  const int m = BookletPages(FTotalPages);
  const int k = SheetOfPage(page) - 1;
  const auto real = [&](int p) { return p <= FTotalPages ? p : 0; };
  return k % 2 == 0 ? std::vector<int>{real(m - k), real(k + 1)} : std::vector<int>{real(k + 1), real(m - k)};
}

QSize TPrintDocument::SheetSize() {
  // A layout under way knows its geometry.
  if (!FRun) Layout();
  return SheetTurned() ? FGeometry.Paper.transposed() : FGeometry.Paper;
}

QPoint TPrintDocument::SheetOffset() {
  if (!FRun) Layout();
  return SheetTurned() ? QPoint(FGeometry.PaperOffset.y(), FGeometry.PaperOffset.x()) : FGeometry.PaperOffset;
}

QTransform TPrintDocument::PagePlacement(int cell, QPoint sheetOffset) {
  const int n = PagesPerSheet();
  if (n == 1)
    return QTransform::fromTranslate(FGeometry.PaperOffset.x() - sheetOffset.x(),
                                     FGeometry.PaperOffset.y() - sheetOffset.y());
  const QSize sheet = SheetSize();
  // Two pages side by side, or two rows of two; every page reduced by the one factor
  // that lets the paper fit its cell, and centred in it.
  const int across = 2;
  const int down = n / 2;
  const double cellWidth = static_cast<double>(sheet.width()) / across;
  const double cellHeight = static_cast<double>(sheet.height()) / down;
  const double scale = std::min(cellWidth / FGeometry.Paper.width(), cellHeight / FGeometry.Paper.height());
  const double left = (cell % across) * cellWidth + (cellWidth - scale * FGeometry.Paper.width()) / 2;
  const double top =
      (cell / across % down) * cellHeight + (cellHeight - scale * FGeometry.Paper.height()) / 2;
  // The page's own coordinates begin at its printable area; the sheet's at its own.
  return QTransform(scale, 0, 0, scale, left + scale * FGeometry.PaperOffset.x() - sheetOffset.x(),
                    top + scale * FGeometry.PaperOffset.y() - sheetOffset.y());
}

void TPrintDocument::LayoutSheetOf(TPrinter& printer, int page) {
  // Every page of the sheet must be laid out, or it would be left blank; a booklet's
  // side pairs a page with one from the other end.
  LayoutThrough(printer, Booklet() ? INT_MAX : FirstPageOfSheet(SheetOfPage(page)) + PagesPerSheet() - 1);
}

void TPrintDocument::DrawSheetOfPage(int page, TCanvas& canvas, TPrinter& printer) {
  const int n = PagesPerSheet();
  LayoutSheetOf(printer, page);
  if (page < 1 || page > FTotalPages) return;
  if (n == 1) {
    DrawPage(page, canvas, printer);
    return;
  }
  DrawSheet(PagesOnSheetOf(page), canvas, SheetOffset(), printer);
}

std::vector<int> TPrintDocument::PagesOnSheetOf(int page) const {
  if (Booklet()) return BookletSideOf(page);
  const int n = PagesPerSheet();
  const int first = FirstPageOfSheet(SheetOfPage(page));
  std::vector<int> pages;
  for (int p = first; p < first + n && p <= FTotalPages; ++p)
    pages.push_back(p);
  return pages;
}

QRect TPrintDocument::PageRectOnSheet(int page) {
  // As far as the drawing of the page's sheet lays out, and no further.
  LayoutSheetOf(CurrentPrinter(), page);
  if (page < 1 || page > FTotalPages) return {};
  if (PagesPerSheet() == 1) return QRect(QPoint(0, 0), SheetSize());
  const std::vector<int> pages = PagesOnSheetOf(page);
  const auto cell = static_cast<int>(std::find(pages.begin(), pages.end(), page) - pages.begin());
  const QPoint offset = SheetOffset();
  const QRectF paper(-QPointF(FGeometry.PaperOffset), QSizeF(FGeometry.Paper));
  return PagePlacement(cell, offset).mapRect(paper).translated(offset).toAlignedRect();
}

const TFont& TPrintDocument::RoleFont(TFontIndex role) const {
  if (const TFont* font = FOptions->GetFont(role)) return *font;
  if (const TFont* body = FOptions->GetFont(BodyFont)) return *body;
  static const TFont fallback = DefaultPrintFont();
  return fallback;
}

void TPrintDocument::BeginLayout(TPrinterSurface& surface, std::optional<TStyleFaces>& faces) {
  FWalkedLine->Clear(); // its rows belong to the layout before
  // The rows shaped for the layout before are no longer drawn; those of this one are
  // kept for the drawing of its pages.
  ShapedText::ForgetLaidOutRows();
  FReadLines.Clear();
  FInk = {};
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
  // The binding margin widens the bound side, the left of an odd page.
  const int binding = std::max(0, LengthToDevice(o.BindingMargin, axHorizontal, &dc));
  const int leftMargin = LengthToDevice(o.GetMargin(MarginLeft), axHorizontal, &dc);
  FGeometry.BodyLeft = std::max(0, (binding > 0 ? leftMargin + binding : leftMargin) - offsetX);
  FGeometry.BodyTop = std::max(0, LengthToDevice(o.GetMargin(MarginTop), axVertical, &dc) - offsetY);
  FGeometry.BodyRight = std::min(pageWidth, pageWidth + rightBand -
                                                LengthToDevice(o.GetMargin(MarginRight), axHorizontal, &dc));
  FGeometry.BodyBottom = std::min(pageHeight, pageHeight + bottomBand -
                                                  LengthToDevice(o.GetMargin(MarginBottom), axVertical, &dc));

  if (o.PrintFlags.Contains(PrintDate) || o.PrintFlags.Contains(PrintFileName)) {
    selectRole(HeaderFont);
    const int band = LengthToDevice(o.SepHeader, axVertical, &dc) + surface.LineHeight();
    if (FGeometry.BodyTop < band) FGeometry.BodyTop = band;
  }
  if (o.PrintFlags.Contains(PrintPageNumber)) {
    selectRole(FooterFont);
    const int band = LengthToDevice(o.SepFooter, axVertical, &dc) + surface.LineHeight();
    if (FGeometry.BodyBottom + band > pageHeight) FGeometry.BodyBottom = pageHeight - band;
  }
  FGeometry.LineNumberWidth = 0;
  if (o.PrintFlags.Contains(PrintLineNumber)) {
    int most = 0;
    for (int i = 0; i < FFileMan->Count(); ++i)
      most = std::max(most, FFileMan->GetLineCount(i));
    selectRole(LineNumberFont);
    FGeometry.LineNumberWidth = surface.TextWidth(LineNumberText(most));
  }
  selectRole(BodyFont);
  FGeometry.LineHeight = surface.LineHeight();
  // Within a range that makes sense on paper, so that the pitch cannot overflow.
  const int spacing = MulDiv(FGeometry.LineHeight, std::clamp(o.LineSpace, -100, MaxLineSpace), 100);
  FGeometry.LinePitch = FGeometry.LineHeight + spacing;
  FGeometry.RowsPerColumn = FGeometry.LinePitch > 0
                                ? (FGeometry.BodyBottom - FGeometry.BodyTop + spacing) / FGeometry.LinePitch
                                : 0;
  // Columns of equal width share the body; each has its own line-number column.
  FGeometry.Columns = std::clamp(o.Columns, 1, MaxColumns);
  FGeometry.ColumnGap =
      FGeometry.Columns > 1 ? std::max(0, LengthToDevice(o.ColumnGap, axHorizontal, &dc)) : 0;
  FGeometry.ColumnWidth =
      (FGeometry.BodyRight - FGeometry.BodyLeft - (FGeometry.Columns - 1) * FGeometry.ColumnGap) /
      FGeometry.Columns;
  FGeometry.RowsPerPage = FGeometry.RowsPerColumn * FGeometry.Columns;
  FGeometry.Paper = QSize(physicalWidth, physicalHeight);
  FGeometry.PaperOffset = QPoint(offsetX, offsetY);
  // An even page of a leaf is the odd page's mirror image: its body as wide, at the
  // same distances from the other edges of the paper, and kept within the printable
  // area. Rows break alike on both. A booklet's pages always are: the fold is the
  // inner side of each, on the left of a right-hand page and the right of a left-hand
  // one.
  FGeometry.EvenPageShift = 0;
  if (o.MirrorMargins || o.Booklet) {
    const int mirroredLeft = physicalWidth - 2 * offsetX - FGeometry.BodyRight;
    int shift = mirroredLeft - FGeometry.BodyLeft;
    shift = std::min(shift, pageWidth - FGeometry.BodyRight);
    shift = std::max(shift, -FGeometry.BodyLeft);
    FGeometry.EvenPageShift = shift;
  }
  FGeometry.HeaderSep = LengthToDevice(o.SepHeader, axVertical, &dc);
  FGeometry.FooterSep = LengthToDevice(o.SepFooter, axVertical, &dc);
  // A rule is drawn within a row: one thicker than a row of text (from a settings
  // file written by hand) would blacken the rows around it, or the whole page.
  FGeometry.RuleWidth = std::clamp(LengthToDevice(o.RuleWidth, axVertical, &dc), 0, FGeometry.LineHeight);
  FBreakRules.Width = BodyWidth(false);
  if (FGeometry.RowsPerColumn < 1 || FGeometry.ColumnWidth - FGeometry.LineNumberWidth <= 0) {
    FGeometry.RowsPerPage = FGeometry.RowsPerColumn = 1; // keeps the lookups harmless until a layout succeeds
    // A font taller than the printable page is to blame: no margins could help it.
    CheckFontSizes(dc.GetDeviceCaps(LOGPIXELSY), pageHeight);
    // The message names what took the room: the binding margin, the gaps between the
    // columns, the line numbers, or else the margins.
    const int bodyWidth = FGeometry.BodyRight - FGeometry.BodyLeft;
    if (FGeometry.RowsPerColumn >= 1 && binding > 0 && bodyWidth <= 0 &&
        FGeometry.BodyRight > std::max(0, leftMargin - offsetX))
      throw Exception(Str::BodyTooSmallForBinding());
    if (FGeometry.RowsPerColumn >= 1 && FGeometry.Columns > 1 && bodyWidth > 0 && FGeometry.ColumnWidth <= 0)
      throw Exception(Str::BodyTooSmallForColumnGap());
    if (FGeometry.RowsPerColumn >= 1 && FGeometry.ColumnWidth > 0 && FGeometry.LineNumberWidth > 0)
      throw Exception(Str::BodyTooSmallForLineNumbers());
    throw Exception(Str::BodyTooSmall());
  }
  CheckFontSizes(dc.GetDeviceCaps(LOGPIXELSY), FGeometry.BodyBottom - FGeometry.BodyTop);

  // Highlighting: the faces of its styles are measured only when one of them
  // changes an advance of the body font (a proportional family with a bold face of
  // its own); otherwise rows break as they do without it.
  FHighlight.reset();
  FStyledMeasure = false;
  FStyledMeasureForms = false;
  if (o.Highlight != hmOff) {
    // A print job draws every page in order: the next file is highlighted ahead.
    FHighlight = std::make_unique<TDocumentHighlight>(
        *FFileMan, o, [this](int i) { return GetFileName(i); }, !Previewing);
    faces.emplace(surface.Handle(), RoleFont(BodyFont), o.Highlight);
    FStyledMeasure = !faces->SameAdvances();
    FStyledMeasureForms = !o.AmbiguousWide && !faces->SameAdvances(true);
    FHighlight->SetMeasured((FStyledMeasure || FStyledMeasureForms) && WrapsLines(o));
  }
  FSkippedFiles.clear();
  // One row a file that prints: the contents take their pages before the files are
  // laid out, and the files' rows begin after them.
  FContentsFiles.clear();
  if (o.PrintContents)
    for (int i = 0; i < FFileMan->Count(); ++i)
      if (!(o.LineFrom > 1 && !AnyLineInRange(i))) FContentsFiles.push_back(i);
  const int contentsRows = static_cast<int>(FContentsFiles.size());
  FContentsPages = (contentsRows + FGeometry.RowsPerPage - 1) / FGeometry.RowsPerPage;
  if (FContentsPages > 0) {
    const int period = FileAlignPeriod();
    FContentsPages = (FContentsPages + period - 1) / period * period;
  }
  selectRole(BodyFont);
}

void TPrintDocument::Invalidate() {
  FLaidOut = false;
  FRun.reset();
}

void TPrintDocument::Layout(TPrinter& printer) {
  if (!FLaidOut) RunLayout(printer, nullptr);
}

bool TPrintDocument::LaysOutInParts() const {
  const TPrintFlags flags = FOptions->PrintFlags;
  return !flags.Contains(PrintTotalPages) && !flags.Contains(PrintLineNumber) && FContentsPages == 0 &&
         !Booklet() && !FStyledMeasure && !FStyledMeasureForms;
}

void TPrintDocument::RunLayout(TPrinter& printer, const TLayoutStop* stop, bool quiet) {
  // Laid out in part on another printer, the rows are that printer's.
  if (FRun && FRun->Printer != &printer) FRun.reset();
  std::optional<TWaitCursor> wait;
  if (!quiet) wait.emplace();
  TPrinterSurface surface(printer);
  const TDeviceContext& dc = surface.Handle();
  std::optional<TStyleFaces> faces;
  try {
    bool parts = true;
    if (!FRun) {
      BeginLayout(surface, faces);
      parts = LaysOutInParts();
      FRun = std::make_unique<TLayoutRun>();
      FRun->Printer = &printer;
      FRun->Cursor.Row = static_cast<std::int64_t>(FContentsPages) * FGeometry.RowsPerPage;
    } else {
      // A layout is resumed only where it could pause, without the styles' faces.
      surface.SelectFont(RoleFont(BodyFont));
    }
    if (!AssignRows(FRun->Cursor, dc, FStyledMeasure || FStyledMeasureForms ? &*faces : nullptr, true,
                    parts ? stop : nullptr)) {
      // The pages before the last file laid out are complete.
      const std::int64_t lined = std::max<std::int64_t>(0, FRun->Cursor.LinedStart);
      FTotalPages = static_cast<int>(lined / FGeometry.RowsPerPage);
      if (PageLimit > 0 && PageLimit < FTotalPages) FTotalPages = PageLimit;
      AssignPageHeads(FRun->Cursor.File);
      return;
    }
    EndLayout(dc);
  } catch (...) {
    // Tried again, the layout starts afresh, as one that failed in one go would.
    FRun.reset();
    throw;
  }
}

void TPrintDocument::EndLayout(const TDeviceContext& dc) {
  std::int64_t rows = FRun->Cursor.Row;
  FRun.reset();
  if (GrowPitchForInk(dc)) {
    TLayoutCursor again;
    again.Row = static_cast<std::int64_t>(FContentsPages) * FGeometry.RowsPerPage;
    AssignRows(again, dc, nullptr, false);
    rows = again.Row;
    // A page drawn while the layout went on holds rows of the pitch before.
    FWalkedLine->Clear();
  }
  FTotalPages = static_cast<int>((rows + FGeometry.RowsPerPage - 1) / FGeometry.RowsPerPage);
  if (PageLimit > 0 && PageLimit < FTotalPages) FTotalPages = PageLimit;
  AssignPageHeads(FFileMan->Count());
  FLaidOut = true;
}

bool TPrintDocument::LayoutFirstPages(TPrinter& printer, int pages) {
  if (FLaidOut) return true;
  if (FRun && FRun->Printer == &printer && pages <= FTotalPages) return false;
  TLayoutStop stop;
  stop.Pages = std::max(1, pages);
  stop.Files = 1;
  RunLayout(printer, &stop);
  return FLaidOut;
}

bool TPrintDocument::ContinueLayout(TPrinter& printer, int files, TMoment until) {
  if (FLaidOut) return true;
  TLayoutStop stop;
  stop.Files = std::max(1, files);
  stop.Until = until;
  RunLayout(printer, &stop, true);
  return FLaidOut;
}

bool TPrintDocument::LayoutFirstPages(int pages) {
  return LayoutFirstPages(CurrentPrinter(), pages);
}

bool TPrintDocument::ContinueLayout(int files, TMoment until) {
  return ContinueLayout(CurrentPrinter(), files, until);
}

int TPrintDocument::FilesLaidOut() const {
  return FRun && !FLaidOut ? FRun->Cursor.File : FFileMan->Count();
}

void TPrintDocument::LayoutThrough(TPrinter& printer, int page) {
  if (FLaidOut) return;
  if (FRun && FRun->Printer == &printer && page >= 1 && page <= FTotalPages) return;
  Layout(printer);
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
      FGeometry.RowsPerPage = FGeometry.RowsPerColumn =
          1; // keeps the lookups harmless until a layout succeeds
      throw Exception(Str::FontTooLarge());
    }
  }
}

// Rows are as tall as the body font makes them, unless the ink of shaped glyphs
// (Tibetan stacks, Myanmar and Khmer vowels, marks on marks) would run into the
// next row's: then every row of the document grows, so that the tallest ink above
// the baseline and the deepest below it keep apart by an eighth of a row, and the
// text stands lower in its row by what reaches above the font's ascent. Ink that
// could meet by less than a quarter of a row (Thai and Arabic marks, Devanagari
// vowel signs, a Greek descender from a fallback face) leaves the rows as they
// are: the tallest and the deepest glyph so rarely stand one above the other. One
// pitch for the whole document keeps its rows of equal height, so a page still
// holds a fixed number of them; Japanese and Latin text never grows, as its glyphs
// are the font's own.
bool TPrintDocument::GrowPitchForInk(const TDeviceContext& dc) {
  TPageGeometry& g = FGeometry;
  g.TextOffset = 0;
  if (FInk == TRowInk{}) return false;
  dc.SetUnicodeForms(false);
  const int ascent = dc.GetTextMetrics().tmAscent;
  const int needed = FInk.Above + FInk.Below;
  if (needed <= g.LinePitch + g.LineHeight / 4) return false;
  // A row grows by at most one more row's height: a pile of dozens of marks on one
  // letter overlaps its neighbours rather than spreading every row of the document.
  const int pitch = std::min(needed + g.LineHeight / 8, g.LinePitch + g.LineHeight);
  const int extra = pitch - g.LinePitch;
  // A pitch beyond the body's height helps nobody: the rows keep what they had.
  const int bodyHeight = g.BodyBottom - g.BodyTop;
  const int tallest = g.LineHeight + extra;
  if (tallest > bodyHeight) return false;
  g.TextOffset = std::clamp(FInk.Above - ascent, 0, extra);
  g.LinePitch = pitch;
  // The last row needs no room beyond its own.
  g.RowsPerColumn = (bodyHeight - tallest) / g.LinePitch + 1;
  g.RowsPerPage = g.RowsPerColumn * g.Columns;
  return true;
}

bool TPrintDocument::AssignRows(TLayoutCursor& c, const TDeviceContext& dc, const TStyleFaces* faces,
                                bool measure, const TLayoutStop* stop) {
  const TPrintOptions& o = *FOptions;
  // Each line is measured in the forms it prints in; whatever measures after the
  // layout, in the fonts' own.
  struct TOwnForms {
    const TDeviceContext& Dc;
    ~TOwnForms() { Dc.SetUnicodeForms(false); }
  } ownForms{dc};
  const bool headers = o.PrintFlags.Contains(PrintFileHeader);
  // Counted in 64 bits: rows are numbered in 32, and a document that needs more rows
  // than that is refused rather than wrapped around.
  std::int64_t& r = c.Row;
  const std::int64_t limitRows = static_cast<std::int64_t>(PageLimit) * FGeometry.RowsPerPage;
  const std::int64_t mostRows =
      std::numeric_limits<int>::max() - 2 * static_cast<std::int64_t>(FGeometry.RowsPerPage);
  auto pageAlign = [&] {
    r = (r + FGeometry.RowsPerPage - 1) / FGeometry.RowsPerPage * FGeometry.RowsPerPage;
  };
  auto columnAlign = [&] {
    r = (r + FGeometry.RowsPerColumn - 1) / FGeometry.RowsPerColumn * FGeometry.RowsPerColumn;
  };
  auto checkRows = [&] {
    if (r > mostRows) throw Exception(Str::DocumentTooLong());
  };
  const std::int64_t stopRow = stop ? static_cast<std::int64_t>(stop->Pages) * FGeometry.RowsPerPage : 0;
  int done = 0; // files laid out by this call
  for (; c.File < FFileMan->Count(); ++c.File, ++done) {
    const int i = c.File;
    if (stop && done > 0 && c.LinedStart >= stopRow &&
        (done >= stop->Files || std::chrono::steady_clock::now() >= stop->Until))
      return false;
    // A file none of whose lines print takes no rows at all: no separation, no box.
    if (o.LineFrom > 1 && !AnyLineInRange(i)) {
      SkipFile(i, r);
      if (FFileMan->GetLineCount(i) > 0) c.LinedStart = r;
      continue;
    }
    const bool after = c.Placed++ > 0; // a file is printed before this one
    if (after && o.FileAlign != faNone) {
      // Each file begins on a page of its own, on the side of the paper the options
      // ask for; the blank pages before it are pages like any other.
      pageAlign();
      const std::int64_t period = FileAlignPeriod();
      while (r / FGeometry.RowsPerPage % period != 0)
        r += FGeometry.RowsPerPage;
      if (PageLimit > 0 && r >= limitRows) {
        FFileMan->DeleteFrom(i);
        break;
      }
    } else if (after) {
      const bool newPage = o.Distribution == dsPage;
      r += SeparatorRows(o.Distribution);
      // The two header rows and at least one row of text must fit in the column
      // (which, with one column, is the page).
      const bool newColumn = headers && r % FGeometry.RowsPerColumn + 2 >= FGeometry.RowsPerColumn;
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
    if (FFileMan->GetLineCount(i) > 0) c.LinedStart = r;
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
        // A line outside the lines that print takes no row and is never read.
        if (!o.LineInRange(n)) {
          FFileMan->SetLayout(i, n, static_cast<int>(r), 0, false);
          continue;
        }
        // A line that is one row drawn whole is marked so, and drawing it measures
        // nothing again.
        bool whole = false;
        int count = 1;
        if (!measure) {
          // The rows of each line are known: only where they start changes.
          int start = 0;
          FFileMan->GetLayout(i, n, start, count, whole);
        } else if (WrapsLines(o)) {
          const int inputCode = FFileMan->GetInfo(i).InputCode;
          ++FLinesRead;
          const TLineText text = FFileMan->GetText(i, n, o.TabWidth);
          FReadLines.Keep(i, n, inputCode, text);
          const bool forms = UnicodeForms(text);
          dc.SetUnicodeForms(forms);
          if (faces && StyledMeasure(forms) && FHighlight->Highlights(i)) {
            TRowBreaker breaker(*this, dc, text);
            breaker.SetStyles(*faces, FHighlight->Ranges(i, n, text));
            count = breaker.CountAll(whole);
          } else if (text.Origin() == TLineText::toUnicode) {
            TRowBreaker breaker(*this, dc, text);
            count = CountRowsNotingInk(breaker, dc, text, whole);
          } else {
            count = CountRows(dc, text, whole);
          }
        } else if (FFileMan->GetInfo(i).Encoding != teLegacy) {
          // Without wrapping a line is one row and need not be read, but for the ink
          // of what a Unicode file's row draws; a Japanese file's glyphs are the
          // font's own.
          const int inputCode = FFileMan->GetInfo(i).InputCode;
          ++FLinesRead;
          const TLineText text = FFileMan->GetText(i, n, o.TabWidth);
          FReadLines.Keep(i, n, inputCode, text);
          dc.SetUnicodeForms(UnicodeForms(text));
          TRowBreaker breaker(*this, dc, text);
          count = CountRowsNotingInk(breaker, dc, text, whole);
        }
        if (count >= MaxLineRows) throw Exception(Str::DocumentTooLong());
        FFileMan->SetLayout(i, n, static_cast<int>(r), count, whole);
        if (measure && FFileMan->GetInfo(i).InputCode == 0) unsettled = n;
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
  return true;
}

// A page is headed by the last file with lines that starts at or before its first
// row, so that a page that begins with the separating or blank rows after a file is
// headed by that file (and, when no such file comes before, by the first file with
// lines, which then starts on the page). A page that holds no row of any line is
// headed by the first file that starts on it (the box rows of empty files), or else
// by the file whose rows it continues. Every page headed by a file counts into that
// file's pages, so a per-file page number stays within 1 and the file's total.
void TPrintDocument::AssignPageHeads(int laidOut) {
  TFileMan& files = *FFileMan;
  const int n = std::min(laidOut, files.Count());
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
    f.Lines = files.GetLineCount(i) > 0 && !FileWithoutRows(i);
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
    const int firstRow = (page - 1) * FGeometry.RowsPerPage;
    const int endRow = firstRow + FGeometry.RowsPerPage;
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
  return ShownName(FFileMan->GetName(index));
}

QString TPrintDocument::ShownName(const QString& path) const {
  if (const auto shown = FShownNames.constFind(path); shown != FShownNames.constEnd()) return *shown;
  return ShownFileName(path, BaseDir, FOptions->PrintFlags.Contains(PrintFullPath));
}

void TPrintDocument::GetFileInfo(int index, TPrintFileInfo& info) {
  info = TPrintFileInfo();
  if (index < 0 || index >= FFileMan->Count()) return;
  info.FileName = FFileMan->GetName(index);
  // A file left out by the range of lines has no page: no bookmark, none to list.
  if (!FileWithoutRows(index)) FilePages(index, info.FirstPage, info.LastPage);
  info.LineCount = FFileMan->GetLineCount(index);
}

int TPrintDocument::FileOfPage(int page) {
  if ((FLaidOut || FRun) && page >= 1 && page <= static_cast<int>(FPageHeads.size()))
    return FPageHeads[static_cast<std::size_t>(page - 1)];
  int file = 0;
  int line = 0;
  FFileMan->FindRow((page - 1) * FGeometry.RowsPerPage, file, line);
  return file;
}

int TPrintDocument::FirstPageOfFile(int index) {
  int first = 0;
  int last = 0;
  FFileMan->GetFileRows(index, first, last);
  return PageOfRow(first);
}

int TPrintDocument::FirstRowOfFile(int index) {
  int first = 0;
  int last = 0;
  FFileMan->GetFileRows(index, first, last);
  return first;
}

QString TPrintDocument::PageNumberText(int page, int file) {
  const TPrintOptions& o = *FOptions;
  int number = page;
  int total = FTotalPages;
  if (IsContentsPage(page) && o.PrintFlags.Contains(FileLocalPageNumber)) {
    // The contents count as a file of their own.
    total = FContentsPages;
  } else if (o.PrintFlags.Contains(FileLocalPageNumber)) {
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
  const QString name = ShownName(path);
  // A name whose bytes are not UTF-8 prints its odd bytes as \xNN, so that two such
  // names stay apart on paper.
  return Format(FOptions->GetFormat(FormatFileName), {DisplayFileName(name)});
}

QDateTime TPrintDocument::FileDate(int file) {
  if (FOptions->DateSource != dtFileTime || file < 0 || file >= FFileMan->Count()) return CreatedAt;
  const QString path = FFileMan->GetName(file);
  if (FShownNames.contains(path)) return CreatedAt;
  // The time the file's scan found, not a second look at the file.
  const TFileStamp& stamp = FFileMan->GetInfo(file).Stamp;
  if (!stamp.Known) return CreatedAt;
  return QDateTime::fromMSecsSinceEpoch(stamp.ModifiedNs / 1000000);
}

int TPrintDocument::FileAlignPeriod() const {
  switch (FOptions->FileAlign) {
  case faOdd:
    return 2;
  case faSheet:
    return Booklet() ? 2 : 2 * PagesPerSheet();
  default:
    return 1;
  }
}

TPageGeometry TPrintDocument::PageGeometry(int page) const {
  TPageGeometry g = FGeometry;
  if (page % 2 == 0 && g.EvenPageShift != 0) {
    g.BodyLeft += g.EvenPageShift;
    g.BodyRight += g.EvenPageShift;
  }
  return g;
}

bool TPrintDocument::AnyLineInRange(int file) {
  const int from = FOptions->LineFrom;
  return FFileMan->GetLineCount(file) >= std::max(1, from);
}

void TPrintDocument::SkipFile(int file, std::int64_t r) {
  FFileMan->SetStartRow(file, static_cast<int>(r));
  const int lines = FFileMan->GetLineCount(file);
  for (int n = 1; n <= lines; ++n)
    FFileMan->SetLayout(file, n, static_cast<int>(r), 0, false);
  if (static_cast<std::size_t>(file) >= FSkippedFiles.size())
    FSkippedFiles.resize(static_cast<std::size_t>(file) + 1);
  FSkippedFiles[static_cast<std::size_t>(file)] = true;
}

bool TPrintDocument::FileWithoutRows(int file) const {
  return static_cast<std::size_t>(file) < FSkippedFiles.size() &&
         FSkippedFiles[static_cast<std::size_t>(file)];
}

QString TPrintDocument::DateText(const QDateTime& t) const {
  return FormatDateTime(FOptions->GetFormat(FormatDate), t);
}

QString TPrintDocument::LineNumberText(int n) const {
  return Format(FOptions->GetFormat(FormatLineNumber), {n});
}

// ---- Contents ----

int TPrintDocument::ContentsFile(int page, int i) const {
  if (!IsContentsPage(page) || i < 0 || i >= FGeometry.RowsPerPage) return -1;
  const std::int64_t k = static_cast<std::int64_t>(page - 1) * FGeometry.RowsPerPage + i;
  if (k >= static_cast<std::int64_t>(FContentsFiles.size())) return -1;
  const int file = FContentsFiles[static_cast<std::size_t>(k)];
  // Files past a page limit were dropped from the layout: their rows stay empty.
  return file < FFileMan->Count() ? file : -1;
}

std::vector<TPrintDocument::TContentsLink> TPrintDocument::ContentsLinks(int page, int sidePage) {
  std::vector<TContentsLink> links;
  if (!FLaidOut || !IsContentsPage(page)) return links;
  // The rows stand where the page draws them: an even page's move with its body.
  const TPageGeometry g = PageGeometry(sidePage > 0 ? sidePage : page);
  for (int i = 0; i < g.RowsPerPage; ++i) {
    const int file = ContentsFile(page, i);
    if (file < 0) break;
    if (FileWithoutRows(file) || FFileMan->GetLineCount(file) == 0) continue;
    const int target = FirstPageOfFile(file);
    if (target > FTotalPages) continue;
    links.push_back({QRect(g.ColumnLeft(i), g.RowTop(i), g.ColumnWidth, g.LineHeight), target});
  }
  return links;
}

QString TPrintDocument::ContentsNumberText(int file) {
  const int first = FirstPageOfFile(file);
  int number = first;
  if (FOptions->PrintFlags.Contains(FileLocalPageNumber)) number = 1;
  return Format(FOptions->GetFormat(FormatPageNumber), {number});
}
