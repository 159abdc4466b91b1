#pragma once
// The text files of one print document, in print order. Each file is scanned once,
// on first use, into a table of lines (offset and length in the file, grouped into
// sections at form feeds) that also carries the layout's rows. Text is never kept:
// a line is read again from the file whenever it is asked for.

#include "conv/InputFormat.h"
#include "conv/UnicodeText.h"
#include "platform/FileName.h"
#include "platform/SysUtils.h"

#include <QByteArray>

#include <QString>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text of one line with its tabs expanded, as UTF-16. A tab reaches the next
// tab stop in columns: a character counts the columns of its CP932 bytes, or of its
// East Asian width when it has no CP932 form (CharColumns). A line of ordinary
// length is expanded at once; a longer one keeps its text as read and expands the
// part that is asked for, so that a long run of tabs (each up to 64 blanks) costs
// its own characters, not the gigabytes of blanks it stands for. Offsets and
// lengths of the expanded text (in UTF-16 units) are 64-bit for that reason.
class TLineText {
public:
  TLineText() = default;
  // The line's text as read and decoded; tabWidth <= 0 keeps tabs as they are.
  // Lines whose expanded text exceeds eagerLimit units are expanded on demand.
  TLineText(QString text, int tabWidth, std::int64_t eagerLimit = DefaultEagerLimit);

  static constexpr std::int64_t DefaultEagerLimit = 1 << 20;

  // A line too long to hold is kept as pieces of its bytes, each cut where a
  // character begins and decoded again when a view reaches it: what the line costs
  // is a piece or two and a record per piece, whatever its length.
  struct TPiece {
    std::int64_t Byte = 0;      // of its first byte, from the line's start
    std::int64_t Bytes = 0;     // how many
    std::int32_t InputCode = 0; // the converter's code as the piece was first decoded
    QByteArray Prefix;          // bytes decoded before it: the designation in force there
  };
  struct TPieces {
    std::vector<TPiece> List;
    std::vector<std::int64_t> RawStart; // the first raw unit of each piece, and the total
    bool Tabs = false;
    // Decodes one piece again into raw units; at most fewer, never more, than before.
    std::function<QString(const TPiece&)> Decode;
  };
  TLineText(std::shared_ptr<const TPieces> pieces, int tabWidth);
  bool Paged() const { return FPieces != nullptr; }

  std::int64_t Length() const { return FLength; }
  bool Empty() const { return FLength == 0; }
  // At least count units of the expanded text from offset (fewer only at its end),
  // never ending inside a surrogate pair that goes on. Valid until the next call.
  QStringView View(std::int64_t offset, std::int64_t count) const;
  // The first offset at or after offset that is not a blank, or Length.
  std::int64_t SkipBlanks(std::int64_t offset) const;
  // The whole expanded text.
  QString Expanded() const { return View(0, FLength).toString(); }

  // Where the text was read: a line of a file in a Japanese code keeps the CP932
  // rules and forms throughout; a line of a Unicode file, or of another country's
  // code, prints as a Unicode editor shows it; text not from a file is plain.
  enum TOrigin : std::uint8_t { toPlain, toJapanese, toUnicode };
  TOrigin Origin() const { return FOrigin; }
  void SetOrigin(TOrigin origin) { FOrigin = origin; }

private:
  // A raw unit, the offset of the expanded text at which it starts and the column.
  struct TMark {
    std::int64_t Raw = 0;
    std::int64_t Offset = 0;
    std::int64_t Column = 0;
  };
  // The raw character whose expansion holds the offset.
  TMark Locate(std::int64_t offset) const;
  // Steps over the raw character at m.
  void Step(TMark& m) const;

  // The raw units from raw on, in one run that ends at end (a piece's end when paged).
  const QChar* RawRun(std::int64_t raw, std::int64_t& start, std::int64_t& end) const;

  QString FText;             // expanded, or as read when FLazy
  std::int64_t FRawSize = 0; // raw units of the whole line
  std::shared_ptr<const TPieces> FPieces;
  mutable QString FPage; // the piece a view reached last, when paged
  mutable std::int64_t FPieceIndex = -1;
  bool FLazy = false;
  TOrigin FOrigin = toPlain;
  int FTabWidth = 0;
  std::int64_t FLength = 0;
  std::vector<TMark> FMarks; // every MarkStep raw bytes, when FLazy
  mutable TMark FCursor;     // where the last view began, for views that walk forward
  mutable QString FScratch;
};

