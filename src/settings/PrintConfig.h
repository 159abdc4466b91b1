#pragma once
// The environment settings: the filter entries of the main window's filter box, the
// masks of files that are listed unticked, and the two limits.

#include <QString>
#include <QStringList>

#include "settings/ConfigMan.h"

// A string list that drops its empty entries whenever a whole list is assigned to
// it (a multi-line text box hands over its empty lines too). Entries of blanks stay.
class TTrimmedStringList : public QStringList {
public:
  using QStringList::QStringList;

  void Assign(const QStringList& source);
  // Deletes every empty entry, from the last to the first.
  void RemoveEmpty();

  // The entries as lines, each ended by CR LF.
  QString Text() const;
  // Replaces the entries by the lines of text (CR LF, CR or LF end a line).
  void SetText(const QString& text);
};

class TPrintConfig {
public:
  // Both lists empty and both limits 0 until the first load.
  TPrintConfig() = default;
  TPrintConfig(const TPrintConfig&) = delete;
  TPrintConfig& operator=(const TPrintConfig&) = delete;

  // Section "Config", then the converter settings (section "JConvert"), so that one
  // call covers everything the environment settings dialog shows.
  void LoadConfig();
  void SaveConfig();

  // Each entry: one or more masks separated by ";".
  TTrimmedStringList FilterList;
  // A listed file whose name matches one of these is added unticked.
  TTrimmedStringList ExcludeFiles;
  // 0 or less: no limit.
  int MaxFiles = 0;
  int MaxPreviewPages = 0;
  // Files that look binary are printed like any other (off: the batch mode skips
  // them and the window lists them unticked).
  bool PrintBinary = false;
  // A listing leaves out what git would ignore (.gitignore, info/exclude).
  bool GitIgnore = false;

  static QString DefaultFilterText();

private:
  void ExchangeConfig(TConfigMode mode);
};
