#pragma once
// The print document: an ordered list of text files and a private copy of the
// print options, laid out as one sequence of rows cut into pages of equal height.

#include "engine/RowBreaker.h"
#include "highlight/Highlighter.h"
#include "options/PrintOptions.h"

#include <QDateTime>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>

#include <QStringView>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCanvas;
class TDocumentHighlight;
class TFileMan;
class TLineText;
class TPageRenderer;
class TPrinter;
class TStyleFaces;
class TWalkedLine;

// A small wrapper of the printer's device context that selects fonts and measures.
// It puts back the font the context held before it, when it goes.
class TPrinterSurface {
public:
  explicit TPrinterSurface(TPrinter& printer);
  ~TPrinterSurface();
  TPrinterSurface(const TPrinterSurface&) = delete;
  TPrinterSurface& operator=(const TPrinterSurface&) = delete;

  void SelectFont(const TFont& font);
  TDeviceContext& Handle() const;
  int LineHeight() const;
  QSize TextExtent(QStringView text) const;
  int TextWidth(QStringView text) const { return TextExtent(text).width(); }
  int TextHeight(QStringView text) const { return TextExtent(text).height(); }

private:
  TPrinter& FPrinter;
  bool FOwnFont = false;         // false while printing: the canvas carries the font
  std::optional<TFont> FOldFont; // the context's font from before the surface
  bool FOldFontSaved = false;
};

// Where a laid-out page puts things, in printer pixels from the printable area's
// top-left: what the layout measured, and all that drawing needs to know of it.
struct TPageGeometry {
  int BodyLeft = 0;
  int BodyTop = 0;
  int BodyRight = 0;
  int BodyBottom = 0;
  int HeaderSep = 0; // between the header's text and the body's top
  int FooterSep = 0; // between the body's bottom and the footer's text
  int RuleWidth = 0;
  int LineNumberWidth = 0;
  int LineHeight = 0;
  int LinePitch = 0;
  // How far a row's text stands below the row's top: room for ink that reaches
  // above the body font's ascent.
  int TextOffset = 0;
  int RowsPerPage = 1; // the rows of all columns of a page
  int Columns = 1;
  int ColumnWidth = 0;
  int ColumnGap = 0;
  int RowsPerColumn = 1;
  // The paper: its size and where its printable area begins.
  QSize Paper;
  QPoint PaperOffset;
  // How far right an even page's body lies of an odd page's: with mirrored margins
  // (the bound side then on the right), 0 otherwise.
  int EvenPageShift = 0;

  // The left edge of the column that holds page row i.
  int ColumnLeft(int i) const { return BodyLeft + i / RowsPerColumn * (ColumnWidth + ColumnGap); }
  int ColumnRight(int i) const { return ColumnLeft(i) + ColumnWidth; }
  // A page's rows run down its first column, then down the next.
  int RowTop(int i) const { return BodyTop + i % RowsPerColumn * LinePitch; }
  // The width of one column: with or without its line-number column.
  int BodyWidth(bool withLineNumbers) const {
    return withLineNumbers ? ColumnWidth : ColumnWidth - LineNumberWidth;
  }
};

struct TPrintFileInfo {
  QString FileName;
  int FirstPage = 0;
  int LastPage = 0;
  int LineCount = 0;
};

class TPrintDocument {
public:
  TPrintDocument();
  ~TPrintDocument();
  TPrintDocument(const TPrintDocument&) = delete;
  TPrintDocument& operator=(const TPrintDocument&) = delete;

  QString BaseDir;     // the listed directory, with a trailing separator
  QDateTime CreatedAt; // the moment every page shows
  bool Previewing = false;
  int PageLimit = 0; // 0: no limit

