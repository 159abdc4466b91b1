#pragma once
// What the program's own long switches ask for before anything starts: the usage,
// the version, or an error for a switch it does not know. The directory, the masks,
// the R/NR switches and the batch switches are read where they are used.

#include <QString>
#include <QStringList>

enum class TCommandAction { Run, Help, Version, ListKeys, Error };

struct TCommandLine {
  TCommandAction Action = TCommandAction::Run;
  QString Message; // for Error: what was wrong

  // arguments: without the program itself.
  static TCommandLine Parse(const QStringList& arguments);
  // The usage text for --help, ending in a newline.
  static QString Usage();
  // The settings keys --set takes, one a line (for the shell's completion).
  static QString KeysText();
  // "Tessaline 1.3.0.1"
  static QString VersionText();
};
