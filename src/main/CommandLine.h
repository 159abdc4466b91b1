#pragma once
// The program's arguments, read once before the toolkit sees any of them: the usage,
// the version and the keys answer at once; our switches come out in one spelling for
// the batch mode and the window; the toolkit gets only its own switches, and only in
// the window, before "--".

#include <QString>
#include <QStringList>

enum class TCommandAction { Run, Help, Version, ListKeys, ListLanguages, Error };

struct TCommandLine {
  TCommandAction Action = TCommandAction::Run;
  QString Message; // for Error: what was wrong
  // Whether a switch of the batch mode was given.
  bool Batch = false;
  // Our arguments in order. Every valued switch is one word, "--name=value" ("-oNAME=VALUE"
  // for a queue's option); short spellings are spelt long. "--" stays, and the names after
  // it; for the window a name after it that begins with "-" is given as "./-name".
  QStringList Arguments;
  // The toolkit's own switches with their values, for the window's application object.
  QStringList Toolkit;

  // arguments: without the program itself.
  static TCommandLine Parse(const QStringList& arguments);
  // The usage text for --help, ending in a newline.
  static QString Usage();
  // The settings keys --set takes, one a line (for the shell's completion).
  static QString KeysText();
  // The languages the highlighting knows, each with the names it goes by and what
  // selects it for a file: a line of its name, then indented lines.
  static QString LanguagesText();
  // "Tessaline 1.3.0.1"
  static QString VersionText();
};

// The message for a switch nobody knows, with the nearest known one when there is
// one close enough to be a slip of the finger.
QString UnknownSwitchMessage(const QString& argument);

// "~" and "~/..." at the start of a path named in a switch's value, which no shell
// expands after "=".
QString ExpandHome(const QString& path);