  // encoding names the file's encoding; empty detects it (TFileMan::AddFile).
  void AddFile(const QString& path, const QString& encoding = {});
  int FileCount() const;
  void SetOptions(const TPrintOptions& options);
  const TPrintOptions& Options() const { return *FOptions; }
  void Invalidate();
  // Lays the document out on the printer it will be drawn on, unless it is already.
  void Layout(TPrinter& printer);
  int PageCount(TPrinter& printer);
  // Draws one page of the document laid out on the printer; a page outside it draws
  // nothing. sidePage, when given, is the page whose number says which side of a
  // leaf the page is drawn on (odd: right-hand), for a booklet of a range of pages.
  void DrawPage(int page, TCanvas& canvas, TPrinter& printer, int sidePage = 0);
  // The same on the current printer.
  void Layout();
  int PageCount();
  void DrawPage(int page, TCanvas& canvas);

  // Layout in parts, for a window that shows the first pages while the rest is
  // counted: files are laid out in order, and a page can be drawn as soon as the
  // file after its last row is laid out. Where a page shows what only the whole
  // layout knows (the total of pages, the width of the largest line number, the
  // contents, a booklet's last page beside its first, rows measured in the
  // highlighting's faces), the first call lays out everything. Every other call
  // (Layout, PageCount, a page not laid out yet) finishes what is left.
  // Lays out what pages 1..pages need; true when the whole document is laid out.
  bool LayoutFirstPages(TPrinter& printer, int pages);
  // Lays out at least one more file, then more up to files or until the moment;
  // true when the whole document is laid out.
  using TMoment = std::chrono::steady_clock::time_point;
  bool ContinueLayout(TPrinter& printer, int files = INT_MAX, TMoment until = TMoment::max());
  bool LayoutFirstPages(int pages);
  bool ContinueLayout(int files = INT_MAX, TMoment until = TMoment::max());
  bool LaidOut() const { return FLaidOut; }
  // The pages that can be drawn: all of them once the document is laid out.
  int PagesLaidOut() const { return FLaidOut || FRun ? FTotalPages : 0; }
  // The files whose rows are known, from the first: all of them once laid out.
  int FilesLaidOut() const;

  // Sheets: the pages reduced onto one sheet of paper, in reading order. Two pages
  // go side by side on the paper turned to its other orientation, four in two rows
  // of two. Page numbers, ranges and lookups all count pages; only the paper
  // counts sheets.
  int PagesPerSheet() const;
  bool SheetTurned() const { return PagesPerSheet() == 2; }
  int SheetOfPage(int page) const;
  int FirstPageOfSheet(int sheet) const;
  int SheetCount();
  // A booklet: sides of two pages in the order that a stack of sheets printed on
  // both sides and folded once reads in, the last page beside the first. Blank
  // pages (0) fill the pages up to a multiple of four. It takes two pages a side
  // whatever the pages per sheet say; each page keeps its columns.
  bool Booklet() const { return FOptions->Booklet; }
  static std::vector<std::vector<int>> BookletSides(const std::vector<int>& pages);
  // The pages of the side that holds the page, 0 for a blank, in the document's
  // booklet of all its pages.
  std::vector<int> BookletSideOf(int page) const;
  // The whole sheet in printer pixels, and where its printable area begins when the
  // printer does not say (the paper's own strips, turned with the sheet).
  QSize SheetSize();
  QPoint SheetOffset();
  // The transformation from a page's coordinates to the sheet's (whose origin is
  // sheetOffset from the sheet's corner) for the page in the given cell, 0 based in
  // reading order.
  QTransform PagePlacement(int cell, QPoint sheetOffset);
  // Draws the pages on one sheet: each in its cell, framed when the options say so.
  // With one page per sheet this is DrawPage. Pages outside the document draw nothing.
  void DrawSheet(const std::vector<int>& pages, TCanvas& canvas, QPoint sheetOffset, TPrinter& printer);
  void DrawSheet(const std::vector<int>& pages, TCanvas& canvas, QPoint sheetOffset);
  // The sheet of the document that holds the page, drawn as the preview shows it.
  void DrawSheetOfPage(int page, TCanvas& canvas, TPrinter& printer);
  void DrawSheetOfPage(int page, TCanvas& canvas);
  // Where the page's paper lies on the sheet that holds it, in printer pixels from
  // the sheet's corner: its cell as DrawSheetOfPage places it, the whole sheet with
  // one page a sheet, empty for a page outside the document.
  QRect PageRectOnSheet(int page);

