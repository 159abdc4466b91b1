#pragma once
// Directory search in the manner of the desktop's find-first/find-next: the entries
// of one directory whose names match a mask, filtered by kind.
//
// On this platform a name beginning with "." is hidden, and anything that is neither
// a regular file nor a directory (socket, FIFO, device, dangling link) counts as a
// system entry. Hidden and system entries are never returned. Symbolic links are
// followed; the device and inode numbers let a caller that recurses notice a cycle.

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

enum TFileAttr : int {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faDirectory = 0x10,
  faArchive = 0x20,
};

struct TSearchRec {
  QString Name;
  qint64 Size = 0; // bytes
  qint64 Time = 0; // last write, seconds since the epoch (UTC)
  int Attr = 0;    // faDirectory, faReadOnly
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

class TFileSearch {
public:
  TFileSearch();
  ~TFileSearch();
  TFileSearch(const TFileSearch&) = delete;
  TFileSearch& operator=(const TFileSearch&) = delete;

  // Starts a search for Path, a directory followed by a name or a mask ("dir/*.*").
  // Regular files are always wanted; directories only when Attr holds faDirectory.
  // Returns false when nothing is found or the directory cannot be read. Entries
  // come in the order of their names, so that a listing that stops early stops at
  // the same place every time.
  bool FindFirst(const QString& path, int attr, TSearchRec& rec);
  bool FindNext(TSearchRec& rec);
  void FindClose();

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// Stats one path as the search would see it. False for a missing, hidden or system
// entry, and for a directory unless Attr holds faDirectory.
bool FindEntry(const QString& path, int attr, TSearchRec& rec);

// The names of the subdirectories of dir (links to directories included, hidden
// ones never), in the order of a search. Files are told apart by the directory's
// own entry types, so a folder of many files costs no more than reading it.
std::vector<QString> FindSubdirectories(const QString& dir);
// Whether dir has a subdirectory that FindSubdirectories would give; stops at the
// first one.
bool HasSubdirectories(const QString& dir);

// The directories one walk has entered, by device and inode. A walk that enters each
// directory once lists every file once and ends in time linear in the tree, however
// links tie its directories together.
class TVisitedDirs {
public:
  // False when rec's directory was entered before; otherwise remembers it.
  bool Enter(const TSearchRec& rec) { return FSeen.emplace(rec.Device, rec.Inode).second; }

private:
  std::set<std::pair<std::uint64_t, std::uint64_t>> FSeen;
};
