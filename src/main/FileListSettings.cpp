#include "main/FileListSettings.h"

#include "platform/FileSearch.h"

#include "settings/ConfigMan.h"
#include "platform/FileName.h"
#include "options/PrintOptions.h"

#include <algorithm>
#include <climits>

namespace {

const QString Section = QStringLiteral("FileList");

// The settings file is UTF-8 text, which cannot hold the bytes of a name that is not
// UTF-8. Such a directory is stored as a file URL with its bytes percent-encoded,
// which is plain ASCII and reads back exactly; every other directory is stored as
// it is. A stored directory is absolute, so an ordinary one never starts so.
const QString UrlPrefix = QStringLiteral("file://");

QString DirectoryToSetting(const QString& dir) {
  if (!HasEscapedBytes(dir)) return dir;
  return UrlPrefix + QString::fromLatin1(EncodeFileName(dir).toPercentEncoding("/"));
}

QString DirectoryFromSetting(const QString& value) {
  if (!value.startsWith(UrlPrefix)) return value;
  return DecodeFileName(QByteArray::fromPercentEncoding(value.mid(UrlPrefix.size()).toUtf8()));
}

} // namespace

bool TStartupArgs::IsSwitch(const QString& argument) {
  // Even an unknown "-x" is a switch and never a parameter, so a file of that name has to be given
  // as "./-x". "/r" is a switch, while "/root" is a path.
  if (argument.startsWith(u'-')) return true;
  return argument.compare(QLatin1String("/R"), Qt::CaseInsensitive) == 0 ||
         argument.compare(QLatin1String("/NR"), Qt::CaseInsensitive) == 0;
}