  // The name the file goes by in headers, file boxes, bookmarks and lists.
  QString GetFileName(int index) const;
  QString ShownName(const QString& path) const;
  // The name that headers and bookmarks give a file in place of its path (a temporary
  // file that holds what a pipe delivered).
  void SetShownName(const QString& path, const QString& name) { FShownNames.insert(path, name); }
  void GetFileInfo(int index, TPrintFileInfo& info);
  int FileOfPage(int page);
  int FirstPageOfFile(int index);
  // The document's row at which file index begins.
  int FirstRowOfFile(int index);
  int PageOfRow(int row) const { return row / FGeometry.RowsPerPage + 1; }

  // The contents: the document's first pages, one row for each file in the body's
  // rows and columns. They are pages like any other, counted and numbered from 1,
  // so that the number a reader sees, a page range and the PDF's page index agree;
  // the first file begins on the page after them.
  // With each file aligned, the contents take whole periods of the alignment: the
  // blank pages after their rows are theirs, numbered with them, and the first file
  // begins on the side of the paper every other file does.
  int ContentsPages() const { return FContentsPages; }
  bool IsContentsPage(int page) const { return page >= 1 && page <= FContentsPages; }
  // The file a contents row names, or -1: row i of the page. A file the range of
  // lines leaves out has no row.
  int ContentsFile(int page, int i) const;
  // Where the row of each file on a contents page lies, in the page's coordinates,
  // and the page its file begins on: the links of the page.
  struct TContentsLink {
    QRect Area;
    int Page = 0;
  };
  std::vector<TContentsLink> ContentsLinks(int page, int sidePage = 0);
  // Where a booklet puts the page in the cell of a side: the left cell takes a
  // left-hand (even) page, the right one a right-hand page. A page number of that
  // parity, for DrawPage and ContentsLinks.
  static int BookletSidePage(int cell) { return cell == 0 ? 2 : 1; }
  // The page number of the file's first page as the contents give it: the number
  // printed there, in the page-number format.
  QString ContentsNumberText(int file);

  QString PageNumberText(int page, int file);
  QString FileNameText(const QString& path) const;
  QString DateText(const QDateTime& t) const;
  // The moment the header of a page headed by the file shows: the document's, or
  // the file's modification time when the options say so (a file that stands for
  // what a pipe delivered has none of its own).
  QDateTime FileDate(int file);
  // Whether the layout left the file out: none of its lines is in the range of
  // lines that print.
  bool FileWithoutRows(int file) const;
  // How many pages apart each file may begin: 1, or 2 for an odd page, or the pages
  // of both sides of a sheet. A booklet's leaves are its sheets' halves, so there a
  // fresh sheet is a fresh leaf: an odd page, the right-hand one of a spread.
  int FileAlignPeriod() const;
  // The geometry of one page: an even page's body moves with mirrored margins, and
  // in a booklet, whose inner side is the fold.
  TPageGeometry PageGeometry(int page) const;
  QString LineNumberText(int n) const;
  // The width of one column: with or without its line-number column.
  int BodyWidth(bool withLineNumbers) const;

