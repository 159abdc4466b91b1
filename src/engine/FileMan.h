#pragma once
// The text files of one print document, in print order. Each file is scanned once,
// on first use, into a table of lines (offset and length in the file, grouped into
// sections at form feeds) that also carries the layout's rows. Text is never kept:
// a line is read again from the file whenever it is asked for.

#include "conv/UnicodeText.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TLineRec {
  std::int32_t Offset = 0;   // of the line's first byte in the file
  std::int32_t Length = 0;   // in bytes, without the line end
  std::int32_t StartRow = 0; // set by the layout
  std::int32_t RowCount = 0; // set by the layout
};
static_assert(sizeof(TLineRec) == 16);

using TSection = std::vector<TLineRec>;

struct TFileInfo {
  // Section 0 holds the lines before the first form feed, section k those after the
  // k-th. Empty when the file could not be opened for its scan.
  std::vector<TSection> Sections;
  std::int32_t StartRow = 0;
  std::int32_t InputCode = 0; // an input code of the converter registry
  // The file-wide index (from 0) of each section's first line, and the number of
  // lines: finding a line by its number then costs a bisection, not a walk over
  // every section, which matters for files with a form feed on every page.
  std::vector<std::int32_t> SectionStart;
  std::int32_t LineCount = 0;
  // A file found to be UTF-8 or UTF-16 has its lines 1..UnicodeLines read as such;
  // the lines after them (those of a UTF-8 file that turns into another code, from
  // its first fault there on) and every line of a teLegacy file go through the
  // current converter.
  TTextEncoding Encoding = teLegacy;
  std::int32_t UnicodeLines = 0;
  // Characters of those lines that CP932 lacks, and their invalid bytes: they print
  // as marks.
  std::int64_t Replaced = 0;
};

class TFileMan {
public:
  TFileMan();
  ~TFileMan();
  TFileMan(const TFileMan&) = delete;
  TFileMan& operator=(const TFileMan&) = delete;

  void AddFile(const QString& path);
  int Count() const { return static_cast<int>(FList.size()); }
  QString GetName(int index) const;
  // Scans the file when it has not been scanned yet. Raises EFOpenError when the
  // file cannot be opened for its first scan.
  TFileInfo& GetInfo(int index);
  int GetLineCount(int index);
  int GetSectionCount(int index);
  int GetSectionLineCount(int index, int section);
  // Line numbers count from 1 across all sections. A line outside the file reads as
  // the empty string.
  std::string GetLine(int index, int lineNo, int tabWidth);
  void SetStartRow(int index, int row);
  void SetLayout(int index, int lineNo, int startRow, int rowCount);
  void GetLayout(int index, int lineNo, int& startRow, int& rowCount);
  // The line that holds the row or, when the row is a blank one before it, follows
  // it. False, with (0, 0), when no file has a line.
  bool FindRow(int row, int& fileIndex, int& lineNo);
  bool NextLine(int& fileIndex, int& lineNo);
  void GetFileRows(int index, int& firstRow, int& lastRow);
  void DeleteFrom(int index);
  // The characters of a scanned file that print as marks; 0 for a file that has not
  // been scanned (it is not scanned for this).
  std::int64_t ReplacedChars(int index) const;

private:
  struct TEntry {
    QString Path;
    std::unique_ptr<TFileInfo> Info; // none until the first scan
  };
  class TStream;

  void CheckIndex(int index) const;
  void Scan(TFileInfo& info);
  void ScanBytes(TFileInfo& info, std::int64_t start, TUtf8Checker* checker);
  void ScanUtf16(TFileInfo& info, std::int64_t start, bool bigEndian);
  // Which lines of a file that the scan found to be UTF-8 are read as such.
  void DecideUtf8(TFileInfo& info, const TUtf8Checker& checker, bool marked);
  // Section and index within it of a file-wide line number; nullptr when outside.
  TLineRec* LocateLine(TFileInfo& info, int lineNo, int* section = nullptr, int* indexInSection = nullptr);
  void OpenFile(int index);
  void CloseFile();
  std::string ReadBytes(std::int32_t offset, std::int32_t length);
  // The indexes of the files that have lines, in order; scans every file once.
  const std::vector<int>& FilesWithLines();

  std::vector<TEntry> FList;
  // Kept until a file is added or removed: a file's lines never change once scanned.
  std::vector<int> FFilesWithLines;
  bool FFilesWithLinesKnown = false;
  std::unique_ptr<TStream> FStream;
  int FOpenIndex = -1;
  // A window of the open file, so that reading its lines one after the other costs
  // one read per window, not one per line.
  std::unique_ptr<char[]> FWindow;
  std::int64_t FWindowOffset = 0;
  std::int64_t FWindowLength = 0;
};
