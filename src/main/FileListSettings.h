#pragma once
// What the main window starts with: the start-up arguments (a directory, a
// directory with a mask, or a directory followed by masks, and the switches R and
// NR) and its own section "FileList" of the settings file. The batch printer starts
// from exactly the same place.

#include "main/FileUtil.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class TPrintOptions;

class TStartupArgs {
public:
  TStartupArgs() = default;
  // The program's arguments, without the program itself.
  explicit TStartupArgs(QStringList arguments) : FArguments(std::move(arguments)) {}

  const QStringList& Arguments() const { return FArguments; }
  // Some argument is "-" followed by name, or is "/R" or "/NR" for those two names,
  // letter case aside. Every absolute path here begins with "/", so a slash makes a
  // switch only of exactly those two.
  bool HasSwitch(const QString& name) const;
  static bool IsSwitch(const QString& argument);
  // The arguments that are neither empty nor switches, in order.
  QStringList Parameters() const;
  // The directory and the filter the arguments name; either may be empty.
  void GetDirAndFilter(QString& dir, QString& filter) const;

private:
  QStringList FArguments;
};

// Section "FileList".
struct TFileListSettings {
  QString LastDirectory;
  QString Filter = QStringLiteral("*.*");
  bool IncludeSubdir = false;
  int ViewStyle = 3; // 0 large icons, 1 small icons, 2 list, 3 details
  TSortInfo SortInfo;

  void Load();
  void Save() const;
};

// Section "MainWindow": where the main window was and how large, and the widths of
// the columns of the details view. 0 stands for "not stored".
struct TMainWindowSettings {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;
  int ColumnWidths[4] = {}; // name, size, type, date; the location takes the rest
  int TreeWidth = 0;        // the directory tree's side of the splitter

  // The frame's bounds, or nothing when no size is stored or the right or bottom
  // edge lies beyond the coordinates an int holds.
  std::optional<QRect> Bounds() const;

  void Load();
  void Save() const;
};

// The start-up state that follows from the arguments and the stored settings.
struct TStartup {
  QString Directory;    // absolute; the current directory when none is usable
  QString Filter;       // as the filter box shows it
  int FilterIndex = -1; // the entry of the filter list that equals it, or -1
  bool Recursive = false;
  // Files named on the command line (as a desktop launcher passes them), absolute:
  // the list holds exactly these, ticked, in this order, in the first one's
  // directory; the stored filter stays in the filter box.
  QStringList Files;
  TFileListSettings Settings;

  // filterList: the entries offered in the filter box.
  static TStartup Resolve(const TStartupArgs& args, const QStringList& filterList);
};

// Makes options the user's print options: the default print font for all four roles, then
// whatever the settings file holds (stored fonts replace these defaults).
void LoadUserOptions(TPrintOptions& options);

// The entry of list that equals text without regard to case, or -1.
int FindFilterEntry(const QStringList& list, const QString& text);