// One line of a file in 16 bytes: its offset in 40 bits (files up to 1 TiB) and its
// length in 24; a line of 16 MiB or more keeps LongLine there and its length in its
// file's table of long lines, of which there are few.
struct TLineRec {
  static constexpr std::int64_t MaxOffset = (std::int64_t{1} << 40) - 1;
  static constexpr std::int64_t LongLine = (std::int64_t{1} << 24) - 1;

  std::uint64_t OffsetBits : 40 = 0;
  std::uint64_t LengthBits : 24 = 0;
  std::int32_t StartRow = 0;      // set by the layout
  std::int32_t RowCount : 31 = 0; // set by the layout
  // Set by the layout: the line is one row that draws all of its text, so drawing it
  // needs no measuring. Kept in the row count's spare bit, within the 16 bytes.
  std::uint32_t Whole : 1 = 0;

  // Of the line's first byte in the file.
  std::int64_t Offset() const { return static_cast<std::int64_t>(OffsetBits); }
  bool Long() const { return static_cast<std::int64_t>(LengthBits) == LongLine; }
};
// Rows of one line, as many as the row count's bits hold.
constexpr std::int32_t MaxLineRows = (1 << 30) - 1;
static_assert(sizeof(TLineRec) == 16);

using TSection = std::vector<TLineRec>;

// A scanned file of the document that can no longer be read as its scan found it:
// gone, no longer a regular file, unreadable, or changed since (in size, time or
// identity). The message is that of any file that cannot be opened; the path and
// the reason come with it, for a job that goes on without the file.
class EInputFileLost : public EFOpenError {
public:
  EInputFileLost(const QString& path, const QString& reason);
  const QString& Path() const { return FPath; }
  const QString& Reason() const { return FReason; }

private:
  QString FPath;
  QString FReason;
};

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
  // The characters that print as marks (bytes that are not text, zero bytes), in
  // the lines read so far; lines 1..MarkedLines are counted.
  std::int64_t Replaced = 0;
  std::int32_t MarkedLines = 0;
  // For teCharset: the charset converter's name.
  QByteArray Charset;
  // Found by a scan that detects the encoding: nothing but ASCII bytes and no escape
  // (which would begin ISO-2022-JP), so the file reads the same in every code.
  bool AsciiOnly = false;
  // The file as it lies on disk: compressed (its lines are those of the text
  // inside), and why its decompression ended early when it did.
  TCompression Compression = czNone;
  QString Fault;
  // The lines of LongLine bytes or more, by offset: (offset, length).
  std::vector<std::pair<std::int64_t, std::int64_t>> LongLines;
  // In bytes, without the line end.
  std::int64_t LineLength(const TLineRec& rec) const;
  // The file its scan read.
  TFileStamp Stamp;
};

class TCharsetDecoder;

class TFileMan {
public:
  TFileMan();
  ~TFileMan();
  TFileMan(const TFileMan&) = delete;
  TFileMan& operator=(const TFileMan&) = delete;

  // encoding names the file's encoding ("UTF-8", "windows-1252"...); empty takes the
  // settings' choice, which is to detect it unless the user named one.
  void AddFile(const QString& path, const QString& encoding = {});
  // The whole of a file not yet scanned, as it was just read from the file of that
  // stamp: its scan and its drawing read these bytes and do not open it. False, and
  // nothing kept, when they would take the kept bytes beyond KeptBytesBudget.
  bool GiveBytes(int index, std::string bytes, const TFileStamp& stamp);
  // The bytes of small files kept for reading again, in all: what a file costs on
  // top of its bytes counted in. A file kept is opened at most once per job; one
  // that does not fit is opened again for drawing.
  static constexpr std::int64_t KeptBytesBudget = std::int64_t{64} << 20;
  static constexpr std::int64_t KeptFileOverhead = 64;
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
  QString GetLine(int index, int lineNo, int tabWidth);
  // The same line as a text that expands its tabs as it is read.
  TLineText GetText(int index, int lineNo, int tabWidth);
  // Opens the file as reading one of its lines would, raising EFOpenError when it
  // cannot: a line kept from an earlier read fails where reading it would.
  void Reopen(int index) { OpenFile(index); }
  // Whether the file under a scanned file's name is still the one scanned: raises
  // EInputFileLost when it is not. Costs one look at the name, not an open.
  void Verify(int index);
  void SetStartRow(int index, int row);
  void SetLayout(int index, int lineNo, int startRow, int rowCount, bool whole = false);
  void GetLayout(int index, int lineNo, int& startRow, int& rowCount);
  void GetLayout(int index, int lineNo, int& startRow, int& rowCount, bool& whole);
  // The line that holds the row or, when the row is a blank one before it, follows
  // it. False, with (0, 0), when no file has a line. Only the first files up to
  // files are looked at (and scanned): those a layout under way has laid out.
  bool FindRow(int row, int& fileIndex, int& lineNo, int files = INT_MAX);
  bool NextLine(int& fileIndex, int& lineNo);
  void GetFileRows(int index, int& firstRow, int& lastRow);
  void DeleteFrom(int index);
  // The characters of a scanned file that print as marks; 0 for a file that has not
  // been scanned (it is not scanned for this).
  std::int64_t ReplacedChars(int index) const;

