#include "highlight/Highlighter.h"

#include <boost/regex/config.hpp>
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

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

// Boost.Regex's matcher takes a 4 KB block for its backtracking stack from one cache
// that the whole process shares, and gives it back after every search: with several
// threads highlighting, every search of every thread contends for the same few cache
// lines, a fifth of all the time with 8 threads. The program defines the library's two
// functions for those blocks itself, so the dynamic linker binds the matcher's calls
// to these, and each thread keeps a few blocks of its own. The blocks have the size
// and the allocator of the library's own, so a block may pass between the two.
namespace {

struct TRegexBlocks {
  static constexpr int Most = 8;
  void* Block[Most] = {};
  int Count = 0;
  ~TRegexBlocks();
};
// Set once the thread's blocks are gone: a search made later in the thread's end
// allocates its block as the library would.
thread_local bool RegexBlocksGone = false;
thread_local TRegexBlocks RegexBlocks;
std::atomic<long> RegexBlocksTaken{0};

TRegexBlocks::~TRegexBlocks() {
  RegexBlocksGone = true;
  for (int i = 0; i < Count; ++i)
    ::operator delete(Block[i]);
  Count = 0;
}

} // namespace

namespace boost::BOOST_REGEX_DETAIL_NS {

void* BOOST_REGEX_CALL get_mem_block() {
  if (RegexBlocksTaken.load(std::memory_order_relaxed) == 0)
    RegexBlocksTaken.store(1, std::memory_order_relaxed);
  if (!RegexBlocksGone && RegexBlocks.Count > 0) return RegexBlocks.Block[--RegexBlocks.Count];
  return ::operator new(BOOST_REGEX_BLOCKSIZE);
}

void BOOST_REGEX_CALL put_mem_block(void* block) {
  if (!RegexBlocksGone && RegexBlocks.Count < TRegexBlocks::Most) {
    RegexBlocks.Block[RegexBlocks.Count++] = block;
    return;
  }
  ::operator delete(block);
}

} // namespace boost::BOOST_REGEX_DETAIL_NS

