#include "main/CommandLine.h"

#include "main/BatchSwitches.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/SettingOverrides.h"
#include "Version.h"

namespace {

// The switches of the window alone; the batch mode's are in its own table.
const char* const WindowSwitches[] = {"--help", "--version", "--list-keys"};

// Switches of the toolkit, which it takes itself ("--platform offscreen" as well as
// "-platform offscreen").
const char* const ToolkitSwitches[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                       "geometry", "qwindowgeometry", "qwindowicon", "qwindowtitle", "reverse",
                                       "session", "style", "stylesheet", "widgetcount", "nograb", "dograb",
                                       "sync", "qmljsdebugger", "name", "title"};

bool IsKnown(const QString& argument) {
  const QString name = argument.mid(2).section(u'=', 0, 0);
  for (const char* toolkit : ToolkitSwitches)
    if (name == QLatin1String(toolkit)) return true;
  for (const char* known : WindowSwitches)
    if (argument == QLatin1String(known)) return true;
  for (const TSwitchName& s : BatchSwitches) {
    const QLatin1String batch(s.Name);
    if (!batch.startsWith(QLatin1String("--"))) continue;
    if (argument == batch || (s.TakesValue && argument.startsWith(batch + u'='))) return true;
  }
  return false;
}

} // namespace

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
  TCommandLine result;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // After "--" every argument is a name; "-R" and "/NR" belong to the window and the
    // batch mode.
    if (a == QLatin1String("--")) break;
    // The value of --set and -o may be the next argument.
    if ((a == QLatin1String("--set") || a == QLatin1String("-o")) && i + 1 < arguments.size()) {
      ++i;
      continue;
    }
    if (!a.startsWith(QLatin1String("--"))) continue;
    if (!IsKnown(a)) {
      result.Action = TCommandAction::Error;
      result.Message = Format(Str::UnknownSwitch(), {a});
      return result;
    }
    if (a == QLatin1String("--help")) result.Action = TCommandAction::Help;
    if (a == QLatin1String("--list-keys") && result.Action == TCommandAction::Run)
      result.Action = TCommandAction::ListKeys;
    if (a == QLatin1String("--version") && result.Action != TCommandAction::Help)
      result.Action = TCommandAction::Version;
  }
  return result;
}

QString TCommandLine::Usage() {
  return Str::Usage();
}

QString TCommandLine::KeysText() {
  return KnownSettingKeys().join(u'\n') + u'\n';
}

QString TCommandLine::VersionText() {
  return QStringLiteral("Tessaline ") + QStringLiteral(TESSALINE_VERSION);
}