  // A compressed file's text is kept in a temporary file up to this length: a few
  // bytes can stand for more text than the disk holds, and 2 GiB is no printout.
  // Text beyond it is left out, and the file's Fault says so. Tests make it small.
  static constexpr std::int64_t MaxDecompressedBytes = std::int64_t{1} << 31;
  static std::int64_t& DecompressedLimit();

private:
  struct TEntry {
    QString Path;
    QString Encoding;
    std::unique_ptr<TFileInfo> Info; // none until the first scan
    // All of a small file's bytes, given or kept by its scan, and the file they are.
    std::shared_ptr<const std::string> Bytes;
    TFileStamp BytesStamp;
  };
  class TStream;

  void CheckIndex(int index) const;
  // Raises EInputFileLost when the file under the entry's name is not the one its
  // scan read. One look at the name.
  static void CheckStamp(const TEntry& entry);
  bool Keep(TEntry& entry, std::string bytes, const TFileStamp& stamp);
  void Scan(TFileInfo& info, const QString& encoding);
  void ScanBytes(TFileInfo& info, std::int64_t start, TUtf8Checker* checker);
  void ScanUnits(TFileInfo& info, TTextEncoding encoding, std::int64_t start);
  // Whether a file that is neither Unicode nor Japanese is in a legacy encoding of
  // another country.
  void DecideCharset(TFileInfo& info, std::int64_t firstNonAscii);
  // Which lines of a file that the scan found to be UTF-8 are read as such.
  void DecideUtf8(TFileInfo& info, const TUtf8Checker& checker, bool marked);
  // Section and index within it of a file-wide line number; nullptr when outside.
  TLineRec* LocateLine(TFileInfo& info, int lineNo, int* section = nullptr, int* indexInSection = nullptr);
  void OpenFile(int index);
  void CloseFile();
  // Into out; raises EInputFileLost when the file has fewer bytes there.
  void ReadBytes(std::int64_t offset, std::int64_t length, std::string& out);
  // A line's bytes as text, through the line's decoder; inputCode is the converter's
  // code before and after.
  QString DecodeBytes(TFileInfo& info, bool unicode, std::string& line, std::int32_t& inputCode,
                      std::int64_t& marks);
  // A line too long to hold, read piece by piece.
  TLineText PagedText(int index, int lineNo, int tabWidth);
  // The open file's bytes from pos through the window, as far as it reaches; empty at
  // the file's end. A file that fits the window is read once, by its scan, and its
  // lines are then taken from the window.
  std::string_view ScanChunk(std::int64_t pos);
  void FillWindow(std::int64_t offset);
  // The indexes of the files that have lines, in order, among the first files at
  // least (it may hold later ones); scans each of those files once.
  const std::vector<int>& FilesWithLines(int files);

  std::vector<TEntry> FList;
  // Kept until a file is added or removed: a file's lines never change once scanned.
  // Of the first FFilesWithLinesKnown files.
  std::vector<int> FFilesWithLines;
  int FFilesWithLinesKnown = 0;
  std::unique_ptr<TStream> FStream;
  int FOpenIndex = -1;
  std::vector<std::pair<int, std::unique_ptr<TStream>>> FKept;
  std::unique_ptr<TCharsetDecoder> FDecoder;
  std::int64_t FKeptBytes = 0;
  std::string FLine; // the bytes of the line being read
  // A window of the open file, so that reading its lines one after the other costs
  // one read per window, not one per line.
  std::unique_ptr<char[]> FWindow;
  std::int64_t FWindowOffset = 0;
  std::int64_t FWindowLength = 0;
  // The long line read last: each page of it reads it again, which then costs the
  // pieces the page shows, not the whole line.
  std::unique_ptr<TLineText> FPaged;
  int FPagedFile = -1;
  int FPagedLine = 0;
  int FPagedTabWidth = 0;
};
