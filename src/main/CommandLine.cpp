#include "main/CommandLine.h"

#include "highlight/Highlighter.h"
#include "main/BatchSwitches.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/SettingOverrides.h"
#include "Version.h"

#include <QDir>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The switches of the window alone; the batch mode's are in its own table.
const char* const WindowSwitches[] = {"--help", "--version", "--list-keys", "--list-languages"};

// What people type from the habits of other printing tools, and what it means here.
struct TShortSwitch {
  const char* Name;
  const char* Long; // with its value when the short one stands for one
};
const TShortSwitch ShortSwitches[] = {
    {"-h", "--help"},      {"-?", "--help"},      {"-V", "--version"},
    {"-v", "--verbose"},   {"-q", "--quiet"},     {"-1", "--columns=1"},
    {"-2", "--columns=2"}, {"-3", "--columns=3"}, {"-4", "--columns=4"},
};
// -P and -d name a queue as in lpr and lp; -o is a queue's option where a queue is
// named (lp) and the output file where none is (enscript, a2ps).
const char* const QueueSwitches[] = {"-P", "-d"};

// Switches of the toolkit, with one dash or two, and whether they take a value.
struct TToolkitSwitch {
  const char* Name;
  bool TakesValue;
};
const TToolkitSwitch ToolkitSwitches[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"name", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

const TToolkitSwitch* FindToolkit(const QString& argument) {
  if (!argument.startsWith(u'-')) return nullptr;
  const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
  for (const TToolkitSwitch& t : ToolkitSwitches)
    if (name == QLatin1String(t.Name)) return &t;
  return nullptr;
}

struct TLongSwitch {
  QString Name;
  bool TakesValue = false;
  bool Batch = false;
};

std::optional<TLongSwitch> FindLong(const QString& name) {
  for (const char* known : WindowSwitches)
    if (name == QLatin1String(known)) return TLongSwitch{name, false, false};
  for (const TSwitchName& s : BatchSwitches)
    if (name == QLatin1String(s.Name) && name.startsWith(QLatin1String("--")))
      return TLongSwitch{name, s.TakesValue, true};
  return std::nullopt;
}

QStringList LongNames() {
  QStringList names;
  for (const char* known : WindowSwitches)
    names.append(QLatin1String(known));
  for (const TSwitchName& s : BatchSwitches)
    if (QLatin1String(s.Name).startsWith(QLatin1String("--"))) names.append(QLatin1String(s.Name));
  return names;
}

int EditDistance(const QString& a, const QString& b) {
  std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
  for (std::size_t j = 0; j < row.size(); ++j)
    row[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[static_cast<std::size_t>(j)];
      row[static_cast<std::size_t>(j)] = std::min(
          {above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row.back();
}

QString NeedsValueMessage(const QString& name) {
  const bool target = name == QLatin1String("--print-to") || name == QLatin1String("--output") ||
                      name == QLatin1String("--printer") || name == QLatin1String("-P") ||
                      name == QLatin1String("-d") || name == QLatin1String("-o");
  return Format(target ? Str::BatchSwitchNeedsValue() : Str::BatchSwitchNeedsArgument(), {name});
}

// A word of the command line as it was read.
struct TWord {
  enum TKind { Ours, Option, Toolkit, Name, Other, End } Kind = Name;
  QString Text;                 // the switch's name, or the argument itself
  std::optional<QString> Value; // for Ours, Option and Toolkit
};

// lp's "-o NAME=VALUE" given with no queue: a file by that name is hardly meant.
bool LooksLikeQueueOption(const QString& value) {
  const qsizetype eq = value.indexOf(u'=');
  if (eq <= 0 || value.contains(u'/')) return false;
  return !value.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

} // namespace

QString UnknownSwitchMessage(const QString& argument) {
  const QString name = argument.section(u'=', 0, 0);
  QString best;
  int bestDistance = 3;
  const QStringList names = LongNames();
  for (const QString& known : names) {
    const QString typed = name.startsWith(QLatin1String("--")) ? name : QStringLiteral("-") + name;
    int d = EditDistance(typed, known);
    // The beginning of exactly one switch is as good as a slip.
    if (known.startsWith(typed) && typed.size() > 3 &&
        std::count_if(names.begin(), names.end(), [&](const QString& n) { return n.startsWith(typed); }) == 1)
      d = 0;
    if (d < bestDistance) {
      bestDistance = d;
      best = known;
    }
  }
  if (best.isEmpty()) return Format(Str::UnknownSwitch(), {argument});
  return Format(Str::UnknownSwitchSuggestion(), {argument, best});
}

QString ExpandHome(const QString& path) {
  if (path == QLatin1String("~")) return QDir::homePath();
  if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
  return path;
}

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
  TCommandLine result;
  const auto fail = [&](const QString& message) {
    result.Action = TCommandAction::Error;
    result.Message = message;
    return result;
  };
  std::vector<TWord> words;
  bool ended = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    const auto valueAfter = [&](std::optional<QString>& value) {
      if (value || i + 1 >= arguments.size()) return bool(value);
      value = arguments[++i];
      return true;
    };
    if (ended) {
      words.push_back({TWord::Name, a, {}});
      continue;
    }
    if (a == QLatin1String("--")) {
      ended = true;
      words.push_back({TWord::End, a, {}});
      continue;
    }
    if (const TToolkitSwitch* t = FindToolkit(a)) {
      // The toolkit's own, unless the program has a switch of that name.
      const QString name = a.section(u'=', 0, 0);
      if (!FindLong(name)) {
        TWord word{TWord::Toolkit, a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0), {}};
        if (a.contains(u'=')) word.Value = a.section(u'=', 1);
        if (t->TakesValue && !valueAfter(word.Value))
          return fail(Format(Str::BatchSwitchNeedsArgument(), {a}));
        words.push_back(word);
        continue;
      }
    }
    if (a.startsWith(QLatin1String("--"))) {
      const QString name = a.section(u'=', 0, 0);
      const std::optional<TLongSwitch> s = FindLong(name);
      if (!s) return fail(UnknownSwitchMessage(a));
      TWord word{TWord::Ours, name, {}};
      if (a.contains(u'=')) {
        if (!s->TakesValue) return fail(UnknownSwitchMessage(a));
        word.Value = a.section(u'=', 1);
      }
      if (s->TakesValue && !valueAfter(word.Value)) return fail(NeedsValueMessage(name));
      words.push_back(word);
      continue;
    }
    if (a.startsWith(u'-') && a.size() > 1) {
      const auto shortOne = std::find_if(std::begin(ShortSwitches), std::end(ShortSwitches),
                                         [&](const TShortSwitch& s) { return a == QLatin1String(s.Name); });
      if (shortOne != std::end(ShortSwitches)) {
        const QString spelt = QLatin1String(shortOne->Long);
        TWord word{TWord::Ours, spelt.section(u'=', 0, 0), {}};
        if (spelt.contains(u'=')) word.Value = spelt.section(u'=', 1);
        words.push_back(word);
        continue;
      }
      const QString head = a.left(2);
      const bool queue = std::any_of(std::begin(QueueSwitches), std::end(QueueSwitches),
                                     [&](const char* q) { return head == QLatin1String(q); });
      if (queue || head == QLatin1String("-o")) {
        TWord word{queue ? TWord::Ours : TWord::Option, queue ? QStringLiteral("--printer") : head, {}};
        if (a.size() > 2) word.Value = a.mid(2);
        // An empty value would be handed on as the bare switch, which then takes the
        // next word for its value.
        if (!valueAfter(word.Value) || word.Value->isEmpty()) return fail(NeedsValueMessage(head));
        words.push_back(word);
        continue;
      }
      // -R, -NR and whatever else: the window passes over them, the batch mode
      // refuses what it does not know.
      words.push_back({TWord::Other, a, {}});
      continue;
    }
    words.push_back({TWord::Name, a, {}});
  }

  bool queueNamed = false;
  for (const TWord& w : words) {
    if (w.Kind == TWord::Option) result.Batch = true;
    if (w.Kind != TWord::Ours) continue;
    if (FindLong(w.Text)->Batch) result.Batch = true;
    if (w.Text == QLatin1String("--printer") || w.Text == QLatin1String("--print")) queueNamed = true;
    if (w.Text == QLatin1String("--help")) result.Action = TCommandAction::Help;
    if (w.Text == QLatin1String("--list-keys") && result.Action == TCommandAction::Run)
      result.Action = TCommandAction::ListKeys;
    if (w.Text == QLatin1String("--list-languages") && result.Action == TCommandAction::Run)
      result.Action = TCommandAction::ListLanguages;
    if (w.Text == QLatin1String("--version") && result.Action != TCommandAction::Help)
      result.Action = TCommandAction::Version;
  }
  ended = false;
  for (const TWord& w : words) {
    switch (w.Kind) {
    case TWord::Ours:
      result.Arguments.append(w.Value ? w.Text + u'=' + *w.Value : w.Text);
      break;
    case TWord::Option:
      if (queueNamed) {
        result.Arguments.append(QStringLiteral("-o") + *w.Value);
      } else {
        if (LooksLikeQueueOption(*w.Value) && result.Action == TCommandAction::Run)
          return fail(Format(Str::BatchOptionWithoutQueue(), {*w.Value, *w.Value}));
        result.Arguments.append(QStringLiteral("--output=") + *w.Value);
      }
      break;
    case TWord::Toolkit:
      // Nothing of the toolkit runs in the batch mode: a display there would be an
      // accident, and its switches would be taken for names.
      if (result.Batch && result.Action == TCommandAction::Run)
        return fail(Format(Str::ToolkitSwitchInBatch(), {QStringLiteral("-") + w.Text}));
      result.Toolkit.append(QStringLiteral("-") + w.Text);
      if (w.Value) result.Toolkit.append(*w.Value);
      break;
    case TWord::End:
      ended = true;
      result.Arguments.append(w.Text);
      break;
    case TWord::Name:
      // The window passes over whatever begins with "-"; after "--" it is a name.
      result.Arguments.append(
          ended && !result.Batch && w.Text.startsWith(u'-') ? QStringLiteral("./") + w.Text : w.Text);
      break;
    case TWord::Other:
      result.Arguments.append(w.Text);
      break;
    }
  }
  return result;
}

QString TCommandLine::Usage() {
  return Str::Usage();
}

QString TCommandLine::KeysText() {
  return KnownSettingKeys().join(u'\n') + u'\n';
}

QString TCommandLine::LanguagesText() {
  QString text;
  const auto line = [&](const QString& label, const QStringList& words, const QString& prefix = QString()) {
    if (words.isEmpty()) return;
    text += QStringLiteral("  ") + label;
    for (const QString& w : words)
      text += u' ' + prefix + w;
    text += u'\n';
  };
  for (const THighlighter::TLanguageInfo& info : THighlighter::LanguageTable()) {
    text += info.Name + u'\n';
    line(Str::LanguagesNames(), info.Names);
    line(Str::LanguagesExtensions(), info.Extensions, QStringLiteral("."));
    line(Str::LanguagesFileNames(), info.FileNames);
    line(Str::LanguagesFirstLine(), info.FirstLine);
  }
  return text;
}

QString TCommandLine::VersionText() {
  return QStringLiteral("Tessaline ") + QStringLiteral(TESSALINE_VERSION);
}
