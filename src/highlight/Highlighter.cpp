#include "highlight/Highlighter.h"

#include <srchilite/highlighttoken.h>
#include <srchilite/matchingparameters.h>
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
#include <stdexcept>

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
      {"keyword", hkKeyword},
      {"type", hkType},
      {"usertype", hkType},
      // A link or a mail address stands mostly in comments, which it then belongs to.
      {"classname", hkType},
      {"comment", hkComment},
      {"todo", hkComment},
      {"url", hkComment},
      {"string", hkString},
      {"specialchar", hkString},
      {"regexp", hkString},
      {"number", hkNumber},
      {"preproc", hkPreproc},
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

// A piece of a line: so many bytes of one kind.
struct TPiece {
  std::size_t Bytes;
  THighlightKind Kind;
};

// Runs the library's states over one line the way its own highlighter does, with
// two differences: what the library cannot match (its regular expressions run out of
// stack on a long word) ends the matching there and the rest of the line prints
// plain, and a long line is matched through a window, so that the work per byte
// stays bounded however the definition's expressions backtrack.
class TLineMatcher {
public:
  // Lines up to this many bytes are matched exactly as the library matches them;
  // longer ones through the window.
  static constexpr std::size_t ExactBytes = 256;
  static constexpr std::size_t Window = 1024;

  TLineMatcher(const srchilite::HighlightStatePtr& main, std::vector<TPiece>& pieces)
      : FMain(main), FPieces(pieces) {}

  // Highlights the line from current and stack, which become the state after it;
  // false when the library gave up on part of the line.
  bool Run(const std::string& text, srchilite::HighlightStatePtr& current,
           srchilite::HighlightStateStack& stack);

private:
  // What a rule found the last time it was tried in the current state: a match at
  // Start, or none that starts before Start.
  struct TFound {
    bool Tried = false;
    bool Matched = false;
    std::size_t Start = 0;
    srchilite::HighlightToken Token;
  };

  void Put(const std::string& element, std::size_t bytes);
  bool BestMatch(const srchilite::HighlightState& state, const std::string& text, std::size_t start,
                 const srchilite::MatchingParameters& params, srchilite::HighlightToken& token);
  srchilite::HighlightStatePtr NextState(const srchilite::HighlightToken& token,
                                         const srchilite::HighlightStatePtr& current) const;

  const srchilite::HighlightStatePtr& FMain;
  std::vector<TPiece>& FPieces;
  std::vector<TFound> FFound;
};

void TLineMatcher::Put(const std::string& element, std::size_t bytes) {
  if (bytes == 0) return;
  const THighlightKind kind = KindOf(element);
  if (!FPieces.empty() && FPieces.back().Kind == kind)
    FPieces.back().Bytes += bytes;
  else
    FPieces.push_back({bytes, kind});
}

srchilite::HighlightStatePtr TLineMatcher::NextState(const srchilite::HighlightToken& token,
                                                     const srchilite::HighlightStatePtr& current) const {
  srchilite::HighlightStatePtr next = token.rule->isNested() ? current : token.rule->getNextState();
  if (!next || !next->getNeedsReferenceReplacement()) return next;
  // A state that refers to what its opening matched (a here-document's end word) is
  // a copy of the definition's own with the references filled in.
  if (next->getOriginalState()) next = next->getOriginalState();
  auto copy = srchilite::HighlightStatePtr(new srchilite::HighlightState(*next));
  copy->setOriginalState(next);
  copy->replaceReferences(token.matchedSubExps);
  return copy;
}

bool TLineMatcher::BestMatch(const srchilite::HighlightState& state, const std::string& text,
                             std::size_t start, const srchilite::MatchingParameters& params,
                             srchilite::HighlightToken& token) {
  // Each rule searches a window from start; what it found (or that it found nothing
  // in the window's first half) holds until the matching passes it, so a rule is
  // searched again only then, not once for every piece of the line.
  const srchilite::RuleList& rules = state.getRuleList();
  if (FFound.size() != rules.size()) FFound.assign(rules.size(), TFound());
  const std::size_t stop = std::min(text.size(), start + Window);
  const std::size_t blanks = std::min(text.size(), text.find_first_not_of(" \t", start));
  const TFound* best = nullptr;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    TFound& found = FFound[i];
    const bool stale = !found.Tried || (found.Matched ? found.Start < start : found.Start <= start);
    if (stale) {
      found = TFound();
      found.Tried = true;
      if (rules[i]->tryToMatch(text.begin() + static_cast<std::ptrdiff_t>(start),
                               text.begin() + static_cast<std::ptrdiff_t>(stop), found.Token, params)) {
        found.Matched = true;
        found.Start = start + found.Token.prefix.size();
        found.Token.rule = rules[i].get();
      } else {
        found.Start = stop == text.size() ? text.size() + 1 : start + Window / 2;
      }
    }
    if (!found.Matched) continue;
    if (!best || found.Start < best->Start ||
        (found.Start == best->Start && found.Token.matchedSize > best->Token.matchedSize))
      best = &found;
    // A match after nothing but blanks is taken at once, as the library takes it.
    if (best == &found && found.Start <= blanks) break;
  }
  if (!best) return false;
  token.copyFrom(best->Token);
  token.prefix.assign(text, start, best->Start - start);
  return true;
}