bool TStartupArgs::HasSwitch(const QString& name) const {
  for (const QString& a : FArguments) {
    if (!IsSwitch(a)) continue;
    // The whole rest must match, so "-NR" does not count as R.
    if (a.mid(1).compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QStringList TStartupArgs::Parameters() const {
  QStringList result;
  for (const QString& a : FArguments)
    if (!a.isEmpty() && !IsSwitch(a)) result.append(a);
  return result;
}

void TStartupArgs::GetDirAndFilter(QString& dir, QString& filter) const {
  dir.clear();
  filter.clear();
  const QStringList params = Parameters();
  if (params.size() == 1) {
    dir = params.front();
    if (!dir.endsWith(u'/') && !IsDirectory(dir)) {
      filter = ExtractFileName(dir);
      dir = ExtractFileDir(dir);
    }
  } else if (params.size() >= 2) {
    dir = params.front();
    // "/src *.h *.cpp" gives the filter "*.h;*.cpp", the form SplitMasks takes apart.
    filter = params.mid(1).join(u';');
  }
}

void TFileListSettings::Load() {
  TConfigIo io(Section, cmRead);
  LastDirectory = DirectoryFromSetting(io.ReadString(QStringLiteral("LastDirectory"), QString()));
  Filter = io.ReadString(QStringLiteral("Filter"), QStringLiteral("*.*"));
  IncludeSubdir = io.ReadBool(QStringLiteral("IncludeSubdir"), false);
  ViewStyle = io.ReadInteger(QStringLiteral("ViewStyle"), 3);
  // Read as stored; MakeSortFlags treats a column outside 0..4 as the name column.
  SortInfo.SortColumn = io.ReadInteger(QStringLiteral("SortColumn"), 0);
  SortInfo.SortDescend = io.ReadBool(QStringLiteral("SortDescend"), false);
  SortInfo.SortGrouped = io.ReadBool(QStringLiteral("SortGrouped"), true);
}

void TFileListSettings::Save() const {
  TConfigIo io(Section, cmWrite);
  io.WriteString(QStringLiteral("LastDirectory"), DirectoryToSetting(LastDirectory));
  io.WriteString(QStringLiteral("Filter"), Filter);
  io.WriteBool(QStringLiteral("IncludeSubdir"), IncludeSubdir);
  io.WriteInteger(QStringLiteral("ViewStyle"), ViewStyle);
  io.WriteInteger(QStringLiteral("SortColumn"), SortInfo.SortColumn);
  io.WriteBool(QStringLiteral("SortDescend"), SortInfo.SortDescend);
  io.WriteBool(QStringLiteral("SortGrouped"), SortInfo.SortGrouped);
}

namespace {
const QString WindowSection = QStringLiteral("MainWindow");
const char* const ColumnKeys[4] = {"ColumnWidth.Name", "ColumnWidth.Size", "ColumnWidth.Type",
                                   "ColumnWidth.Date"};
} // namespace

void TMainWindowSettings::Load() {
  TConfigIo io(WindowSection, cmRead);
  Left = io.ReadInteger(QStringLiteral("Left"), 0);
  Top = io.ReadInteger(QStringLiteral("Top"), 0);
  // A negative size becomes 0, the mark for "not stored". Left and Top stay as they are, since a
  // negative position is valid on a desktop with several screens.
  Width = std::max(0, io.ReadInteger(QStringLiteral("Width"), 0));
  Height = std::max(0, io.ReadInteger(QStringLiteral("Height"), 0));
  Maximized = io.ReadBool(QStringLiteral("Maximized"), false);
  for (int c = 0; c < 4; ++c)
    ColumnWidths[c] = std::max(0, io.ReadInteger(QString::fromLatin1(ColumnKeys[c]), 0));
  TreeWidth = std::max(0, io.ReadInteger(QStringLiteral("TreeWidth"), 0));
}

std::optional<QRect> TMainWindowSettings::Bounds() const {
  if (Width <= 0 || Height <= 0) return std::nullopt;
  // The sum is made in 64 bits because it can overflow an int: Left 2147483000 with Width 1000
  // gives 2147484000, above INT_MAX, and so no bounds.
  const qint64 right = static_cast<qint64>(Left) + Width;
  const qint64 bottom = static_cast<qint64>(Top) + Height;
  if (right > INT_MAX || bottom > INT_MAX) return std::nullopt;
  return TRect{Left, Top, static_cast<int>(right), static_cast<int>(bottom)}.ToQRect();
}

void TMainWindowSettings::Save() const {
  TConfigIo io(WindowSection, cmWrite);
  io.WriteInteger(QStringLiteral("Left"), Left);
  io.WriteInteger(QStringLiteral("Top"), Top);
  io.WriteInteger(QStringLiteral("Width"), Width);
  io.WriteInteger(QStringLiteral("Height"), Height);
  io.WriteBool(QStringLiteral("Maximized"), Maximized);
  for (int c = 0; c < 4; ++c)
    io.WriteInteger(QString::fromLatin1(ColumnKeys[c]), ColumnWidths[c]);
  io.WriteInteger(QStringLiteral("TreeWidth"), TreeWidth);
}

int FindFilterEntry(const QStringList& list, const QString& text) {
  for (int i = 0; i < list.size(); ++i)
    if (list.at(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TStartup TStartup::Resolve(const TStartupArgs& args, const QStringList& filterList) {
  TStartup s;
  QString dir, filter;
  const QStringList params = args.Parameters();
  // A file manager's "Open with" hands over the chosen files themselves: when some
  // argument names an existing regular file, the arguments are those files (the
  // directories among them passed over, as a drop passes them over), listed alone in
  // the order given. The filter is not touched: it is the user's, not the launcher's.
  const bool namesFiles = std::any_of(params.begin(), params.end(), IsRegularFile);
  if (namesFiles) {
    for (const QString& p : params)
      if (!IsDirectory(p)) s.Files.append(AbsolutePath(p));
    dir = ExtractFileDir(s.Files.front());
  } else {
    args.GetDirAndFilter(dir, filter);
  }
  s.Settings.Load();
  if (dir.isEmpty()) dir = s.Settings.LastDirectory;
  // A directory that was given but does not exist is not replaced by the stored
  // one: the listing starts where the program was started.
  s.Directory = (!dir.isEmpty() && IsDirectory(dir)) ? AbsolutePath(dir) : CurrentDirectory();
  if (filter.isEmpty()) filter = s.Settings.Filter;
  s.FilterIndex = FindFilterEntry(filterList, filter);
  s.Filter = s.FilterIndex >= 0 ? filterList.at(s.FilterIndex) : filter;
  if (args.HasSwitch(QStringLiteral("R")))
    s.Recursive = true;
  else if (args.HasSwitch(QStringLiteral("NR")))
    s.Recursive = false;
  else
    s.Recursive = s.Settings.IncludeSubdir;
  return s;
}

void LoadUserOptions(TPrintOptions& options) {
  // The defaults must come first, or they would overwrite the stored fonts.
  options.SetDefaultFonts();
  options.LoadOptions();
}
