#pragma once
// The rows of one line: where each row starts, what it draws and how far it is
// indented. The layout counts these rows and the renderer draws them, so both
// agree on every row by construction.

#include <string>
#include <string_view>
#include <vector>

class TDeviceContext;
class TPrintDocument;
class TPrintOptions;

// One row of a line. Offsets and counts are bytes of the line, the indent pixels.
struct TRow {
  int Index = 0;   // of the row within its line, from 0
  int Offset = 0;  // of the row's first byte
  int Draw = 0;    // bytes drawn on the row
  int Advance = 0; // bytes the row consumes: the drawn ones and the blanks swallowed at a break
  int Indent = 0;  // how far the row starts right of the text column (continuation rows only)
  bool Continues() const { return Index > 0; }
};

// Whether lines wrap at all: without wrapping every line is one row, cut at the
// body's right edge. The layout then need not measure, or even read, a line.
bool WrapsLines(const TPrintOptions& options);

// Walks the rows of a line on the body width of the document, measuring on dc in
// the font selected there (the body font). Yields at least one row, also for an
// empty line.
class TRowBreaker {
public:
  TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, std::string_view line);

  // Resumes at a row walked before, given its index and byte offset, so that a page
  // in the middle of a long line does not walk the rows of the pages before it.
  void Resume(int index, int offset);

  bool Done() const { return FDone; }
  // The index of the row that Next yields.
  int Index() const { return FIndex; }
  // The byte offset of the row that Next yields.
  int Offset() const { return FOffset; }
  // The next row; only while not Done.
  TRow Next();

private:
  // The indent of continuation rows: the width of the line's leading blanks, or 0
  // when those leave no room beside them.
  int ContinuationIndent();

  const TPrintDocument& FDoc;
  const TDeviceContext& FDc;
  std::string_view FLine;
  int FWidth;
  int FIndex = 0;
  int FOffset = 0;
  bool FDone = false;
  int FIndent = -1; // not measured yet
};

// The line whose rows were walked last, kept by the document between pages: its
// text, so that a line spanning many pages is read once, and the byte offset of
// every row walked so far, so that the next page resumes where the last one ended.
// The text is the line as converted from the file's input code of the time; a line
// read under another code (the code of a file is settled by its lines as they are
// read) is read again.
class TWalkedLine {
public:
  bool Holds(int file, int line, int inputCode) const {
    return file == FFile && line == FLine && inputCode == FInputCode;
  }
  void Assign(int file, int line, int inputCode, std::string text);
  void Clear();
  const std::string& Text() const { return FText; }
  // Places the breaker on the last row at or before index that has been walked.
  void ResumeNear(TRowBreaker& breaker, int index) const;
  // Notes where the breaker's next row starts, after each row it yields.
  void Note(const TRowBreaker& breaker);

private:
  int FFile = -1;
  int FLine = 0;
  int FInputCode = 0;
  std::string FText;
  std::vector<int> FRowOffsets; // of rows 0, 1, ... as far as walked
};