bool TLineMatcher::Run(const std::string& text, srchilite::HighlightStatePtr& current,
                       srchilite::HighlightStateStack& stack) {
  const bool windowed = text.size() > ExactBytes;
  srchilite::MatchingParameters params;
  srchilite::HighlightToken token;
  std::size_t start = 0;
  FFound.clear();
  // A definition whose rules match nothing over and over (an empty match that enters
  // and leaves states) would never end the line.
  std::size_t turns = 4 * text.size() + 64;
  for (;;) {
    bool matched = false;
    try {
      if (turns-- == 0) throw std::runtime_error("no progress");
      token = srchilite::HighlightToken();
      matched = windowed ? BestMatch(*current, text, start, params, token)
                         : current->findBestMatch(text.begin() + static_cast<std::ptrdiff_t>(start),
                                                  text.end(), token, params);
    } catch (const std::exception&) {
      // The state stays where the matching stood: a comment open before the
      // trouble is still open after it.
      Put(std::string(), text.size() - start);
      return false;
    }
    if (!matched) {
      if (windowed && start + Window < text.size()) {
        // Nothing in the window: its first half is the state's own text. A
        // character is never cut.
        std::size_t next = start + Window / 2;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
          ++next;
        Put(current->getDefaultElement(), next - start);
        start = next;
        params.beginningOfLine = false;
        continue;
      }
      Put(current->getDefaultElement(), text.size() - start);
      return true;
    }
    Put(current->getDefaultElement(), token.prefix.size());
    for (const auto& [element, matchedText] : token.matched)
      Put(element, matchedText.size());
    if (token.matchedSize) params.beginningOfLine = false;
    const srchilite::HighlightStatePtr next = NextState(token, current);
    const srchilite::HighlightState* before = current.get();
    if (next) {
      stack.push(current);
      current = next;
    } else if (const int level = token.rule->getExitLevel(); level < 0) {
      current = FMain;
      stack = srchilite::HighlightStateStack();
    } else if (level > 0) {
      for (int l = 1; l < level && !stack.empty(); ++l)
        stack.pop();
      if (stack.empty()) {
        current = FMain;
      } else {
        current = stack.top();
        stack.pop();
      }
    }
    if (current.get() != before) FFound.clear();
    start = std::min(text.size(), start + token.prefix.size() + token.matchedSize);
  }
}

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
        while (definition.empty() && !language.empty() &&
               std::isdigit(static_cast<unsigned char>(language.back()))) {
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

struct THighlighter::TImpl {
  srchilite::HighlightStatePtr Main;
  std::vector<TPiece> Pieces;
};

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
  impl->Main = main;
  FImpl = std::move(impl);
}

THighlighter::~THighlighter() = default;

long THighlighter::LinesHighlighted() {
  return LinesRun.load();
}

std::vector<THighlightRange> THighlighter::Line(QStringView line, THighlightState& state,
                                                bool* gaveUp) const {
  std::vector<THighlightRange> ranges;
  if (gaveUp) *gaveUp = false;
  if (!FImpl) return ranges;
  LinesRun.fetch_add(1, std::memory_order_relaxed);
  // The matching works on its own copy of the stack, so a saved state never changes
  // under its owner.
  srchilite::HighlightStatePtr current = FImpl->Main;
  srchilite::HighlightStateStack stack;
  if (const auto* saved = static_cast<const TSavedState*>(state.FState.get())) {
    current = saved->Current;
    stack = *saved->Stack;
  }
  const QByteArray utf8 = line.toUtf8();
  FImpl->Pieces.clear();
  TLineMatcher matcher(FImpl->Main, FImpl->Pieces);
  const bool whole =
      matcher.Run(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())), current, stack);
  if (gaveUp) *gaveUp = !whole;

  // Byte offsets become UTF-16 offsets: every byte that starts a character counts one
  // unit, and a four-byte character (beyond the BMP) counts two.
  std::size_t byte = 0;
  int unit = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.constData());
  const std::size_t size = static_cast<std::size_t>(utf8.size());
  for (const TPiece& piece : FImpl->Pieces) {
    const int start = unit;
    const std::size_t end = std::min(size, byte + piece.Bytes);
    for (; byte < end; ++byte) {
      const unsigned char b = bytes[byte];
      if ((b & 0xC0) != 0x80) unit += b >= 0xF0 ? 2 : 1;
    }
    if (piece.Kind == hkPlain || unit == start) continue;
    if (!ranges.empty() && ranges.back().Kind == piece.Kind &&
        ranges.back().Start + ranges.back().Length == start)
      ranges.back().Length += unit - start;
    else
      ranges.push_back({start, unit - start, piece.Kind});
  }

  state.FState = std::make_shared<const TSavedState>(TSavedState{
      current, srchilite::HighlightStateStackPtr(new srchilite::HighlightStateStack(std::move(stack)))});
  return ranges;
}
