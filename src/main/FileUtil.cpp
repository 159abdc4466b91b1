#include "main/FileUtil.h"

#include "conv/EncodingGuess.h"
#include "platform/FileName.h"
#include "platform/Masks.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <mutex>
#include <utility>

#include <ctime>

#include <sys/stat.h>

// ---- Paths and masks ----

QString JoinPath(const QString& dir, const QString& name) {
  return IncludeTrailingPathDelimiter(dir) + name;
}

QString IncludeTrailingPathDelimiter(const QString& dir) {
  return dir.endsWith(u'/') ? dir : dir + u'/';
}

QString ExtractFileDir(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return {};
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString ExtractFileName(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

QString ExtractFileExt(const QString& path) {
  const QString name = ExtractFileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

bool IsDirectory(const QString& path) {
  return DirectoryExists(path);
}

void SplitMasks(const QString& text, QStringList& list) {
  list.clear();
  for (const QString& part : text.split(u';')) {
    // Blanks and control characters at both ends, as the filter box may hold either.
    qsizetype b = 0, e = part.size();
    while (b < e && part.at(b).unicode() <= 0x20)
      ++b;
    while (e > b && part.at(e - 1).unicode() <= 0x20)
      --e;
    if (e > b) list.append(part.mid(b, e - b));
  }
}

bool MatchMask(const QString& name, const QString& mask) {
  return MatchesMask(name, mask);
}

bool MatchMasks(const QString& name, const QStringList& list) {
  for (const QString& mask : list)
    if (MatchMask(name, mask)) return true;
  return false;
}

bool IsRegularFile(const QString& path) {
  struct stat st {};
  return !path.contains(QChar(0)) && ::stat(EncodeFileName(path).constData(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

bool ParseLocationText(const QString& text, QString& dir, QString& mask) {
  dir.clear();
  mask.clear();
  QString path = text.trimmed();
  if (!path.startsWith(u'/') && !path.startsWith(u'~')) return false;
  if (path == QLatin1String("~"))
    path = QDir::homePath();
  else if (path.startsWith(QLatin1String("~/")))
    path = QDir::homePath() + path.mid(1);
  else if (path.startsWith(u'~'))
    return false; // another user's home, or a mask that begins so
  if (IsDirectory(path)) {
    dir = QDir::cleanPath(path);
  } else if (const QString name = ExtractFileName(path);
             (name.contains(u'*') || name.contains(u'?')) && IsDirectory(ExtractFileDir(path))) {
    dir = QDir::cleanPath(ExtractFileDir(path));
    mask = name;
  } else if (IsRegularFile(path)) {
    dir = QDir::cleanPath(ExtractFileDir(path));
  }
  return true;
}

// ---- Texts of a row ----

QString FormatFileSize(qint64 size) {
  qint64 kb = size / 1024;
  if (kb == 0 && size > 0) kb = 1;
  return QLocale().toString(kb) + QStringLiteral(" KB");
}

QString FormatFileTime(qint64 time) {
  // The C library's conversion to local time is many times cheaper than QDateTime's,
  // which counts in a listing of thousands of files.
  const time_t t = static_cast<time_t>(time);
  struct tm local {};
  if (!localtime_r(&t, &local)) return {};
  // The files of a listing mostly share their day, and many their time: each half
  // is formatted once for all of them (the locale's formats are asked of the
  // system every time).
  struct TCache {
    QLocale Locale;
    int Day = -1; // tm_year, tm_mon and tm_mday in one
    QString Date;
    int Second = -1; // of the day
    QString Time;
  };
  thread_local TCache cache;
  const QLocale locale;
  if (cache.Locale != locale) cache = TCache{locale};
  const int day = (local.tm_year * 13 + local.tm_mon) * 32 + local.tm_mday;
  if (day != cache.Day) {
    cache.Date =
        locale.toString(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), QLocale::ShortFormat);
    cache.Day = day;
  }
  const int second = (local.tm_hour * 60 + local.tm_min) * 61 + local.tm_sec;
  if (second != cache.Second) {
    cache.Time = locale.toString(QTime(local.tm_hour, local.tm_min, local.tm_sec), QLocale::ShortFormat);
    cache.Second = second;
  }
  return cache.Date + u' ' + cache.Time;
}

namespace {

struct TImageList {
  std::mutex Lock;
  QStringList Names;
  QStringList Generic;
  QHash<QString, int> Index;
};

TImageList& ImageList() {
  static TImageList list;
  return list;
}

const QMimeDatabase& MimeDatabase() {
  static const QMimeDatabase db;
  return db;
}

} // namespace

int SystemImageList::IndexOf(const QString& iconName, const QString& genericIconName) {
  TImageList& list = ImageList();
  const std::lock_guard guard(list.Lock);
  const QString key = iconName + u'\n' + genericIconName;
  if (const auto it = list.Index.constFind(key); it != list.Index.cend()) return it.value();
  const int index = static_cast<int>(list.Names.size());
  list.Names.append(iconName);
  list.Generic.append(genericIconName);
  list.Index.insert(key, index);
  return index;
}

int SystemImageList::Count() {
  TImageList& list = ImageList();
  const std::lock_guard guard(list.Lock);
  return static_cast<int>(list.Names.size());
}

QString SystemImageList::IconName(int index) {
  TImageList& list = ImageList();
  const std::lock_guard guard(list.Lock);
  return index >= 0 && index < list.Names.size() ? list.Names.at(index) : QString();
}

QString SystemImageList::GenericIconName(int index) {
  TImageList& list = ImageList();
  const std::lock_guard guard(list.Lock);
  return index >= 0 && index < list.Generic.size() ? list.Generic.at(index) : QString();
}

void GetFileTypeInfo(const QString& path, QString& typeName, int& iconIndex) {
  typeName = ExtractFileExt(path).toUpper();
  iconIndex = -1;
  const QMimeType mime = MimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (!mime.isValid() || mime.isDefault()) return; // the database does not know the name
  // The description and icon of a type, looked up once per type.
  struct TTypeInfo {
    QString Comment;
    int IconIndex = -1;
  };
  static std::mutex lock;
  static QHash<QString, TTypeInfo> known;
  const std::lock_guard guard(lock);
  auto it = known.find(mime.name());
  if (it == known.end())
    it = known.insert(mime.name(),
                      {mime.comment(), SystemImageList::IndexOf(mime.iconName(), mime.genericIconName())});
  if (!it->Comment.isEmpty()) typeName = it->Comment;
  iconIndex = it->IconIndex;
}

namespace {

// Plain text as the type database names it for ".txt" files, so that a file found to
// be text by its head reads as those rows do.
void PlainTextTypeInfo(QString& typeName, int& iconIndex) {
  static const std::pair<QString, int> plain = [] {
    const QMimeType mime = MimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    const bool known = mime.isValid() && !mime.comment().isEmpty();
    return std::pair{
        known ? mime.comment() : Str::TextFileType(),
        SystemImageList::IndexOf(known ? mime.iconName() : QStringLiteral("text-plain"),
                                 known ? mime.genericIconName() : QStringLiteral("text-x-generic"))};
  }();
  typeName = plain.first;
  iconIndex = plain.second;
}

} // namespace

void SetListItemFromSearch(TListItem& row, const TSearchRec& entry, const QString& dir,
                           const QString& baseDir) {
  row.Data = TFileItemData{};
  row.Data.FileSize = entry.Size;
  row.Data.FileTime = entry.Time;
  QString location;
  if (!baseDir.isEmpty()) {
    const QString base = IncludeTrailingPathDelimiter(baseDir);
    const QString full = IncludeTrailingPathDelimiter(dir);
    location = full.startsWith(base) ? full.mid(base.size()) : QDir(base).relativeFilePath(full) + u'/';
    if (location.endsWith(u'/')) location.chop(1);
    row.Data.IsAbsolute = false;
  } else {
    location = dir;
    row.Data.IsAbsolute = true;
  }
  row.Caption = entry.Name;
  row.SubItems = {FormatFileSize(entry.Size), QString(), FormatFileTime(entry.Time), location};
  row.ImageIndex = -1;
  row.TypeKnown = false;
}

void ResolveFileType(const TListItem& row) {
  if (row.TypeKnown) return;
  row.TypeKnown = true;
  QString& type = row.SubItems[lcType - 1];
  if (row.ContentKnown && row.Compression != czNone) {
    // What prints is the text inside, whose type its name tells once the
    // compression's suffix is gone.
    const QString inner = row.Caption.left(row.Caption.lastIndexOf(u'.'));
    GetFileTypeInfo(inner, type, row.ImageIndex);
    if (row.ImageIndex < 0) PlainTextTypeInfo(type, row.ImageIndex);
    type = Format(Str::CompressedFileType(), {type, CompressionName(row.Compression)});
    return;
  }
  // The type is found by the name alone, so the directory does not matter.
  GetFileTypeInfo(row.Caption, type, row.ImageIndex);
  if (row.ContentKnown && row.Binary) type = Str::BinaryFileType();
  // A name the type database does not know (".conf", "README"): its head has been
  // read as text, and a text document it is.
  else if (row.ContentKnown && row.ImageIndex < 0)
    PlainTextTypeInfo(type, row.ImageIndex);
}

QString ElidePathMiddle(const QString& path, int maxChars) {
  if (path.size() <= maxChars) return path;
  // A third for the start, the rest for the end; no surrogate pair is split.
  qsizetype head = std::max(0, maxChars - 1) / 3;
  qsizetype tail = std::max(0, maxChars - 1) - head;
  if (head > 0 && path.at(head - 1).isHighSurrogate()) --head;
  if (tail > 0 && path.at(path.size() - tail).isLowSurrogate()) --tail;
  return path.left(head) + QChar(0x2026) + path.right(tail);
}

void SetListItemFromFile(TListItem& row, const QString& path) {
  TSearchRec entry;
  // The system would read a path with a NUL as the path cut short there.
  if (path.contains(QChar(0)) || !FindEntry(path, 0, entry))
    throw Exception(Format(Str::FileNotFound(), {ElidePathMiddle(path)}));
  SetListItemFromSearch(row, entry, ExtractFileDir(path), QString());
}

std::optional<QString> LocalPathOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  const QString host = url.host(QUrl::FullyEncoded);
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (bytes.isEmpty() || bytes.contains('\0')) return std::nullopt;
  return DecodeFileName(bytes);
}

QString ShownUrl(const QUrl& url) {
  return url.toString(QUrl::PrettyDecoded);
}

QString GetListItemPath(const TListItem& row, const QString& baseDir) {
  QString location = row.SubItems[lcLocation - 1];
  if (!row.Data.IsAbsolute) location = JoinPath(baseDir, location);
  return JoinPath(location, row.Caption);
}

int FindListItem(const TListItems& list, const QString& path, const QString& baseDir) {
  // File names on this platform tell letter case apart: a.txt and A.txt are two files.
  const QString name = ExtractFileName(path);
  const QString wanted = QDir::cleanPath(path);
  const int count = static_cast<int>(list.size());
  for (int i = 0; i < count; ++i) {
    if (list[i].Caption != name) continue;
    if (QDir::cleanPath(GetListItemPath(list[i], baseDir)) == wanted) return i;
  }
  return -1;
}

QString GetListItemText(const TListItem& row, int column) {
  // Names keep the bytes of the file system; what is shown is their readable form.
  if (column <= 0) return DisplayFileName(row.Caption);
  if (column == lcType) ResolveFileType(row);
  if (column == lcLocation) return DisplayFileName(row.SubItems[lcLocation - 1]);
  if (column == lcEncoding) {
    if (!row.Encoding.isEmpty()) return ChosenEncodingName(row.Encoding);
    return row.Binary ? QString() : row.GuessedEncoding;
  }
  return column <= 4 ? row.SubItems[column - 1] : QString();
}

// ---- Order ----

namespace {

// File names compare without regard to case, in the user's collation.
const QCollator& NameCollator() {
  thread_local const QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

template <typename T> int CompareNumbers(T a, T b) {
  return (a > b) - (a < b);
}

// Ordinal, with only the ASCII letters folded.
int CompareTypeNames(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t ca = a.at(i).unicode(), cb = b.at(i).unicode();
    if (ca >= u'a' && ca <= u'z') ca = static_cast<char16_t>(ca - 32);
    if (cb >= u'a' && cb <= u'z') cb = static_cast<char16_t>(cb - 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return CompareNumbers(a.size(), b.size());
}

// Compares two locations one directory level at a time, which is what comparing
// their keys amounts to: the delimiter ranks below every character, so "sub" comes
// before "sub/deep", which comes before "sub1". (A collator ignores control
// characters, so the keys themselves cannot be handed to it.)
int CompareLocations(QStringView a, QStringView b) {
  const QCollator& collator = NameCollator();
  for (;;) {
    const qsizetype ea = a.indexOf(u'/'), eb = b.indexOf(u'/');
    const QStringView pa = ea < 0 ? a : a.left(ea);
    const QStringView pb = eb < 0 ? b : b.left(eb);
    if (const int c = Sign(collator.compare(pa, pb)); c != 0) return c;
    if (ea < 0 || eb < 0) return CompareNumbers(ea >= 0, eb >= 0); // the shorter path first
    a = a.mid(ea + 1);
    b = b.mid(eb + 1);
  }
}

} // namespace

int CompareListItems(const TListItem& a, const TListItem& b, int column) {
  switch (column) {
  case lcName:
    return Sign(NameCollator().compare(a.Caption, b.Caption));
  case lcSize:
    return CompareNumbers(a.Data.FileSize, b.Data.FileSize);
  case lcType:
    ResolveFileType(a);
    ResolveFileType(b);
    return CompareTypeNames(a.SubItems[lcType - 1], b.SubItems[lcType - 1]);
  case lcDate:
    return CompareNumbers(a.Data.FileTime, b.Data.FileTime);
  case lcLocation:
    return CompareLocations(a.SubItems[lcLocation - 1], b.SubItems[lcLocation - 1]);
  default:
    return 0;
  }
}

QString MakeLocationKey(const QString& location) {
  QString key = location;
  key.replace(u'/', QChar(1));
  return key;
}

std::uint32_t MakeSortFlags(const TSortInfo& info, bool nameTieBreak) {
  std::uint32_t flags = (info.SortColumn >= lcName && info.SortColumn <= lcLocation)
                            ? static_cast<std::uint32_t>(info.SortColumn)
                            : static_cast<std::uint32_t>(lcName);
  if (info.SortDescend) flags |= sfDescending;
  if (info.SortGrouped) flags |= sfGrouped;
  if (nameTieBreak) flags |= sfNameTieBreak;
  return flags;
}

int ListItemSortProc(const TListItem& a, const TListItem& b, std::uint32_t flags) {
  const int key = static_cast<int>(flags & sfColumnMask);
  if ((flags & sfGrouped) && key != lcLocation) {
    // The grouping stays ascending whatever the key's direction.
    if (const int r = CompareListItems(a, b, lcLocation); r != 0) return r;
  }
  int r = CompareListItems(a, b, key);
  if (flags & sfDescending) r = -r;
  if (r != 0) return r;
  if ((flags & sfNameTieBreak) && key != lcName) return CompareListItems(a, b, lcName);
  return 0;
}
