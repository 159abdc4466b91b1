#pragma once
// What the program's own long switches ask for before anything starts: the usage,
// the version, or an error for a switch it does not know. The directory, the masks,
// the R/NR switches and the batch switches are read where they are used.

#include <QString>
#include <QStringList>

enum class TCommandAction { Run, Help, Version, Error };

struct TCommandLine {
  TCommandAction Action = TCommandAction::Run;
  QString Message; // for Error: what was wrong

  // arguments: without the program itself.
  static TCommandLine Parse(const QStringList& arguments);
  // The usage text for --help, ending in a newline.
  static QString Usage();
  // "Tessaline 1.3.0.1"
  static QString VersionText();
};