  // Whether the text of the line prints in the forms a Unicode editor shows
  // (TFont::UnicodeForms): a line of a Unicode file, or of another country's code,
  // unless the options keep the wide forms.
  bool UnicodeForms(const TLineText& text) const {
    return text.Origin() == TLineText::toUnicode && !FOptions->AmbiguousWide;
  }
  // Whether the line is a right-to-left paragraph: by the options, or by its first
  // strong character.
  bool RightToLeft(const TLineText& text) const;
  // The break rules of the options on the layout's body width.
  TBreakRules BreakRules() const;
  // FitRow on the document's break rules.
  void FitText(const TDeviceContext& dc, QStringView s, int limit, int& draw, int& advance,
               const TStyleFaces* faces = nullptr, const std::vector<THighlightRange>* ranges = nullptr,
               std::int64_t at = 0) const {
    FitRow(FBreakRules, dc, s, limit, draw, advance, faces, ranges, at);
  }
  static int FirstClusterLength(QStringView s) { return ::FirstClusterLength(s); }
  // The rows that a whole line takes, at least 1; one without wrapping.
  int CountRows(const TDeviceContext& dc, QStringView line) const;
  int CountRows(const TDeviceContext& dc, const TLineText& line) const;
  // Also tells whether the line is one row that draws all of its text.
  int CountRows(const TDeviceContext& dc, const TLineText& line, bool& whole) const;

  // Layout results, for tests and the preview.
  const TPageGeometry& Geometry() const { return FGeometry; }
  int BodyLeft() const { return FGeometry.BodyLeft; }
  int BodyTop() const { return FGeometry.BodyTop; }
  int BodyRight() const { return FGeometry.BodyRight; }
  int BodyBottom() const { return FGeometry.BodyBottom; }
  int LineNumberWidth() const { return FGeometry.LineNumberWidth; }
  int LineHeight() const { return FGeometry.LineHeight; }
  int LinePitch() const { return FGeometry.LinePitch; }
  int RowsPerPage() const { return FGeometry.RowsPerPage; }
  int Columns() const { return FGeometry.Columns; }
  int ColumnWidth() const { return FGeometry.ColumnWidth; }
  int ColumnGap() const { return FGeometry.ColumnGap; }
  int RowsPerColumn() const { return FGeometry.RowsPerColumn; }
  // The left edge of the column that holds page row i.
  int ColumnLeft(int i) const { return FGeometry.ColumnLeft(i); }
  TFileMan& FileMan() { return *FFileMan; }
  // The highlighting of the laid-out document; null when it highlights nothing.
  TDocumentHighlight* Highlight() { return FHighlight.get(); }
  // Whether rows are measured in the faces of their styled runs: only when a face
  // of the highlighting changes an advance of the body font.
  bool StyledMeasure(bool unicodeForms = false) const {
    return unicodeForms ? FStyledMeasureForms : FStyledMeasure;
  }
  // The font a role prints in: its own, else the body's.
  const TFont& RoleFont(TFontIndex role) const;
  // The pages drawn on the sheet that holds the page, in reading order of its cells.
  std::vector<int> PagesOnSheetOf(int page) const;
  // The line the last page drawn ended in, for the page after it.
  TWalkedLine& WalkedLine() { return *FWalkedLine; }
  // A line's text with the tabs of the options expanded: as the layout read it when
  // it still holds it, otherwise read from the file anew.
  TLineText LineText(int file, int line);
  // How many lines the document has had read from their files.
  std::int64_t LinesRead() const { return FLinesRead; }

private:
  // Where a layout in parts goes on: the next file, the row it would start at, the
  // files given rows so far, and where the last file with lines laid out starts
  // (-1 before there is one). The pages before that file's are complete.
  struct TLayoutCursor {
    int File = 0;
    std::int64_t Row = 0;
    int Placed = 0;
    std::int64_t LinedStart = -1;
  };
  // When a layout in parts pauses: once pages 1..Pages can be drawn, and then
  // after Files files or at the moment Until, whichever comes first.
  struct TLayoutStop {
    int Pages = 0;
    int Files = INT_MAX;
    TMoment Until = TMoment::max();
  };
  struct TLayoutRun {
    TPrinter* Printer = nullptr;
    TLayoutCursor Cursor;
  };

  // The lines the layout read, kept for the drawing of their pages: a document is
  // laid out whole before its first page is drawn, so a job would otherwise read and
  // decode every line twice. Bounded by its bytes; past them a line is read again
  // when it is drawn. A line read before its file's input code was settled is kept
  // under the code of the time, and so is read again once the code is known.
  class TReadLines {
  public:
    void Clear();
    void Keep(int file, int line, int inputCode, const TLineText& text);
    const TLineText* Find(int file, int line, int inputCode) const;