namespace {

// The library's tables are read once per process and shared; building a language's
// states from its definition is not cheap, and the library caches them by file.
// The definitions of our own, for languages the library lacks: beside the program in
// the build folder's layout, in the program's data folder once installed.
std::string OwnDefinitionsDir() {
#ifdef TESSALINE_HIGHLIGHT_FROM_BIN
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/" TESSALINE_HIGHLIGHT_FROM_BIN))
      .toStdString();
#else
  return {};
#endif
}

struct TLibrary {
  std::mutex Lock;
  std::string DataDir = srchilite::Settings::retrieveDataDir();
  std::string OwnDir = OwnDefinitionsDir();
  // The definitions of our own by file name; they come before the library's.
  std::set<std::string> Own = [this] {
    std::set<std::string> own;
    if (OwnDir.empty()) return own;
    for (const QString& name : QDir(QString::fromStdString(OwnDir)).entryList({"*.lang"}, QDir::Files))
      own.insert(name.toStdString());
    return own;
  }();
  // The folder that holds a definition, ours first; empty when neither has it.
  std::string DirOf(const std::string& definition) const {
    if (Own.count(definition)) return OwnDir;
    if (QFileInfo::exists(QString::fromStdString(DataDir + '/' + definition))) return DataDir;
    return {};
  }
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

// What each element of the library's definitions prints as. Elements not named
// here (names of functions, symbols, brackets, a music notation's own) print plain.
THighlightKind KindOf(const std::string& element) {
  static const std::map<std::string, THighlightKind> kinds = {
      {"keyword", hkKeyword},
      {"and_but", hkKeyword},
      {"given", hkKeyword},
      {"when", hkKeyword},
      {"then", hkKeyword},
      {"assignment", hkKeyword},
      {"bibtex", hkKeyword},  // "@article"
      {"section", hkKeyword}, // "[Desktop Entry]"
      {"selector", hkKeyword},
      {"webmethod", hkKeyword},
      {"file", hkKeyword}, // the files a change log entry names
      {"type", hkType},
      {"usertype", hkType},
      {"classname", hkType},
      {"property", hkType},
      {"attribute", hkType},
      {"key", hkType},
      {"keyquote", hkType},
      {"argument", hkType}, // TeX's and BibTeX's
      {"optionalargument", hkType},
      {"predef_func", hkType},
      {"special_fun", hkType},
      {"path", hkType},
      {"name", hkType}, // a change log entry's author
      {"comment", hkComment},
      {"todo", hkComment},
      {"url", hkComment},
      {"string", hkString},
      {"specialchar", hkString},
      {"regexp", hkString},
      {"regex", hkString},
      {"valquote", hkString},
      {"number", hkNumber},
      {"value", hkNumber},
      {"atom", hkNumber},
      {"costant", hkNumber},
      {"date", hkNumber},
      {"time", hkNumber},
      {"ip", hkNumber},
      {"port", hkNumber},
      {"twonumbers", hkNumber},
      {"math", hkNumber},
      {"warning", hkNumber},
      {"preproc", hkPreproc},
      {"meta", hkPreproc},
      {"libsource", hkPreproc},
      {"cuketag", hkPreproc},
      {"variable", hkVariable},
      {"predef_var", hkVariable},
      {"header_variable", hkVariable},
      {"newfile", hkAdded},
      {"oldfile", hkRemoved},
      {"error", hkRemoved},
      {"difflines", hkHunk},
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
// three differences: what the library cannot match (its regular expressions run out
// of stack on a long word) ends the matching there and the rest of the line prints
// plain; a line is matched through a window, so that the work per byte stays bounded
// however the definition's expressions backtrack; and what a rule found is kept
// until the matching passes it, so that a rule is searched again only then, not at
// every piece of the line. The library searches the rest of the line after each
// piece as a text of its own, which puts a word's start where the piece ended: its
// number rule then takes the digits of "bzip2" or "lib64" for a number. Here a rule
// sees the line from where it was last searched, and they stay part of the word.
class TLineMatcher {
public:
  static constexpr std::size_t Window = 1024;
  // The text the rules of a line may search in all, counted over every
  // window they are handed: the bound on the work for one line, about a second for
  // the worst definitions. What lies beyond where it runs out prints plain. Lines up
  // to 64 K characters of code stay well within it, and so do about 200 K of
  // minified JavaScript.
  static constexpr std::size_t SearchBudget = std::size_t{128} << 20;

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

  void Put(const std::string& element, std::size_t bytes, const srchilite::HighlightState& state);
  bool BestMatch(const srchilite::HighlightStatePtr& state, const std::string& text, std::size_t start,
                 const srchilite::MatchingParameters& params, srchilite::HighlightToken& token);
  std::vector<TFound>& FoundIn(const srchilite::HighlightStatePtr& state);
  srchilite::HighlightStatePtr NextState(const srchilite::HighlightToken& token,
                                         const srchilite::HighlightStatePtr& current) const;

  const srchilite::HighlightStatePtr& FMain;
  std::vector<TPiece>& FPieces;
  // What the rules of each state found, kept while the matching is in other states:
  // a string's or a comment's rules leave the results of the code around them
  // standing. The state is held, so that its address names no other.
  struct TStateFound {
    srchilite::HighlightStatePtr State;
    std::vector<TFound> Found;
  };
  std::vector<TStateFound> FFound;
  std::size_t FSearched = 0;
};

void TLineMatcher::Put(const std::string& element, std::size_t bytes,
                       const srchilite::HighlightState& state) {
  if (bytes == 0) return;
  THighlightKind kind = KindOf(element);
  // A link in a comment belongs to the comment; elsewhere ("URL: https://..." of a
  // package's description) it is text of its own.
  if (kind == hkComment && element == "url" && state.getDefaultElement() != "comment") kind = hkString;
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

std::vector<TLineMatcher::TFound>& TLineMatcher::FoundIn(const srchilite::HighlightStatePtr& state) {
  for (TStateFound& f : FFound)
    if (f.State == state) return f.Found;
  // A definition that makes a state of each match (a here-document's end word) would
  // keep them all.
  if (FFound.size() >= 16) FFound.clear();
  FFound.push_back({state, std::vector<TFound>(state->getRuleList().size())});
  return FFound.back().Found;
}

bool TLineMatcher::BestMatch(const srchilite::HighlightStatePtr& state, const std::string& text,
                             std::size_t start, const srchilite::MatchingParameters& params,
                             srchilite::HighlightToken& token) {
  // Each rule searches a window from start; what it found (or that it found nothing
  // in the window's first half) holds until the matching passes it, so a rule is
  // searched again only then, not once for every piece of the line.
  const srchilite::RuleList& rules = state->getRuleList();
  std::vector<TFound>& founds = FoundIn(state);
  const std::size_t stop = std::min(text.size(), start + Window);
  const std::size_t blanks = std::min(text.size(), text.find_first_not_of(" \t", start));
  const TFound* best = nullptr;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    TFound& found = founds[i];
    const bool stale = !found.Tried || (found.Matched ? found.Start < start : found.Start <= start);
    if (stale) {
      // A match that runs to the window's end may go on beyond it (a comment to the
      // end of a long line, a long string): the window doubles until it ends inside.
      for (std::size_t end = stop;;) {
        found = TFound();
        found.Tried = true;
        if (FSearched > SearchBudget) throw std::length_error("search budget");
        FSearched += end - start;
        if (!rules[i]->tryToMatch(text.begin() + static_cast<std::ptrdiff_t>(start),
                                  text.begin() + static_cast<std::ptrdiff_t>(end), found.Token, params)) {
          found.Start = end == text.size() ? text.size() + 1 : start + (end - start) / 2;
          break;
        }
        found.Matched = true;
        found.Start = start + found.Token.prefix.size();
        found.Token.rule = rules[i].get();
        if (end == text.size() || found.Start + found.Token.matchedSize < end) break;
        end = std::min(text.size(), start + 2 * (end - start));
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
  srchilite::MatchingParameters params;
  srchilite::HighlightToken token;
  std::size_t start = 0;
  FFound.clear();
  FSearched = 0;
  // A definition whose rules match nothing over and over (an empty match that enters
  // and leaves states) would never end the line.
  std::size_t turns = 4 * text.size() + 64;
  for (;;) {
    bool matched = false;
    try {
      if (turns-- == 0) throw std::runtime_error("no progress");
      token = srchilite::HighlightToken();
      matched = BestMatch(current, text, start, params, token);
    } catch (const std::exception&) {
      // The state stays where the matching stood: a comment open before the
      // trouble is still open after it.
      Put(std::string(), text.size() - start, *current);
      return false;
    }
    if (!matched) {
      if (start + Window < text.size()) {
        // Nothing in the window: its first half is the state's own text. A
        // character is never cut.
        std::size_t next = start + Window / 2;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
          ++next;
        Put(current->getDefaultElement(), next - start, *current);
        start = next;
        params.beginningOfLine = false;
        continue;
      }
      Put(current->getDefaultElement(), text.size() - start, *current);
      return true;
    }
    Put(current->getDefaultElement(), token.prefix.size(), *current);
    for (const auto& [element, matchedText] : token.matched)
      Put(element, matchedText.size(), *current);
    if (token.matchedSize) params.beginningOfLine = false;
    const srchilite::HighlightStatePtr next = NextState(token, current);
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
    start = std::min(text.size(), start + token.prefix.size() + token.matchedSize);
  }
}

// ---- Which language a file is in ----

namespace {

// Extensions the library's map lacks, or gives a language a user would not expect
// (".pl" is Perl far more often than Prolog on a Linux machine).
const std::map<QString, QString>& OwnExtensions() {
  static const std::map<QString, QString> map = {
      {"pl", "perl.lang"},
      {"pm", "perl.lang"},
      {"t", "perl.lang"},
      {"pod", "perl.lang"},
      {"mjs", "javascript.lang"},
      {"cjs", "javascript.lang"},
      {"pyi", "python.lang"},
      {"pyw", "python.lang"},
      {"tcc", "cpp.lang"},
      {"ipp", "cpp.lang"},
      {"inl", "cpp.lang"},
      {"txx", "cpp.lang"},
      {"ads", "ada.lang"},
      {"gradle", "groovy.lang"},
      {"rake", "ruby.lang"},
      {"gemspec", "ruby.lang"},
      {"ru", "ruby.lang"},
      {"svg", "xml.lang"},
      {"xsl", "xml.lang"},
      {"xslt", "xml.lang"},
      {"xsd", "xml.lang"},
      {"rng", "xml.lang"},
      {"xhtml", "html.lang"},
      {"jsonc", "json.lang"},
      {"mk", "makefile.lang"},
      {"mak", "makefile.lang"},
      {"ksh", "sh.lang"},
      {"zsh", "zsh.lang"},
      {"bats", "sh.lang"},
      {"rej", "diff.lang"},
      {"debdiff", "diff.lang"},
      // Definitions of our own.
      {"toml", "toml.lang"},
      {"yaml", "yaml.lang"},
      {"yml", "yaml.lang"},
      {"md", "markdown.lang"},
      {"markdown", "markdown.lang"},
      {"mkd", "markdown.lang"},
      {"mdown", "markdown.lang"},
      {"dockerfile", "dockerfile.lang"},
      {"containerfile", "dockerfile.lang"},
      {"cmake", "cmake.lang"},
      {"ts", "typescript.lang"},
      {"tsx", "typescript.lang"},
      {"mts", "typescript.lang"},
      {"cts", "typescript.lang"},
      {"kt", "kotlin.lang"},
      {"kts", "kotlin.lang"},
      {"swift", "swift.lang"},
      {"zig", "zig.lang"},
      {"service", "systemd.lang"},
      {"socket", "systemd.lang"},
      {"timer", "systemd.lang"},
      {"target", "systemd.lang"},
      {"mount", "systemd.lang"},
      {"automount", "systemd.lang"},
      {"path", "systemd.lang"},
      {"slice", "systemd.lang"},
      {"scope", "systemd.lang"},
      {"swap", "systemd.lang"},
      {"network", "systemd.lang"},
      {"netdev", "systemd.lang"},
      {"link", "systemd.lang"},
      {"nix", "nix.lang"},
      {"dart", "dart.lang"},
      {"rst", "rst.lang"},
      {"rest", "rst.lang"},
      {"1", "groff.lang"},
      {"2", "groff.lang"},
      {"3", "groff.lang"},
      {"4", "groff.lang"},
      {"5", "groff.lang"},
      {"6", "groff.lang"},
      {"7", "groff.lang"},
      {"8", "groff.lang"},
      {"9", "groff.lang"},
      {"man", "groff.lang"},
      {"mdoc", "groff.lang"},
      {"ms", "groff.lang"},
      {"me", "groff.lang"},

      {"roff", "groff.lang"},
      {"groff", "groff.lang"},

      {"3pm", "groff.lang"},
      {"1p", "groff.lang"},
      {"3p", "groff.lang"},
  };
  return map;
}

// File names that tell their language without an extension.
const std::map<QString, QString>& WellKnownNames() {
  static const std::map<QString, QString> map = {
      {"gnumakefile", "makefile.lang"},
      {"makefile", "makefile.lang"},
      {"kbuild", "makefile.lang"},
      {"rakefile", "ruby.lang"},
      {"gemfile", "ruby.lang"},
      {"vagrantfile", "ruby.lang"},
      {"guardfile", "ruby.lang"},
      {"podfile", "ruby.lang"},
      {"sconstruct", "python.lang"},
      {"sconscript", "python.lang"},
      {"wscript", "python.lang"},
      {".bashrc", "sh.lang"},
      {".bash_profile", "sh.lang"},
      {".bash_logout", "sh.lang"},
      {".bash_aliases", "sh.lang"},
      {".profile", "sh.lang"},
      {"bashrc", "sh.lang"},
      {"profile", "sh.lang"},
      {".zshrc", "zsh.lang"},
      {".zprofile", "zsh.lang"},
      {".zshenv", "zsh.lang"},
      {".zlogin", "zsh.lang"},
      {"pkgbuild", "sh.lang"},
      {"apkbuild", "sh.lang"},
      {".vimrc", "vim.lang"},
      {".gvimrc", "vim.lang"},
      {"vimrc", "vim.lang"},
      {"changelog", "changelog.lang"},
      {"configure.ac", "m4.lang"},
      {"configure.in", "m4.lang"},
      {"dockerfile", "dockerfile.lang"},
      {"containerfile", "dockerfile.lang"},
      {"cmakelists.txt", "cmake.lang"},
      {"cargo.lock", "toml.lang"},
      {"pipfile", "toml.lang"},
      {".clang-format", "yaml.lang"},
      {".clang-tidy", "yaml.lang"},
      {".gitlab-ci.yml", "yaml.lang"},
      {"meson.build", "meson.lang"},
      {"meson_options.txt", "meson.lang"},
      {"meson.options", "meson.lang"},
  };
  return map;
}

// Interpreters of "#!" lines and editors' mode names, by the name they go by.
const std::map<QString, QString>& Interpreters() {
  static const std::map<QString, QString> map = {
      {"sh", "sh.lang"},
      {"bash", "sh.lang"},
      {"dash", "sh.lang"},
      {"ash", "sh.lang"},
      {"ksh", "sh.lang"},
      {"mksh", "sh.lang"},
      {"pdksh", "sh.lang"},
      {"shell-script", "sh.lang"},
      {"zsh", "zsh.lang"},
      {"python", "python.lang"},
      {"pypy", "python.lang"},
      {"perl", "perl.lang"},
      {"cperl", "perl.lang"},
      {"ruby", "ruby.lang"},
      {"jruby", "ruby.lang"},
      {"lua", "lua.lang"},
      {"luajit", "lua.lang"},
      {"tclsh", "tcl.lang"},
      {"wish", "tcl.lang"},
      {"expect", "tcl.lang"},
      {"tcl", "tcl.lang"},
      {"node", "javascript.lang"},
      {"nodejs", "javascript.lang"},
      {"gjs", "javascript.lang"},
      {"js", "javascript.lang"},
      {"javascript", "javascript.lang"},
      {"make", "makefile.lang"},
      {"gmake", "makefile.lang"},
      {"makefile", "makefile.lang"},
      {"makefile-gmake", "makefile.lang"},
      {"awk", "awk.lang"},
      {"gawk", "awk.lang"},
      {"mawk", "awk.lang"},
      {"nawk", "awk.lang"},
      {"php", "php.lang"},
      {"rscript", "r.lang"},
      {"r", "r.lang"},
      {"guile", "scheme.lang"},
      {"scheme", "scheme.lang"},
      {"sbcl", "lisp.lang"},
      {"clisp", "lisp.lang"},
      {"lisp", "lisp.lang"},
      {"emacs-lisp", "lisp.lang"},
      {"escript", "erlang.lang"},
      {"erlang", "erlang.lang"},
      {"runghc", "haskell.lang"},
      {"runhaskell", "haskell.lang"},
      {"haskell", "haskell.lang"},
      {"ocaml", "caml.lang"},
      {"groovy", "groovy.lang"},
      {"scala", "scala.lang"},
      {"m4", "m4.lang"},
      {"autoconf", "m4.lang"},
      {"c", "c.lang"},
      {"c++", "cpp.lang"},
      {"cpp", "cpp.lang"},
      {"java", "java.lang"},
      {"xml", "xml.lang"},
      {"nxml", "xml.lang"},
      {"sgml", "xml.lang"},
      {"html", "html.lang"},
      {"mhtml", "html.lang"},
      {"css", "css.lang"},
      {"latex", "latex.lang"},
      {"tex", "latex.lang"},
      {"texinfo", "texinfo.lang"},
      {"conf", "conf.lang"},
      {"conf-unix", "conf.lang"},
      {"sql", "sql.lang"},
      {"diff", "diff.lang"},
      {"asm", "asm.lang"},
      {"fortran", "fortran.lang"},
      {"f90", "fortran.lang"},
      {"pascal", "pascal.lang"},
      {"ada", "ada.lang"},
      {"vim", "vim.lang"},
      {"rust", "rust.lang"},
      {"go", "go.lang"},
      {"d", "d.lang"},
      {"csharp", "csharp.lang"},
      {"objc", "c.lang"},
      {"json", "json.lang"},
      {"yacc", "bison.lang"},
      {"bison", "bison.lang"},
      {"flex", "flex.lang"},
      {"lex", "flex.lang"},
      {"prolog", "prolog.lang"},
      {"postscript", "postscript.lang"},
      {"ps", "postscript.lang"},
      {"changelog", "changelog.lang"},
      {"ts-node", "typescript.lang"},
      {"typescript", "typescript.lang"},
      {"kotlin", "kotlin.lang"},
      {"swift", "swift.lang"},
      {"zig", "zig.lang"},
      {"yaml", "yaml.lang"},
      {"toml", "toml.lang"},
      {"markdown", "markdown.lang"},
      {"cmake", "cmake.lang"},
      {"dockerfile", "dockerfile.lang"},
      {"meson", "meson.lang"},
      {"systemd", "systemd.lang"},
      {"nix", "nix.lang"},
      {"dart", "dart.lang"},
      {"rst", "rst.lang"},
      {"restructuredtext", "rst.lang"},
      {"nroff", "groff.lang"},
      {"groff", "groff.lang"},
      {"troff", "groff.lang"},
  };
  return map;
}

// The definition a name of an interpreter or of an editor's mode stands for:
// "python3.11", "perl5.36-x86_64-linux-gnu" and "lua5.4" are their language with a
// version.
QString InterpreterDefinition(QString name, srchilite::LangMap& map) {
  name = name.trimmed().toLower();
  if (name.endsWith(QLatin1String("-mode"))) name.chop(5);
  if (name.isEmpty()) return {};
  const auto& interpreters = Interpreters();
  if (auto it = interpreters.find(name); it != interpreters.end()) return it->second;
  static const QRegularExpression versioned(QStringLiteral("^([a-z][a-z+_-]*?)-?[0-9][0-9a-z._-]*$"));
  if (const auto m = versioned.match(name); m.hasMatch())
    if (auto it = interpreters.find(m.captured(1)); it != interpreters.end()) return it->second;
  try {
    return QString::fromStdString(map.getMappedFileName(name.toStdString()));
  } catch (...) {
    return {};
  }
}

// The interpreter a "#!" line runs: "/usr/bin/env -S python3 -u" runs python3.
QString ShebangInterpreter(const QString& line) {
  if (!line.startsWith(QLatin1String("#!"))) return {};
  const QStringList words = line.mid(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  QString program = words[0].section(QLatin1Char('/'), -1);
  if (program != QLatin1String("env")) return program;
  for (qsizetype i = 1; i < words.size(); ++i) {
    const QString& w = words[i];
    // env's options, one of them with a value of its own, and variables it sets.
    if (w == QLatin1String("-u") || w == QLatin1String("-C") || w == QLatin1String("--unset") ||
        w == QLatin1String("--chdir")) {
      ++i;
      continue;
    }
    if (w.startsWith(QLatin1Char('-')) || w.contains(QLatin1Char('='))) continue;
    return w.section(QLatin1Char('/'), -1);
  }
  return {};
}

// The mode an Emacs or Vim mode line names: "-*- C++ -*-", "-*- mode: c++ -*-",
// "vim: set ft=python:".
QString ModeLineMode(const QString& line) {
  static const QRegularExpression emacs(QStringLiteral("-\\*-\\s*(.*?)\\s*-\\*-"));
  if (const auto m = emacs.match(line); m.hasMatch()) {
    const QString inside = m.captured(1);
    static const QRegularExpression mode(QStringLiteral("(?:^|;)\\s*mode\\s*:\\s*([^;\\s]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto n = mode.match(inside); n.hasMatch()) return n.captured(1);
    if (!inside.contains(QLatin1Char(':'))) return inside;
  }
  static const QRegularExpression vim(QStringLiteral(
      "(?:^|\\s)(?:vi|vim|ex)\\s*:.*?\\b(?:ft|filetype|syntax|syn)\\s*=\\s*([A-Za-z0-9_+-]+)"));
  if (const auto m = vim.match(line); m.hasMatch()) {
    const QString ft = m.captured(1);
    return ft == QLatin1String("make") ? QStringLiteral("makefile") : ft;
  }
  return {};
}

// What a first line of markup is: "<?xml" or a document type.
QString MarkupDefinition(const QString& line) {
  const QString head = line.trimmed().left(64).toLower();
  if (head.startsWith(QLatin1String("<!doctype html")) || head.startsWith(QLatin1String("<html")))
    return QStringLiteral("html.lang");
  if (head.startsWith(QLatin1String("<?xml")) || head.startsWith(QLatin1String("<!doctype")))
    return QStringLiteral("xml.lang");
  return {};
}

// A name without what backups and templates add: "config.h.in" is "config.h",
// "vimrc~" and "fstab.dpkg-dist" are "vimrc" and "fstab".
QString WithoutBackupSuffix(QString name) {
  static const char* const suffixes[] = {".in",       ".orig",     ".bak",      ".dpkg-dist",
                                         ".dpkg-old", ".dpkg-new", ".ucf-dist", ".old",
                                         ".save",     ".new",      ".tmpl",     ".template"};
  for (bool changed = true; changed;) {
    changed = false;
    if (name.size() > 1 && name.endsWith(QLatin1Char('~'))) {
      name.chop(1);
      changed = true;
    }
    for (const char* suffix : suffixes) {
      const QLatin1String s(suffix);
      if (name.size() > s.size() && name.endsWith(s, Qt::CaseInsensitive)) {
        name.chop(s.size());
        changed = true;
      }
    }
  }
  return name;
}

} // namespace

QString THighlighter::LanguageFor(const QString& fileName, const QString& firstLine) {
  TLibrary& lib = Library();
  const std::lock_guard guard(lib.Lock);
  const QString name = WithoutBackupSuffix(QFileInfo(fileName).fileName());
  const QString line = firstLine.left(256);
  std::string definition;
  try {
    srchilite::LangMap& map = lib.Map();
    const auto mapped = [&](const QString& key) { return map.getMappedFileName(key.toStdString()); };
    // A whole name that tells its language outright ("CMakeLists.txt"), before
    // its extension; then the extension; a dot file's name is no extension.
    const QString lowerName = name.toLower();
    if (lowerName.contains(QLatin1Char('.')))
      if (auto it = WellKnownNames().find(lowerName); it != WellKnownNames().end())
        definition = it->second.toStdString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (definition.empty() && dot > 0) {
      const QString ext = name.mid(dot + 1);
      if (auto it = OwnExtensions().find(ext.toLower()); it != OwnExtensions().end())
        definition = it->second.toStdString();
      if (definition.empty()) definition = mapped(ext);
      if (definition.empty()) definition = mapped(ext.toLower());
      // A configuration file may be XML ("fonts.conf").
      if (definition == "conf.lang" && !MarkupDefinition(line).isEmpty())
        definition = MarkupDefinition(line).toStdString();
      // A manual page's section number is also a rotated log's ("syslog.1"), and
      // "READ.ME" is no macro file: only a first line of roff makes them roff.
      if (definition == "groff.lang" && !line.startsWith(QLatin1Char('.')) &&
          !line.startsWith(QLatin1Char('\'')))
        definition.clear();
    }
    // Then the first line: the interpreter it runs, the mode it names, its markup.
    if (definition.empty() && !line.isEmpty()) {
      QString found;
      if (const QString program = ShebangInterpreter(line); !program.isEmpty())
        found = InterpreterDefinition(program, map);
      if (found.isEmpty())
        if (const QString mode = ModeLineMode(line); !mode.isEmpty())
          found = InterpreterDefinition(mode, map);
      if (found.isEmpty()) found = MarkupDefinition(line);
      if (found.isEmpty()) {
        std::istringstream first(line.toStdString());
        const std::string language = srchilite::LanguageInfer().infer(first);
        if (!language.empty()) found = InterpreterDefinition(QString::fromStdString(language), map);
      }
      definition = found.toStdString();
    }
    // Then names that tell their language.
    if (definition.empty()) {
      if (auto it = WellKnownNames().find(lowerName); it != WellKnownNames().end())
        definition = it->second.toStdString();
      // "Dockerfile.dev"
      if (definition.empty() && (lowerName.startsWith(QLatin1String("dockerfile.")) ||
                                 lowerName.startsWith(QLatin1String("containerfile."))))
        definition = "dockerfile.lang";
      if (definition.empty()) definition = mapped(name);
      if (definition.empty()) definition = mapped(name.toLower());
    }
  } catch (...) {
    return {};
  }
  if (IsPlain(definition)) return {};
  const QString found = QString::fromStdString(definition);
  return IsDefinitionName(found) && !lib.DirOf(definition).empty() ? found : QString();
}

QString THighlighter::DefinitionOf(const QString& language) {
  const QString name = language.trimmed();
  if (name.isEmpty()) return {};
  if (name.endsWith(QLatin1String(".lang"))) {
    if (!IsDefinitionName(name)) return {};
    TLibrary& lib = Library();
    const std::lock_guard guard(lib.Lock);
    return lib.DirOf(name.toStdString()).empty() ? QString() : name;
  }
  TLibrary& lib = Library();
  const std::lock_guard guard(lib.Lock);
  const QString lower = name.toLower();
  std::string definition;
  try {
    srchilite::LangMap& map = lib.Map();
    // An extension names the language it gives a file ("pl" is Perl, "yml" YAML).
    if (auto it = OwnExtensions().find(lower); it != OwnExtensions().end())
      definition = it->second.toStdString();
    if (definition.empty()) definition = map.getMappedFileName(lower.toStdString());
    // A language by its definition's own name ("rust", which the map knows only by
    // its extension), or by a name its users call it ("c++", "bash", "make").
    if (definition.empty() && (lib.Own.count(lower.toStdString() + ".lang") ||
                               map.getMappedFileNames().count(lower.toStdString() + ".lang")))
      definition = lower.toStdString() + ".lang";
    if (definition.empty())
      if (auto it = Interpreters().find(lower); it != Interpreters().end())
        definition = it->second.toStdString();
  } catch (...) {
    return {};
  }
  const QString found = QString::fromStdString(definition);
  return IsPlain(definition) || !IsDefinitionName(found) || lib.DirOf(definition).empty() ? QString() : found;
}

QStringList THighlighter::Languages() {
  TLibrary& lib = Library();
  const std::lock_guard guard(lib.Lock);
  std::set<QString> names;
  try {
    // The map names languages and extensions alike; a language is its definition's
    // own name ("c" for "c.lang", "rust" for "rust.lang").
    for (const std::string& definition : lib.Map().getMappedFileNames())
      if (!IsPlain(definition) && definition.size() > 5)
        names.insert(QString::fromStdString(definition.substr(0, definition.size() - 5)));
  } catch (...) {
  }
  for (const std::string& definition : lib.Own)
    names.insert(QString::fromStdString(definition.substr(0, definition.size() - 5)));
  return QStringList(names.begin(), names.end());
}

std::vector<THighlighter::TLanguageInfo> THighlighter::LanguageTable() {
  // The candidates come from the tables; what each selects is asked of DefinitionOf
  // and LanguageFor themselves, so the list says what a run does with them.
  std::set<QString> names;
  std::set<QString> extensions;
  {
    TLibrary& lib = Library();
    const std::lock_guard guard(lib.Lock);
    try {
      srchilite::LangMap& map = lib.Map();
      for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second.empty()) continue;
        const QString key = QString::fromStdString(it->first);
        names.insert(key.toLower());
        extensions.insert(key);
      }
    } catch (...) {
    }
  }
  for (const auto& [ext, definition] : OwnExtensions()) {
    extensions.insert(ext);
    names.insert(ext);
  }
  for (const auto& [name, definition] : Interpreters())
    names.insert(name);
  const QStringList languages = Languages();
  for (const QString& language : languages)
    names.insert(language);

  std::vector<TLanguageInfo> table;
  std::map<QString, std::size_t> byDefinition;
  for (const QString& language : languages) {
    TLanguageInfo info;
    info.Name = language;
    info.Definition = DefinitionOf(language);
    byDefinition.emplace(info.Definition, table.size());
    table.push_back(std::move(info));
  }
  const auto entry = [&](const QString& definition) -> TLanguageInfo* {
    const auto it = byDefinition.find(definition);
    return definition.isEmpty() || it == byDefinition.end() ? nullptr : &table[it->second];
  };
  for (const QString& name : names)
    if (TLanguageInfo* info = entry(DefinitionOf(name))) info->Names << name;
  for (const QString& ext : extensions) {
    const QString file = QStringLiteral("name.") + ext;
    QString definition = LanguageFor(file, QString());
    // A manual page's section number selects roff only with a roff first line.
    if (definition.isEmpty()) definition = LanguageFor(file, QStringLiteral(".\\\""));
    if (TLanguageInfo* info = entry(definition)) info->Extensions << ext;
  }
  for (const auto& [name, definition] : WellKnownNames())
    if (TLanguageInfo* info = entry(LanguageFor(name, QString()))) info->FileNames << name;
  if (TLanguageInfo* info = entry(LanguageFor(QStringLiteral("dockerfile.dev"), QString())))
    info->FileNames << QStringLiteral("dockerfile.*");
  for (const auto& [name, definition] : Interpreters())
    if (TLanguageInfo* info =
            entry(LanguageFor(QStringLiteral("script"), QStringLiteral("#!/usr/bin/") + name)))
      info->FirstLine << name;
  for (TLanguageInfo& info : table)
    for (QStringList* list : {&info.Names, &info.Extensions, &info.FileNames, &info.FirstLine}) {
      list->removeDuplicates();
      list->sort();
    }
  return table;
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
      const std::string file = definition.toStdString();
      const std::string dir = lib.DirOf(file);
      if (dir.empty()) return;
      main = lib.Definitions.getHighlightState(dir, file);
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

bool THighlighter::RegexBlocksPerThread() {
  return RegexBlocksTaken.load() != 0;
}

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
