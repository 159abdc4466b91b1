#pragma once
// The rows of the file list and the helpers that fill, find, compare and describe
// them. Nothing here knows a widget: the main window's list view and the batch
// printer show and use the same rows.

#include "conv/InputFormat.h"
#include "platform/FileSearch.h"

#include <QString>
#include <QUrl>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct TFileItemData {
  // True: the location is an absolute directory (a row added from a path); false:
  // the location is relative to the listed directory.
  bool IsAbsolute = false;
  qint64 FileSize = 0; // bytes
  qint64 FileTime = 0; // last write, seconds since the epoch
};

// One row of the file list. The row owns its data record; exchanging two rows
// carries the records along.
struct TListItem {
  QString Caption;                         // the file name
  mutable std::array<QString, 4> SubItems; // size, type name, date, location
  mutable int ImageIndex = -1;             // into the system image list; -1: none
  // False until the type name and the icon have been looked up (ResolveFileType).
  // The type database takes microseconds a name, a tenth of a millisecond for an
  // unknown extension, and most rows of a large listing are never shown or sorted
  // by type; so a listing leaves this to the first use.
  mutable bool TypeKnown = true;
  bool Checked = false; // a print target
  bool Selected = false;
  bool Focused = false;
  TFileItemData Data;
  // What the look at the file's first bytes found (TFileList's content check); until
  // then the row shows what its name alone tells.
  bool ContentKnown = false;
  bool Binary = false;
  TCompression Compression = czNone;
  QString GuessedEncoding; // shown name
  // The encoding the user named for this file; empty: detect.
  QString Encoding;
  // The user ticked or unticked the row by hand: the content check keeps that.
  bool CheckedByUser = false;
  // Names the row across sorts and moves, for results that arrive later.
  std::uint32_t Id = 0;
};
using TListItems = std::vector<TListItem>;

enum TListColumn : int { lcName = 0, lcSize = 1, lcType = 2, lcDate = 3, lcLocation = 4, lcEncoding = 5 };
// The encoding column comes after the five the list has always had; it is not a sort key.
constexpr int ListColumnCount = 6;

// ---- Paths and masks ----

QString JoinPath(const QString& dir, const QString& name);
// dir with a trailing path delimiter.
QString IncludeTrailingPathDelimiter(const QString& dir);
// The directory part of path, without a trailing delimiter unless it is the root.
QString ExtractFileDir(const QString& path);
QString ExtractFileName(const QString& path);
// The extension with its dot; empty when the name has none.
QString ExtractFileExt(const QString& path);
bool IsDirectory(const QString& path);
// path names a regular file (through links) that exists.
bool IsRegularFile(const QString& path);

// Replaces the contents of list by the masks of a filter text: parts between ";",
// trimmed, empty parts dropped.
void SplitMasks(const QString& text, QStringList& list);
bool MatchMask(const QString& name, const QString& mask);
// True at the first mask of list that matches; false for an empty list.
bool MatchMasks(const QString& name, const QStringList& list);

// A path typed or pasted into the filter box: text that begins with "/" or "~" (the
// home directory, "~/..." below it) is a place, not a mask. dir becomes the existing
// directory it names (for a file, the file's directory; for "DIR/MASK" with a
// wildcard, DIR, and mask becomes MASK), or empty when there is none. False for a
// text of masks.
bool ParseLocationText(const QString& text, QString& dir, QString& mask);

// ---- Texts of a row ----

// Kilobytes, rounded toward zero but at least 1 for a file that is not empty, with
// the locale's thousands separator: "1,500 KB".
QString FormatFileSize(qint64 size);
// The locale's short date, a blank and its short time.
QString FormatFileTime(qint64 time);

// The shell's description of a file, found by its name alone (no content sniffing,
// so that a large listing stays fast): a type name and an index into the system
// image list. The type name falls back to the upper-case extension with its dot.
void GetFileTypeInfo(const QString& path, QString& typeName, int& iconIndex);

// The icons the rows refer to by index: freedesktop icon names, the specific one and
// its generic fallback. Indexes stay valid for the life of the program.
namespace SystemImageList {
int IndexOf(const QString& iconName, const QString& genericIconName);
int Count();
QString IconName(int index);
QString GenericIconName(int index);
} // namespace SystemImageList

// Fills row from one search entry found in dir; an empty baseDir gives an absolute
// location. The type name and the icon follow on first use.
void SetListItemFromSearch(TListItem& row, const TSearchRec& entry, const QString& dir,
                           const QString& baseDir);
// A path of more than maxChars characters with its middle replaced by "…": the
// start and, at more length, the end (where the name is) stay. A message box cannot
// show a path of thousands of characters on one screen.
QString ElidePathMiddle(const QString& path, int maxChars = 240);
// Fills row from a file path; raises an Exception "%s: ファイルが存在しません" when the
// search does not find it as an ordinary file (a long path with its middle elided).
void SetListItemFromFile(TListItem& row, const QString& path);
QString GetListItemPath(const TListItem& row, const QString& baseDir);

// The local file that a dropped file URL names, its name's bytes kept as the URL
// carries them percent-encoded (also when they are not UTF-8). Nothing for a URL
// that names no file of this machine: one whose host is neither empty nor
// "localhost", or one whose path holds a NUL byte, which no file name can hold and
// at which the system would cut the path short (and reach another file).
std::optional<QString> LocalPathOfUrl(const QUrl& url);
// How a message names a dropped URL: as the URL itself, its control characters
// and NUL bytes still percent-encoded.
QString ShownUrl(const QUrl& url);

// The index of the row whose full path is path, -1 if none.
int FindListItem(const TListItems& list, const QString& path, const QString& baseDir);
// The caption for column 0 or less, else text number column (1..4), or the shown
// encoding (lcEncoding): the one the user named, else the one guessed from the head.
QString GetListItemText(const TListItem& row, int column);
// Looks up the type name and the icon of a row filled from a search, once.
void ResolveFileType(const TListItem& row);
inline int GetListItemImageIndex(const TListItem& row) {
  ResolveFileType(row);
  return row.ImageIndex;
}
inline qint64 GetListItemSize(const TListItem& row) {
  return row.Data.FileSize;
}
inline qint64 GetListItemTime(const TListItem& row) {
  return row.Data.FileTime;
}

// ---- Order ----

struct TSortInfo {
  int SortColumn = lcName;
  bool SortDescend = false;
  bool SortGrouped = true;
  bool operator==(const TSortInfo&) const = default;
};

enum TSortFlag : std::uint32_t {
  sfColumnMask = 0x1F,
  sfNameTieBreak = 0x20,
  sfDescending = 0x40,
  sfGrouped = 0x80,
};

// Negative when a comes before b under column, 0 when equal, positive otherwise.
int CompareListItems(const TListItem& a, const TListItem& b, int column);
// The location with every path delimiter replaced by the character 1, which ranks
// below every other: a directory's subdirectories follow it straight away.
QString MakeLocationKey(const QString& location);
// A sort column outside 0..4 (from a hand-edited settings file) counts as 0.
std::uint32_t MakeSortFlags(const TSortInfo& info, bool nameTieBreak);
int ListItemSortProc(const TListItem& a, const TListItem& b, std::uint32_t flags);
