#include "highlight/Highlighter.h"

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/highlightrule.h>
#include <srchilite/highlightstate.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/languageinfer.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace {

// The library's tables are read once per process and shared; building a language's
// states from its definition is not cheap, and the library caches them by file.
struct TLibrary {
  std::mutex Lock;
  std::string DataDir = srchilite::Settings::retrieveDataDir();
  srchilite::RegexRuleFactory Rules;
  srchilite::LangDefManager Definitions{&Rules};
  srchilite::LangMap FileNames{DataDir, "lang.map"};
  bool FileNamesOpen = false;

  srchilite::LangMap& Map() {
    if (!FileNamesOpen) {
      FileNamesOpen = true;
      try {
        FileNames.open();
      } catch (...) {
        // No map: every file prints plain.
      }
    }
    return FileNames;
  }
};

std::atomic<long> LinesRun{0};

TLibrary& Library() {
  static TLibrary library;
  return library;
}

// The library's "no highlighting" definition, which its map gives plain text files.
bool IsPlain(const std::string& definition) {
  return definition.empty() || definition == "nohilite.lang";
}

// A definition is a file name inside the library's folder: a name from the settings
// file never reaches outside it.
bool IsDefinitionName(const QString& name) {
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_+-]+\\.lang$"));
  return safe.match(name).hasMatch();
}

THighlightKind KindOf(const std::string& element) {
  static const std::map<std::string, THighlightKind> kinds = {
      {"keyword", hkKeyword},     {"type", hkType},         {"usertype", hkType},
      // A link or a mail address stands mostly in comments, which it then belongs to.
      {"classname", hkType},      {"comment", hkComment},   {"todo", hkComment}, {"url", hkComment},
      {"string", hkString},       {"specialchar", hkString}, {"regexp", hkString},
      {"number", hkNumber},       {"preproc", hkPreproc},
  };
  const auto it = kinds.find(element);
  return it == kinds.end() ? hkPlain : it->second;
}

// What the highlighter stands on between lines: its state and its stack of states.
struct TSavedState {
  srchilite::HighlightStatePtr Current;
  srchilite::HighlightStateStackPtr Stack;
};

} // namespace

// Collects the pieces of a line in order: the library hands over the whole line,
// piece by piece, so a piece's place is the sum of the pieces before it.
class TPieceCollector : public srchilite::Formatter {
public:
  struct TPiece {
    std::size_t Bytes;
    THighlightKind Kind;
  };
  TPieceCollector(THighlightKind kind, std::vector<TPiece>& pieces) : FKind(kind), FPieces(pieces) {}
  void format(const std::string& s, const srchilite::FormatterParams*) override {
    FPieces.push_back({s.size(), FKind});
  }

private:
  THighlightKind FKind;
  std::vector<TPiece>& FPieces;
};

struct THighlighter::TImpl {
  std::vector<TPieceCollector::TPiece> Pieces;
  srchilite::FormatterManager Formatters{
      srchilite::FormatterPtr(new TPieceCollector(hkPlain, Pieces))};
  std::unique_ptr<srchilite::SourceHighlighter> Highlighter;
  srchilite::FormatterParams Params;
};

QString THighlighter::LanguageFor(const QString& fileName, const QString& firstLine) {
  TLibrary& lib = Library();
  const std::lock_guard guard(lib.Lock);
  std::string definition;
  try {
    definition = lib.Map().getMappedFileNameFromFileName(QFileInfo(fileName).fileName().toStdString());
    if (definition.empty() && !firstLine.isEmpty()) {
      std::istringstream first(firstLine.toStdString());
      std::string language = srchilite::LanguageInfer().infer(first);
      if (!language.empty()) {
        definition = lib.Map().getMappedFileName(language);
        // "python3", "perl5": the map knows the language without its version.
        while (definition.empty() && !language.empty() && std::isdigit(static_cast<unsigned char>(language.back()))) {
          language.pop_back();
          definition = lib.Map().getMappedFileName(language);
        }
      }
    }
  } catch (...) {
    return {};
  }
  if (IsPlain(definition)) return {};
  const QString name = QString::fromStdString(definition);
  return IsDefinitionName(name) ? name : QString();
}

QString THighlighter::DefinitionOf(const QString& language) {
  const QString name = language.trimmed();
  if (name.isEmpty()) return {};
  if (name.endsWith(QLatin1String(".lang"))) {
    if (!IsDefinitionName(name)) return {};
    return QFileInfo::exists(QString::fromStdString(Library().DataDir) + QLatin1Char('/') + name) ? name
                                                                                                    : QString();
  }
  TLibrary& lib = Library();
  const std::lock_guard guard(lib.Lock);
  std::string definition;
  try {
    definition = lib.Map().getMappedFileName(name.toLower().toStdString());
  } catch (...) {
    return {};
  }
  const QString found = QString::fromStdString(definition);
  return IsPlain(definition) || !IsDefinitionName(found) ? QString() : found;
}

