#pragma once
// The syntax highlighting of a document: each file's language, found once, the
// styled ranges of its lines, and the faces those ranges print in.

#include "highlight/HighlightStyle.h"
#include "highlight/Highlighter.h"
#include "platform/Font.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class TDeviceContext;
class TFileMan;
class TLineText;
class TPrintOptions;

using THighlightRanges = std::vector<THighlightRange>;

// The faces of highlighted text on one device context: the body font with the bold
// and italic of each kind, and in colour its ink. Measuring in a face selects it on
// the context for the moment and gives the context its font back.
class TStyleFaces {
public:
  TStyleFaces(TDeviceContext& dc, const TFont& body, THighlightMode mode);

  // The font a kind prints in.
  TFont FontOf(THighlightKind kind) const;
  // Which of the four faces (plain, bold, italic, both) a kind prints in.
  int FaceOf(THighlightKind kind) const;
  // True when every face gives each character the body's own advance, so rows break
  // alike with and without highlighting and need not be measured styled; in the
  // forms of Unicode files (TFont::UnicodeForms) when asked.
  bool SameAdvances(bool unicodeForms = false) const;

  // The styled runs of units [at, at + s.size()) of a line, measured each in its own
  // face, the way Fit and Width do: how many units of whole characters fit limit.
  bool Fit(QStringView s, std::int64_t at, const THighlightRanges& ranges, int limit, int& fit) const;
  int Width(QStringView s, std::int64_t at, const THighlightRanges& ranges) const;

  // Calls run(start, length, kind) for each run of s that prints in one style, start
  // counted within s. Units outside every range are hkPlain.
  static void ForEachRun(qsizetype size, std::int64_t at, const THighlightRanges& ranges,
                         const std::function<void(qsizetype, qsizetype, THighlightKind)>& run);

private:
  TFont FaceFont(int face) const;
  // Selects a face on the context until the guard goes, then the font before it.
  class TSelect;

  TDeviceContext& FDc;
  TFont FBody;
  THighlightMode FMode;
};

// The styled ranges of a file's first lines, packed: a range is its distance from
// the end of the one before it with its kind, then its length, each a variable-length
// number of seven bits a byte (two bytes for most ranges of source code).
class THighlightStore {
public:
  int Count() const { return static_cast<int>(FEnds.size()); }
  std::size_t Bytes() const { return FBytes.capacity() + FEnds.capacity() * sizeof(std::uint32_t); }
  // The ranges of the line after the last one held.
  void Append(const THighlightRanges& ranges);
  // The ranges of line (1 .. Count()).
  void Read(int line, THighlightRanges& ranges) const;
  void Shrink();

private:
  std::vector<std::uint8_t> FBytes;
  std::vector<std::uint32_t> FEnds; // FEnds[k]: where the ranges of line k + 1 end
};

// The highlighting of every file of a document. A file's language is the one the
// options name, else the one its name or first line tells; a file of no known
// language prints plain and costs nothing more. One highlighter serves every file of
// a language. The state before every StateStep-th line of a file is kept as the file
// is highlighted, so a page highlights from the nearest state before its first line,
// never from the file's start again. The ranges of the lines highlighted in order
// from a file's start are kept, so that the drawing uses what the layout found.
class TDocumentHighlight {
public:
  static constexpr int StateStep = 64;
  // A file is highlighted ahead only up to its first line longer than this: what
  // the threads are handed must stay small. That line and the ones after it are
  // highlighted as they are asked for (the highlighter bounds its work on a line).
  static constexpr std::int64_t MaxLineLength = 1 << 16;

  // A file highlighted ahead holds at most this many lines in advance; the lines
  // after them are highlighted as they are asked for.
  static constexpr int AheadLines = 1 << 16;
  // The lines read ahead for the threads at once, beyond those of the first file
  // waiting: what their text costs in memory stays bounded.
  static constexpr long AheadBudget = 1 << 18;
  // The packed ranges a document keeps; the lines beyond are highlighted again when
  // drawn, from the states kept on the way.
  static constexpr std::size_t StoreBudget = std::size_t{128} << 20;

