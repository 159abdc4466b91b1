/*
 * Lists the entries of one directory in a repeatable order. A mask search reads the whole
 * directory at once, keeps the matching names as raw bytes in sorted order, and stats them one by
 * one as FindNext asks, so an entry's kind and size are as fresh as that call. A last part without
 * wildcards is statted directly and leaves nothing for FindNext. The two subdirectory functions go
 * by the entry types readdir gives and stat only where those leave doubt.
 */
#include "platform/FileSearch.h"

#include "platform/FileName.h"
#include "platform/Masks.h"

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A semicolon counts too, so "a.txt;b.txt" goes to TMask instead of being statted as one name.
bool HasWildcards(const QString& s) {
  return s.contains(u'*') || s.contains(u'?') || s.contains(u';');
}

// Fills rec from a stat result; false when the entry is of a kind the search hides.
bool FillRec(const struct stat& st, const QString& name, int attr, TSearchRec& rec) {
  // All rejections come before the first write, so rec keeps its old contents when the result is
  // false.
  const bool isDir = S_ISDIR(st.st_mode);
  if (!isDir && !S_ISREG(st.st_mode)) return false; // a "system" entry
  if (isDir && !(attr & faDirectory)) return false;
  rec.Name = name;
  rec.Size = isDir ? 0 : static_cast<qint64>(st.st_size);
  rec.Time = static_cast<qint64>(st.st_mtim.tv_sec);
  rec.Attr = isDir ? faDirectory : 0;
  // Read-only means that nobody has a write bit: mode 0444 gets the flag, 0644 does not. It does
  // not tell whether this process may write.
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) rec.Attr |= faReadOnly;
  rec.Device = static_cast<std::uint64_t>(st.st_dev);
  rec.Inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

void SplitPath(const QString& path, QString& dir, QString& name) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) {
    dir = QStringLiteral(".");
    name = path;
  } else {
    dir = slash == 0 ? QStringLiteral("/") : path.left(slash);
    name = path.mid(slash + 1);
  }
}

using TKeyedNames = std::vector<std::pair<QString, QByteArray>>; // folded name, raw name

// Case-insensitive name order first, then exact order, so the result never depends
// on the order in which the file system happens to keep its entries.
void SortKeyed(TKeyedNames& keyed) {
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (const int c = a.first.compare(b.first); c != 0) return c < 0;
    return a.second < b.second;
  });
}

// Owns a directory stream.
struct TDirStream {
  DIR* D = nullptr;
  explicit TDirStream(const QString& dir) : D(::opendir(EncodeFileName(dir).constData())) {}
  ~TDirStream() {
    if (D) ::closedir(D);
  }
  TDirStream(const TDirStream&) = delete;
  TDirStream& operator=(const TDirStream&) = delete;
};

// A link or an unknown type needs a stat, which follows links (flags 0), so a link to a directory
// counts and a dangling one does not.
bool IsSubdirectory(DIR* d, const dirent* e) {
  if (e->d_name[0] == '.') return false; // hidden, and "." and ".."
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

struct TFileSearch::TState {
  int DirFd = -1;
  int Attr = 0;
  std::vector<QByteArray> Names; // raw names, in order
  std::size_t Next = 0;
  ~TState() {
    if (DirFd >= 0) ::close(DirFd);
  }
};

TFileSearch::TFileSearch() = default;
// Defined here because deleting FState needs the complete TState, which the header only declares.
TFileSearch::~TFileSearch() = default;

void TFileSearch::FindClose() {
  FState.reset();
}

bool TFileSearch::FindFirst(const QString& path, int attr, TSearchRec& rec) {
  FindClose();
  QString dir, mask;
  SplitPath(path, dir, mask);
  if (!HasWildcards(mask)) return FindEntry(path, attr, rec);

  auto state = std::make_unique<TState>();
  state->Attr = attr;
  state->DirFd = ::open(EncodeFileName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state->DirFd < 0) return false;
  // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
  // DirFd stays open for the fstatat calls of FindNext.
  const int dupFd = ::dup(state->DirFd);
  if (dupFd < 0) return false;
  DIR* d = ::fdopendir(dupFd);
  if (!d) {
    ::close(dupFd);
    return false;
  }
  const TMask compiled(mask);
  TKeyedNames keyed;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue; // hidden, and "." and ".."
    // Only saves work: links and entries of unknown type pass here, and FillRec drops those that
    // prove to be directories.
    if (!(attr & faDirectory) && e->d_type == DT_DIR) continue;
    QByteArray raw(e->d_name);
    QString folded = DecodeFileName(raw).toCaseFolded();
    if (!compiled.MatchesFolded(folded)) continue;
    keyed.emplace_back(std::move(folded), std::move(raw));
  }
  ::closedir(d);
  SortKeyed(keyed);
  state->Names.reserve(keyed.size());
  for (auto& entry : keyed)
    state->Names.push_back(std::move(entry.second));
  FState = std::move(state);
  // Matching names alone do not make a find: if each one is gone or of a hidden kind, the search
  // is closed again.
  if (FindNext(rec)) return true;
  FindClose();
  return false;
}

bool TFileSearch::FindNext(TSearchRec& rec) {
  if (!FState) return false;
  while (FState->Next < FState->Names.size()) {
    // Next moves on before the stat, so an entry that fails is skipped and not tried again.
    const QByteArray& raw = FState->Names[FState->Next++];
    struct stat st {};
    if (::fstatat(FState->DirFd, raw.constData(), &st, 0) != 0) continue; // gone, or a dangling link
    if (FillRec(st, DecodeFileName(raw), FState->Attr, rec)) return true;
  }
  return false;
}

bool FindEntry(const QString& path, int attr, TSearchRec& rec) {
  QString dir, name;
  SplitPath(path, dir, name);
  // An empty name comes from a path ending in "/", which is therefore refused, as are "." and
  // "..".
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  struct stat st {};
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return false;
  return FillRec(st, name, attr, rec);
}

std::vector<QString> FindSubdirectories(const QString& dir) {
  const TDirStream stream(dir);
  if (!stream.D) return {};
  TKeyedNames keyed;
  while (const dirent* e = ::readdir(stream.D)) {
    if (!IsSubdirectory(stream.D, e)) continue;
    QByteArray raw(e->d_name);
    // std::move is only a cast here; raw is emptied when the pair is built, after the folded name
    // has been made from it.
    keyed.emplace_back(DecodeFileName(raw).toCaseFolded(), std::move(raw));
  }
  SortKeyed(keyed);
  std::vector<QString> names;
  names.reserve(keyed.size());
  for (const auto& entry : keyed)
    names.push_back(DecodeFileName(entry.second));
  return names;
}

bool HasSubdirectories(const QString& dir) {
  const TDirStream stream(dir);
  if (!stream.D) return false;
  while (const dirent* e = ::readdir(stream.D))
    if (IsSubdirectory(stream.D, e)) return true;
  return false;
}
