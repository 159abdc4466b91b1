#pragma once
// The settings file: an INI file of sections and "key=value" lines, in UTF-8, with
// the behaviour of the Windows profile functions that the settings code was written
// for. Names are compared without regard to case; a write replaces a value in place
// or adds the key (and its section); every line the program does not know is kept.

#include <QByteArray>
#include <QString>

#include <optional>

// The largest settings file that is read. One that is larger, or that is not a
// regular file (a directory, a FIFO, a device), reads as a file that could not be
// read: its keys take their defaults, and nothing waits for a writer or reads for
// ever.
constexpr qint64 MaxIniFileSize = 4 << 20;

enum TIniFileCheck : int { ifOk, ifUnreadable, ifNotRegular, ifTooLarge };
// Reads a settings file's bytes (readData false: only checks it), within the rules
// above; code is the errno of ifUnreadable.
TIniFileCheck ReadIniFileBytes(const QString& fileName, QByteArray& data, int& code, bool readData = true);

class TIniFile {
public:
  // Neither opens nor reads the file: every operation goes to the file on disk.
  explicit TIniFile(QString fileName);

  const QString& FileName() const { return FFileName; }

  // The stored value with blanks at both ends removed and then, when it begins and
  // ends with a double quote, those two quotes removed; at most 2047 bytes of it.
  // A missing file, section or key gives def exactly as given; reading never fails.
  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  // The integer grammar of StrToInt on the value read as above; def when it fails.
  int ReadInteger(const QString& section, const QString& ident, int def) const;
  // Any integer but 0 is true; a value that is no integer gives def.
  bool ReadBool(const QString& section, const QString& ident, bool def) const;

  // The value is written as given (line breaks in it become blanks, since they would
  // end the line). The file is on disk, replaced as a whole, before this returns; a
  // key whose line already reads exactly so is not written again.
  // Raises EIniFileException "<full path> に書き込めません" when the file system refuses.
  void WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);

private:
  QString FFileName;
};

// Where the program keeps its settings: a writable Tessaline.ini in the program's
// folder (portable use), otherwise $XDG_CONFIG_HOME/Tessaline/Tessaline.ini.
// SetIniFileName overrides that choice (tests point it into a temporary folder);
// an empty name restores the automatic choice.
QString IniFileName();
void SetIniFileName(const QString& fileName);

// Values for one run that take the place of the file's: a read of an overridden key
// sees the override (in the file's own value form, read as a stored value is read),
// whatever the file holds. While the layer is sealed, writes go into the layer
// instead of the file, which is then never written; reads see them as well. Names
// are compared without regard to case, as in the file.
class TIniOverrides {
public:
  static void Set(const QString& section, const QString& ident, const QString& value);
  // The overriding value's raw text, or nothing.
  static std::optional<QString> Find(const QString& section, const QString& ident);
  static bool Sealed();
  static void Seal(bool sealed);
  // Drops every override and unseals the file.
  static void Clear();
};