  // The threads that highlight files ahead, for every document of the process.
  static int Threads();
  static void SetThreads(int count);

  // names gives the name a file goes by (its language may follow from it). With
  // ahead, the document is drawn from its start to its end (a print job): while
  // one file is drawn, the next ones are highlighted on a pool of threads.
  TDocumentHighlight(TFileMan& files, const TPrintOptions& options, std::function<QString(int)> names,
                     bool ahead = false);
  ~TDocumentHighlight();
  TDocumentHighlight(const TDocumentHighlight&) = delete;
  TDocumentHighlight& operator=(const TDocumentHighlight&) = delete;

  // The layout asks for the ranges of every line, in order, before any page is
  // drawn (its rows are measured run by run): the files are highlighted ahead for it
  // too, and what it found is kept for the drawing.
  void SetMeasured(bool measured);

  THighlightMode Mode() const { return FMode; }
  // Whether the file is highlighted at all.
  bool Highlights(int file);
  // The styled ranges of a line, whose text is given as the engine holds it (tabs
  // expanded). Valid until the next call.
  const THighlightRanges& Ranges(int file, int line, const TLineText& text);

  // Whether the library could not match part of a line of the file, which then
  // printed plain: the batch mode and the window name such files.
  bool GaveUp(int file) const;
  // The names of those files, in order.
  QStringList GaveUpNames() const;

  // Lines run through the highlighter so far, on any thread, whether their ranges
  // were used or not: the cost of the highlighting.
  long LinesHighlighted() const;
  // Of those, the lines highlighted on the pool's threads.
  long LinesHighlightedAhead() const;

private:
  struct TFileEntry {
    int Highlighter = -2;               // -2 not known yet, -1 none
    std::vector<THighlightState> Saved; // Saved[k]: before line k * StateStep + 1
    int NextLine = 1;                   // the line that Next is the state before
    THighlightState Next;
    THighlightStore Store; // the ranges of lines 1.. as found in order
    int Uses = 0;          // in-order passes over the file that are to come
    bool Started = false;  // handed to the pool
    bool GaveUp = false;   // a line printed plain for the library's failure
  };
  // What a thread found for a file.
  struct TAhead {
    THighlightStore Store;
    std::vector<THighlightState> Saved;
    THighlightState Next;
    bool Done = false;
    bool GaveUp = false;
  };
  struct TShared;
  const THighlighter* HighlighterOf(int file);
  struct TPending {
    int File;
    long Lines;
    std::future<TAhead> Found;
  };
  bool InOrder() const { return FAheadOn || FMeasured; }
  // Takes what was found ahead for the file, if anything, and starts on the next.
  void Adopt(int file);
  // The file is done with for this pass: its ranges go when no pass is to come.
  void Leave(int file);
  // Hands the lines of the next file after file that is highlighted to the pool;
  // the file handed, or -1 when there is none within reach.
  int StartAhead(int file);
  int StartAheadOf(int file);
  void Keep(TFileEntry& entry, const THighlightRanges& ranges);
  // Highlights a line of the file from the entry's state before it and moves on.
  void Advance(TFileEntry& entry, const THighlighter& h, const TLineText& text, THighlightRanges* ranges);

  TFileMan& FFiles;
  THighlightMode FMode;
  QString FLanguage; // the definition every file gets, when the options name one
  int FTabWidth;
  std::function<QString(int)> FNames;
  std::vector<TFileEntry> FEntries;
  std::vector<std::unique_ptr<THighlighter>> FHighlighters;
  QHash<QString, int> FByDefinition;
  int FLastFile = -1;
  int FLastLine = 0;
  THighlightRanges FLastRanges;
  long FLinesHighlighted = 0;
  bool FAheadOn;
  bool FMeasured = false;
  std::size_t FStoreBytes = 0;
  int FAdoptedFile = -1; // the file the last lines were asked of
  int FScanned = -1;     // the files up to this one were handed to the pool or left
  long FPendingLines = 0;
  std::shared_ptr<TShared> FShared;
  // The files being highlighted ahead, in order; last: it waits for the threads
  // before the rest goes.
  std::deque<TPending> FPending;
};
