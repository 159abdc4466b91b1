#pragma once
// The keys a run can override, each with the value it has for a run (from the
// settings file, the defaults and the run's own --set) and what it takes, one line
// a key as "SECTION.KEY=VALUE<tab>WHAT IT TAKES": the part before the tab is what
// --set takes.

#include "settings/SettingOverrides.h"

#include <QString>

#include <vector>

// Reads settingsFile (the user's when empty) with the overrides over it, and never
// writes it.
QString SettingsListing(const QString& settingsFile, const std::vector<TSettingOverride>& overrides);