  private:
    struct TEntry {
      int File = 0;
      int Line = 0;
      int InputCode = 0;
      TLineText Text;
    };
    // The layout reads every line in order until the budget is spent: the lines
    // kept are the document's first ones, and each file's run of them begins with
    // the first line it prints.
    std::vector<TEntry> FLines;
    std::vector<std::size_t> FFileStarts; // where each file's lines begin in FLines
    std::vector<int> FFirstLines;         // the line each file's run begins with
    std::size_t FBytes = 0;
    bool FFull = false;
  };

  // Derives the break rules from the options and marks the layout out of date.
  void OptionsChanged();
  // Raises an error when a font in use is taller than the body.
  void CheckFontSizes(int pixelsPerInch, int bodyHeight);
  // Lays out from the cursor on, to the end (true) or until the stop says to pause.
  // measure false: the rows of every line are those counted before, and only
  // where they start is assigned anew.
  bool AssignRows(TLayoutCursor& c, const TDeviceContext& dc, const TStyleFaces* faces, bool measure = true,
                  const TLayoutStop* stop = nullptr);
  // Lays out on the printer, from where a layout in parts paused, or from the start.
  // A stop lets a layout that may go in parts pause; quiet shows no wait cursor.
  void RunLayout(TPrinter& printer, const TLayoutStop* stop, bool quiet = false);
  // The page geometry, the fonts' checks, the highlighting: what comes before the
  // first file's rows.
  void BeginLayout(TPrinterSurface& surface, std::optional<TStyleFaces>& faces);
  void EndLayout(const TDeviceContext& dc);
  // Whether every page laid out in part draws as it will once all is laid out.
  bool LaysOutInParts() const;
  // Lays out as far as the page needs, so that it can be drawn.
  void LayoutThrough(TPrinter& printer, int page);
  // Lays out as far as the sheet that holds the page needs.
  void LayoutSheetOf(TPrinter& printer, int page);
  // Counts the rows of a line of a Unicode file, noting how far their ink reaches.
  int CountRowsNotingInk(TRowBreaker& rows, const TDeviceContext& dc, const TLineText& text, bool& whole);
  // Grows the pitch so that no row's ink runs into its neighbours; true when it did.
  bool GrowPitchForInk(const TDeviceContext& dc);
  // Which file heads each page, and the last page of each file, over the first
  // files (those laid out).
  void AssignPageHeads(int files);
  // A file none of whose lines is in the range of lines that print takes no rows.
  bool AnyLineInRange(int file);
  void SkipFile(int file, std::int64_t r);
  // The pages that the file's page numbers count over.
  void FilePages(int index, int& first, int& last);

  std::unique_ptr<TFileMan> FFileMan;
  std::unique_ptr<TPrintOptions> FOptions;
  QHash<QString, QString> FShownNames;
  bool FLaidOut = false;
  std::unique_ptr<TLayoutRun> FRun; // a layout in parts under way
  TPageGeometry FGeometry;
  int FTotalPages = 0;
  int FContentsPages = 0;
  std::vector<int> FContentsFiles; // the files that have a contents row, in order
  std::vector<int> FPageHeads;     // the file that heads each page, from page 1
  std::vector<int> FFileLastPages; // the last page of each file: of its rows or headed by it
  std::vector<bool> FSkippedFiles; // by file: no line of it prints
  TBreakRules FBreakRules;         // of the options, on the layout's body width
  TReadLines FReadLines;
  std::int64_t FLinesRead = 0;
  std::unique_ptr<TWalkedLine> FWalkedLine;
  std::unique_ptr<TDocumentHighlight> FHighlight;
  bool FStyledMeasure = false;
  bool FStyledMeasureForms = false; // the same for lines in the forms of Unicode files
  TRowInk FInk;                     // how far the ink of the rows counted reaches
};