QStringList THighlighter::Languages() {
  TLibrary& lib = Library();
  const std::lock_guard guard(lib.Lock);
  std::set<QString> names;
  try {
    for (const auto& [key, definition] : lib.Map()) {
      // The map names languages and extensions alike; a language is a key that is its
      // definition's own name ("c" for "c.lang").
      if (!IsPlain(definition) && definition == key + ".lang") names.insert(QString::fromStdString(key));
    }
  } catch (...) {
  }
  return QStringList(names.begin(), names.end());
}

THighlighter::THighlighter(const QString& definition) : FDefinition(definition) {
  if (!IsDefinitionName(definition)) return;
  TLibrary& lib = Library();
  srchilite::HighlightStatePtr main;
  {
    const std::lock_guard guard(lib.Lock);
    try {
      main = lib.Definitions.getHighlightState(lib.DataDir, definition.toStdString());
    } catch (...) {
      return; // a definition the library cannot read: the file prints plain
    }
  }
  if (!main) return;
  {
    // Every state the definition can reach, and whether any of them or their rules
    // are copied with references replaced while highlighting.
    std::set<const srchilite::HighlightState*> seen;
    std::vector<srchilite::HighlightStatePtr> open{main};
    while (!open.empty() && !FMakesStates) {
      const srchilite::HighlightStatePtr state = open.back();
      open.pop_back();
      if (!state || !seen.insert(state.get()).second) continue;
      FMakesStates = state->getNeedsReferenceReplacement();
      for (const srchilite::HighlightRulePtr& rule : state->getRuleList()) {
        if (rule->getNeedsReferenceReplacement()) FMakesStates = true;
        if (rule->getNextState()) open.push_back(rule->getNextState());
      }
    }
  }
  auto impl = std::make_unique<TImpl>();
  static const char* const elements[] = {"keyword", "type",   "usertype",    "classname", "comment", "todo",
                                         "url",     "string", "regexp",      "specialchar", "number", "preproc"};
  for (const char* element : elements)
    impl->Formatters.addFormatter(element,
                                  srchilite::FormatterPtr(new TPieceCollector(KindOf(element), impl->Pieces)));
  impl->Highlighter = std::make_unique<srchilite::SourceHighlighter>(main);
  impl->Highlighter->setFormatterManager(&impl->Formatters);
  impl->Highlighter->setFormatterParams(&impl->Params);
  impl->Highlighter->setOptimize(true);
  FImpl = std::move(impl);
}

THighlighter::~THighlighter() = default;

long THighlighter::LinesHighlighted() {
  return LinesRun.load();
}

std::vector<THighlightRange> THighlighter::Line(QStringView line, THighlightState& state) const {
  std::vector<THighlightRange> ranges;
  if (!FImpl) return ranges;
  LinesRun.fetch_add(1, std::memory_order_relaxed);
  srchilite::SourceHighlighter& h = *FImpl->Highlighter;
  // The highlighter works on its own copy of the stack, so a saved state never
  // changes under its owner.
  if (const auto* saved = static_cast<const TSavedState*>(state.FState.get())) {
    h.setCurrentState(saved->Current);
    h.setStateStack(srchilite::HighlightStateStackPtr(new srchilite::HighlightStateStack(*saved->Stack)));
  } else {
    h.setCurrentState(h.getMainState());
    h.setStateStack(srchilite::HighlightStateStackPtr(new srchilite::HighlightStateStack()));
  }
  const QByteArray utf8 = line.toUtf8();
  FImpl->Pieces.clear();
  h.highlightParagraph(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));

  // Byte offsets become UTF-16 offsets: every byte that starts a character counts one
  // unit, and a four-byte character (beyond the BMP) counts two.
  std::size_t byte = 0;
  int unit = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.constData());
  const std::size_t size = static_cast<std::size_t>(utf8.size());
  for (const TPieceCollector::TPiece& piece : FImpl->Pieces) {
    const int start = unit;
    const std::size_t end = std::min(size, byte + piece.Bytes);
    for (; byte < end; ++byte) {
      const unsigned char b = bytes[byte];
      if ((b & 0xC0) != 0x80) unit += b >= 0xF0 ? 2 : 1;
    }
    if (piece.Kind == hkPlain || unit == start) continue;
    if (!ranges.empty() && ranges.back().Kind == piece.Kind && ranges.back().Start + ranges.back().Length == start)
      ranges.back().Length += unit - start;
    else
      ranges.push_back({start, unit - start, piece.Kind});
  }

  state.FState = std::make_shared<const TSavedState>(TSavedState{h.getCurrentState(), h.getStateStack()});
  return ranges;
}
