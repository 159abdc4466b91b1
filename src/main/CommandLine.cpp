#include "main/CommandLine.h"

#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/SettingOverrides.h"
#include "Version.h"

namespace {

// The long switches the program knows; those ending in "=" take a value.
const char* const KnownSwitches[] = {"--print-to=",  "--printer=",     "--help",      "--version",
                                     "--title=",     "--settings=",    "--set=",      "--set",
                                     "--font-size=", "--line-numbers", "--no-header", "--landscape",
                                     "--paper=",     "--copies=",      "--pages=",    "--list",
                                     "--quiet",      "--list-keys",    "--columns=",  "--pages-per-sheet="};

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
  for (const char* known : KnownSwitches) {
    const QLatin1String name(known);
    if (name.endsWith(u'=') ? (argument.startsWith(name) || argument == name.chopped(1)) : argument == name)
      return true;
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
