#include "FileSearch.h"

#include "Masks.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasWildcards(const QString& s) {
  return s.contains(u'*') || s.contains(u'?') || s.contains(u';');
}

// Fills rec from a stat result; false when the entry is of a kind the search hides.
bool FillRec(const struct stat& st, const QString& name, int attr, TSearchRec& rec) {
  const bool isDir = S_ISDIR(st.st_mode);
  if (!isDir && !S_ISREG(st.st_mode)) return false; // a "system" entry
  if (isDir && !(attr & faDirectory)) return false;
  rec.Name = name;
  rec.Size = isDir ? 0 : static_cast<qint64>(st.st_size);
  rec.Time = static_cast<qint64>(st.st_mtim.tv_sec);
  rec.Attr = isDir ? faDirectory : 0;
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
  state->DirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state->DirFd < 0) return false;
  const int dupFd = ::dup(state->DirFd);
  if (dupFd < 0) return false;
  DIR* d = ::fdopendir(dupFd);
  if (!d) {
    ::close(dupFd);
    return false;
  }
  const TMask compiled(mask);
  std::vector<std::pair<QString, QByteArray>> keyed; // folded name, raw name
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue; // hidden, and "." and ".."
    if (!(attr & faDirectory) && e->d_type == DT_DIR) continue;
    QByteArray raw(e->d_name);
    QString folded = QFile::decodeName(raw).toCaseFolded();
    if (!compiled.MatchesFolded(folded)) continue;
    keyed.emplace_back(std::move(folded), std::move(raw));
  }
  ::closedir(d);
  // Case-insensitive name order first, then exact order, so the result never
  // depends on the order in which the file system happens to keep its entries.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (const int c = a.first.compare(b.first); c != 0) return c < 0;
    return a.second < b.second;
  });
  state->Names.reserve(keyed.size());
  for (auto& entry : keyed)
    state->Names.push_back(std::move(entry.second));
  FState = std::move(state);
  if (FindNext(rec)) return true;
  FindClose();
  return false;
}

bool TFileSearch::FindNext(TSearchRec& rec) {
  if (!FState) return false;
  while (FState->Next < FState->Names.size()) {
    const QByteArray& raw = FState->Names[FState->Next++];
    struct stat st {};
    if (::fstatat(FState->DirFd, raw.constData(), &st, 0) != 0) continue; // gone, or a dangling link
    if (FillRec(st, QFile::decodeName(raw), FState->Attr, rec)) return true;
  }
  return false;
}

bool FindEntry(const QString& path, int attr, TSearchRec& rec) {
  QString dir, name;
  SplitPath(path, dir, name);
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return FillRec(st, name, attr, rec);
}
