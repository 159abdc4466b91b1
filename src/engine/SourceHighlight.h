#pragma once
// The syntax highlighting of a document: each file's language, found once, the
// styled ranges of its lines, and the faces those ranges print in.

#include "highlight/HighlightStyle.h"
#include "highlight/Highlighter.h"
#include "platform/Font.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <deque>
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
  // alike with and without highlighting and need not be measured styled.
  bool SameAdvances() const;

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

// The highlighting of every file of a document. A file's language is the one the
// options name, else the one its name or first line tells; a file of no known
// language prints plain and costs nothing more. One highlighter serves every file of
// a language. The state before every StateStep-th line of a file is kept as the file
// is highlighted, so a page highlights from the nearest state before its first line,
// never from the file's start again.
class TDocumentHighlight {
public:
  static constexpr int StateStep = 64;
  // Lines longer than this print plain, and the state passes them unchanged: the
  // library's regular expressions would take minutes over a line of megabytes.
  static constexpr std::int64_t MaxLineLength = 1 << 16;

  // A file highlighted ahead holds at most this many lines in advance; the lines
  // after them are highlighted as they are drawn.
  static constexpr int AheadLines = 1 << 16;
  // Files highlighted ahead at once, each on a thread of its own: more than two, so
  // that one long file does not leave a processor idle while drawing waits for it.
  static constexpr std::size_t AheadFiles = 4;

  // names gives the name a file goes by (its language may follow from it). With
  // ahead, the document is drawn from its start to its end (a print job): while
  // one file is drawn, the next ones are highlighted on other threads.
  TDocumentHighlight(TFileMan& files, const TPrintOptions& options, std::function<QString(int)> names,
                     bool ahead = false);
  ~TDocumentHighlight();

  THighlightMode Mode() const { return FMode; }
  // Whether the file is highlighted at all.
  bool Highlights(int file);
  // The styled ranges of a line, whose text is given as the engine holds it (tabs
  // expanded). Valid until the next call.
  const THighlightRanges& Ranges(int file, int line, const TLineText& text);

  // Lines run through the highlighter so far: the cost of the highlighting.
  long LinesHighlighted() const { return FLinesHighlighted; }
  // Of those, the lines highlighted on the second thread.
  long LinesHighlightedAhead() const { return FLinesAhead; }

private:
  struct TFileEntry {
    int Highlighter = -2;               // -2 not known yet, -1 none
    std::vector<THighlightState> Saved; // Saved[k]: before line k * StateStep + 1
    int NextLine = 1;                   // the line that Next is the state before
    THighlightState Next;
    std::vector<THighlightRanges> Ahead; // the ranges of lines 1.. found in advance
  };
  // What the second thread found for a file.
  struct TAhead {
    std::vector<THighlightRanges> Lines;
    std::vector<THighlightState> Saved;
    THighlightState Next;
    bool Done = false;
  };
  const THighlighter* HighlighterOf(int file);
  struct TPending {
    int File;
    std::future<TAhead> Found;
  };
  // Takes what was found ahead for the file, if anything, and starts on the next.
  void Adopt(int file);
  // Hands the lines of the next file after file that is highlighted to a thread of
  // its own; false when there is none.
  bool StartAhead(int file);
  bool StartAheadOf(int file);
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
  long FLinesAhead = 0;
  bool FAheadOn;
  int FAdoptedFile = -1; // the file whose lines found ahead are held
  // The files being highlighted ahead, in order; last: it waits for the threads
  // before the rest goes.
  std::deque<TPending> FPending;
};
