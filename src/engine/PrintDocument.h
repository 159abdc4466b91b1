#pragma once
// The print document: an ordered list of text files and a private copy of the
// print options, laid out as one sequence of rows cut into pages of equal height.

#include "highlight/Highlighter.h"
#include "options/PrintOptions.h"

#include <QDateTime>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTransform>

#include <QStringView>

#include <algorithm>
#include <bitset>
#include <memory>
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
  void Invalidate() { FLaidOut = false; }
  void Layout();
  int PageCount();
  void DrawPage(int page, TCanvas& canvas);

  // Sheets: the pages reduced onto one sheet of paper, in reading order. Two pages
  // go side by side on the paper turned to its other orientation, four in two rows
  // of two. Page numbers, ranges and lookups all count pages; only the paper
  // counts sheets.
  int PagesPerSheet() const;
  bool SheetTurned() const { return PagesPerSheet() == 2; }
  int SheetOfPage(int page) const { return (page - 1) / PagesPerSheet() + 1; }
  int FirstPageOfSheet(int sheet) const { return (sheet - 1) * PagesPerSheet() + 1; }
  int SheetCount();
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
  void DrawSheet(const std::vector<int>& pages, TCanvas& canvas, QPoint sheetOffset);
  // The sheet of the document that holds the page, drawn as the preview shows it.
  void DrawSheetOfPage(int page, TCanvas& canvas);

  QString GetFileName(int index) const;
  // The name that headers and bookmarks give a file in place of its path (a temporary
  // file that holds what a pipe delivered).
  void SetShownName(const QString& path, const QString& name) { FShownNames.insert(path, name); }
  void GetFileInfo(int index, TPrintFileInfo& info);
  int FileOfPage(int page);
  int FirstPageOfFile(int index);
  int PageOfRow(int row) const { return row / FRowsPerPage + 1; }

  QString PageNumberText(int page, int file);
  QString FileNameText(const QString& path) const;
  QString DateText(const QDateTime& t) const;
  QString LineNumberText(int n) const;
  // The width of one column: with or without its line-number column.
  int BodyWidth(bool withLineNumbers) const;

  // How many UTF-16 units of s to draw on a row no wider than limit, and how many
  // the row consumes (the drawn ones plus the blanks it swallows at a break). A row
  // breaks only between grapheme clusters. With faces, s is the piece of a line from
  // its unit at, and each styled run of it is measured in the face it prints in.
  void FitText(const TDeviceContext& dc, QStringView s, int limit, int& draw, int& advance,
               const TStyleFaces* faces = nullptr, const std::vector<THighlightRange>* ranges = nullptr,
               std::int64_t at = 0) const;
  // The UTF-16 units of the first grapheme cluster of s.
  static int FirstClusterLength(QStringView s);
  // The rows that a whole line takes, at least 1; one without wrapping.
  int CountRows(const TDeviceContext& dc, QStringView line) const;
  int CountRows(const TDeviceContext& dc, const TLineText& line) const;
  // Also tells whether the line is one row that draws all of its text.
  int CountRows(const TDeviceContext& dc, const TLineText& line, bool& whole) const;

  // Layout results, for tests and the preview.
  int BodyLeft() const { return FBodyLeft; }
  int BodyTop() const { return FBodyTop; }
  int BodyRight() const { return FBodyRight; }
  int BodyBottom() const { return FBodyBottom; }
  int LineNumberWidth() const { return FLineNumberWidth; }
  int LineHeight() const { return FLineHeight; }
  int LinePitch() const { return FLinePitch; }
  int RowsPerPage() const { return FRowsPerPage; }
  int Columns() const { return FColumns; }
  int ColumnWidth() const { return FColumnWidth; }
  int ColumnGap() const { return FColumnGap; }
  int RowsPerColumn() const { return FRowsPerColumn; }
  // The left edge of the column that holds page row i.
  int ColumnLeft(int i) const;
  TFileMan& FileMan() { return *FFileMan; }
  // The highlighting of the laid-out document; null when it highlights nothing.
  TDocumentHighlight* Highlight() { return FHighlight.get(); }
  // Whether rows are measured in the faces of their styled runs: only when a face
  // of the highlighting changes an advance of the body font.
  bool StyledMeasure() const { return FStyledMeasure; }

private:
  friend class TPageRenderer;

  // The characters of a kinsoku string (CP932 bytes, as the settings keep them), by
  // code point, for a test in constant time within the BMP.
  class TCharSet {
  public:
    void Assign(std::string_view chars);
    bool Contains(char32_t code) const {
      return code < 0x10000 ? FCodes.test(code)
                            : std::find(FBeyond.begin(), FBeyond.end(), code) != FBeyond.end();
    }

  private:
    std::bitset<65536> FCodes;
    std::vector<char32_t> FBeyond;
  };

  const TFont& RoleFont(TFontIndex role) const;
  // Derives the kinsoku sets from the options and marks the layout out of date.
  void OptionsChanged();
  // Raises an error when a font in use is taller than the body.
  void CheckFontSizes(int pixelsPerInch, int bodyHeight);
  int AssignRows(const TDeviceContext& dc, const TStyleFaces* faces);
  // Which file heads each page, and the last page of each file.
  void AssignPageHeads();
  // The pages that the file's page numbers count over.
  void FilePages(int index, int& first, int& last);

  std::unique_ptr<TFileMan> FFileMan;
  std::unique_ptr<TPrintOptions> FOptions;
  QHash<QString, QString> FShownNames;
  int FBodyLeft = 0;
  int FBodyTop = 0;
  int FBodyRight = 0;
  int FBodyBottom = 0;
  int FLineNumberWidth = 0;
  bool FLaidOut = false;
  int FLineHeight = 0;
  int FLinePitch = 0;
  int FRowsPerPage = 1; // the rows of all columns of a page
  int FTotalPages = 0;
  int FColumns = 1;
  int FColumnWidth = 0;
  int FColumnGap = 0;
  int FRowsPerColumn = 1;
  // The paper the layout measured: its size and where its printable area begins.
  QSize FPaper;
  QPoint FPaperOffset;
  std::vector<int> FPageHeads;     // the file that heads each page, from page 1
  std::vector<int> FFileLastPages; // the last page of each file: of its rows or headed by it
  TCharSet FKinsokuBol;
  TCharSet FKinsokuEol;
  // The line the last page drawn ended in, for the page after it.
  std::unique_ptr<TWalkedLine> FWalkedLine;
  std::unique_ptr<TDocumentHighlight> FHighlight;
  bool FStyledMeasure = false;
};
