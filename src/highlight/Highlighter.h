#pragma once
// Syntax highlighting of source files, line by line: the styled ranges of a line
// and the state the line leaves behind, so that a page can be highlighted from the
// state saved at its first line instead of from the file's start. The languages,
// their definitions, the map from file names to languages and the guess from a
// file's first line are GNU Source-highlight's.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// What a range of a line is, as far as printing cares.
enum THighlightKind : std::uint8_t {
  hkPlain = 0,
  hkKeyword,
  hkType,
  hkComment,
  hkString,
  hkNumber,
  hkPreproc,
  hkVariable, // a shell's, a makefile's or Perl's variables
  hkAdded,    // a diff's added lines
  hkRemoved,  // a diff's removed lines, a compiler's errors
  hkHunk,     // a diff's hunk headers
};

// A styled range of a line, in UTF-16 units of the line. Plain text between ranges
// has no range.
struct THighlightRange {
  int Start = 0;
  int Length = 0;
  THighlightKind Kind = hkPlain;
  friend bool operator==(const THighlightRange&, const THighlightRange&) = default;
};

// Where the highlighter stands between two lines (inside a comment, a string, ...).
// Cheap to copy; a default-constructed state is the start of a file.
class THighlightState {
public:
  bool AtStart() const { return !FState; }

private:
  friend class THighlighter;
  std::shared_ptr<const void> FState; // the library's state and stack, shared
};

class THighlighter {
public:
  // The language definition that a file of this name gets, else the one its first
  // line names ("#!/bin/sh", "-*- mode: c++ -*-"); empty when neither tells one, or
  // when the definition is the library's "no highlighting" one.
  static QString LanguageFor(const QString& fileName, const QString& firstLine);
  // The definition of a language as a user names it ("c", "python", "cpp.lang");
  // empty when the library has none.
  static QString DefinitionOf(const QString& language);
  // The languages a user can choose, by name, sorted.
  static QStringList Languages();

  // A language as the command line lists it: every name DefinitionOf takes for it,
  // and the extensions, whole file names and first-line names (a "#!" program or an
  // editor's mode) that LanguageFor gives it. Each list is sorted.
  struct TLanguageInfo {
    QString Name; // as Languages() gives it
    QString Definition;
    QStringList Names;
    QStringList Extensions; // without the dot
    QStringList FileNames;
    QStringList FirstLine;
  };
  // One entry for each of Languages(), in its order.
  static std::vector<TLanguageInfo> LanguageTable();

  // A highlighter for a language definition ("c.lang"). One that cannot be loaded
  // is not Valid and leaves every line plain.
  explicit THighlighter(const QString& definition);
  ~THighlighter();
  THighlighter(const THighlighter&) = delete;
  THighlighter& operator=(const THighlighter&) = delete;

  bool Valid() const { return FImpl != nullptr; }
  // Whether highlighting makes states of its own as it goes (rules that refer to
  // what they matched, such as a here-document's end word). The library counts
  // its states in an unguarded global: such a language is highlighted on one
  // thread only.
  bool MakesStates() const { return FMakesStates; }
  QString Definition() const { return FDefinition; }

  // The styled ranges of one line, highlighted from state; state becomes the state
  // after the line.
  // gaveUp tells whether the library could not match part of the line, which then
  // printed plain.
  std::vector<THighlightRange> Line(QStringView line, THighlightState& state, bool* gaveUp = nullptr) const;
  // Lines run through any highlighter of the process so far, on any thread.
  static long LinesHighlighted();
  // Whether the regular expressions of the process took the blocks of their stacks
  // from the program's per-thread cache, not from the library's shared one.
  static bool RegexBlocksPerThread();

private:
  struct TImpl;
  QString FDefinition;
  bool FMakesStates = false;
  std::unique_ptr<TImpl> FImpl;
};
