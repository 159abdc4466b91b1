#pragma once
// Settings for one run: "SECTION.KEY=VALUE" overrides one key of the settings file
// with the file's own section and key names and value forms. Only keys that a
// printout reads are known, each with the values it can take, so that a typing
// error is an error and never a setting that silently does nothing.

#include <QString>
#include <QStringList>

#include <vector>

struct TSettingOverride {
  QString Section;
  QString Key;
  QString Value;
  bool operator==(const TSettingOverride&) const = default;
};

// Splits "SECTION.KEY=VALUE" at the first "=" and, before it, at the last full stop
// ("Format.BodyFont.Size=9" is the key "Size" of the section "Format.BodyFont"), and
// checks the key and its value. Names take the letter case of the known key. Raises
// an Exception naming the key and the value when the key is unknown or cannot take
// the value.
TSettingOverride ParseSettingOverride(const QString& text);

// Every known key as "SECTION.KEY", for the shell's completion and the manual.
QStringList KnownSettingKeys();

// Every known key with what it takes, in the order of KnownSettingKeys.
struct TKnownSetting {
  QString Section;
  QString Key;
  QString Description; // what the key takes, in the command line's language
};
std::vector<TKnownSetting> KnownSettings();

// Installs the overrides into the settings layer (later ones win) and seals the
// settings file for the run. A font sub-section is read only when it holds a face and
// a size: one of which is overridden gets the other from the file, or from the default
// print font, so that "Format.BodyFont.Size=9" alone changes the size.
void ApplySettingOverrides(const std::vector<TSettingOverride>& overrides);

// While it lives, the settings file is read from fileName (when not empty), with the
// overrides over it, and never written; then everything is as before.
class TScopedSettingOverrides {
public:
  TScopedSettingOverrides(const QString& fileName, const std::vector<TSettingOverride>& overrides);
  ~TScopedSettingOverrides();
  TScopedSettingOverrides(const TScopedSettingOverrides&) = delete;
  TScopedSettingOverrides& operator=(const TScopedSettingOverrides&) = delete;

private:
  QString FFormerFile;
};
