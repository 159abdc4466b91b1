#include "platform/GitIgnore.h"

#include "platform/FileName.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- The wildcard match ----

// Besides a plain result, a failed match can tell the stars before it that no other
// split can help: the text ran out (no star can give up less), or a single star met
// a "/" (only a "**" further back can still cross it). That keeps patterns with many
// stars from trying every split of the text.
enum TWild { wmMatch, wmNoMatch, wmAbortAll, wmAbortToStarStar };

bool IsGlobSpecial(unsigned char c) {
  return c == '*' || c == '?' || c == '[' || c == '\\';
}

bool InClass(std::string_view name, unsigned char c, bool& known) {
  known = true;
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
  const bool alpha = upper || lower;
  const bool graph = c > 0x20 && c < 0x7f;
  if (name == "alnum") return alpha || digit;
  if (name == "alpha") return alpha;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7f;
  if (name == "digit") return digit;
  if (name == "graph") return graph;
  if (name == "lower") return lower;
  if (name == "print") return graph || c == ' ';
  if (name == "punct") return graph && !alpha && !digit;
  if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
  if (name == "upper") return upper;
  if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  known = false;
  return false;
}

TWild DoWild(std::string_view pat, std::size_t pi, std::string_view text, std::size_t ti, bool pathName) {
  const std::size_t pn = pat.size(), tn = text.size();
  for (; pi < pn; ++pi, ++ti) {
    const auto pc = static_cast<unsigned char>(pat[pi]);
    if (ti >= tn && pc != '*') return wmAbortAll;
    const auto tc = ti < tn ? static_cast<unsigned char>(text[ti]) : 0;
    switch (pc) {
    case '\\':
      // A pattern that ends in a backslash never matches.
      if (++pi >= pn || static_cast<unsigned char>(pat[pi]) != tc) return wmNoMatch;
      break;
    case '?':
      if (pathName && tc == '/') return wmNoMatch;
      break;
    case '*': {
      bool matchSlash = !pathName;
      if (pi + 1 < pn && pat[pi + 1] == '*') {
        const std::size_t first = pi;
        while (pi + 1 < pn && pat[pi + 1] == '*')
          ++pi;
        const std::size_t after = pi + 1;
        const bool opens = first == 0 || pat[first - 1] == '/';
        const bool closes = after == pn || pat[after] == '/' ||
                            (pat[after] == '\\' && after + 1 < pn && pat[after + 1] == '/');
        if (opens && closes) {
          // "a/**/b" also matches "a/b": the "**/" may stand for no directory at all.
          if (after < pn && pat[after] == '/' && DoWild(pat, after + 1, text, ti, pathName) == wmMatch)
            return wmMatch;
          matchSlash = true;
        }
      }
      ++pi;
      if (pi == pn) {
        if (!matchSlash && text.find('/', ti) != std::string_view::npos) return wmNoMatch;
        return wmMatch;
      }
      if (!matchSlash && pat[pi] == '/') {
        // One star before a slash takes exactly the rest of this directory's name.
        const std::size_t slash = text.find('/', ti);
        if (slash == std::string_view::npos) return wmNoMatch;
        ti = slash;
        break;
      }
      while (ti < tn) {
        if (!IsGlobSpecial(static_cast<unsigned char>(pat[pi]))) {
          // What the star takes ends just before the next occurrence of the literal.
          const char want = pat[pi];
          while (ti < tn && (matchSlash || text[ti] != '/') && text[ti] != want)
            ++ti;
          // Not before the end: no later split of any star finds it either. Not
          // before a slash: only a "**" further back can still get past it.
          if (ti >= tn) return wmAbortAll;
          if (text[ti] != want) return wmAbortToStarStar;
        }
        const TWild m = DoWild(pat, pi, text, ti, pathName);
        if (m != wmNoMatch) {
          if (!matchSlash || m != wmAbortToStarStar) return m;
        } else if (!matchSlash && text[ti] == '/') {
          return wmAbortToStarStar;
        }
        ++ti;
      }
      return wmAbortAll;
    }
    case '[': {
      if (pathName && tc == '/') return wmNoMatch;
      if (++pi >= pn) return wmAbortAll;
      auto c = static_cast<unsigned char>(pat[pi]);
      bool negated = false;
      if (c == '!' || c == '^') {
        negated = true;
        if (++pi >= pn) return wmAbortAll;
        c = static_cast<unsigned char>(pat[pi]);
      }
      unsigned char prev = 0;
      bool matched = false;
      // The first member is taken as it is, so "[]a]" holds "]" and "a".
      do {
        if (c == '\\') {
          if (++pi >= pn) return wmAbortAll;
          c = static_cast<unsigned char>(pat[pi]);
          if (tc == c) matched = true;
        } else if (c == '-' && prev && pi + 1 < pn && pat[pi + 1] != ']') {
          c = static_cast<unsigned char>(pat[++pi]);
          if (c == '\\') {
            if (++pi >= pn) return wmAbortAll;
            c = static_cast<unsigned char>(pat[pi]);
          }
          if (tc <= c && tc >= prev) matched = true;
          c = 0; // a range's end does not begin another range
        } else if (c == '[' && pi + 1 < pn && pat[pi + 1] == ':') {
          const std::size_t s = pi + 2;
          std::size_t q = s;
          while (q < pn && pat[q] != ']')
            ++q;
          if (q >= pn) return wmAbortAll;
          if (q < s + 1 || pat[q - 1] != ':') {
            // No ":]": the "[" is a member like any other.
            pi = s - 2;
            c = '[';
            if (tc == c) matched = true;
          } else {
            bool known = false;
            if (InClass(pat.substr(s, q - 1 - s), tc, known)) matched = true;
            if (!known) return wmAbortAll;
            pi = q;
            c = 0;
          }
        } else if (tc == c) {
          matched = true;
        }
        prev = c;
        if (++pi >= pn) return wmAbortAll; // an open bracket matches nothing
        c = static_cast<unsigned char>(pat[pi]);
      } while (c != ']');
      if (matched == negated) return wmNoMatch;
      break;
    }
    default:
      if (tc != pc) return wmNoMatch;
      break;
    }
  }
  return ti < tn ? wmNoMatch : wmMatch;
}

// ---- Reading the files ----

// A small regular file's bytes; nothing for anything else (a FIFO would block the
// listing, a device would never end). A .gitignore in the tree is not followed
// when it is a link, as git does not follow it.
QByteArray ReadRulesFile(const QString& path, bool followLink) {
  constexpr qint64 MaxSize = 8 << 20;
  struct stat st {};
  int error = 0;
  const int fd = OpenRegularFile(path, st, error, O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return {};
  QByteArray bytes;
  if (st.st_size <= MaxSize) {
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
      if (n <= 0) break;
      done += n;
    }
    bytes.truncate(done);
  }
  ::close(fd);
  return bytes;
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

QString ResolveAgainst(const QString& base, const QByteArray& target) {
  const QString t = DecodeFileName(target.trimmed());
  return t.startsWith(u'/') ? t : base + u'/' + t;
}

// The repository's own folder: ".git" itself, or where a ".git" file (a worktree,
// a submodule) points; its info/exclude lives in the common folder a worktree
// shares with its main repository.
QString ExcludeFileOf(const QString& root) {
  const QString dotGit = root + QStringLiteral("/.git");
  QString gitDir = dotGit;
  if (!DirectoryExists(dotGit)) {
    const QByteArray link = ReadRulesFile(dotGit, true);
    if (!link.startsWith("gitdir:")) return {};
    gitDir = ResolveAgainst(root, link.mid(7));
  }
  const QByteArray common = ReadRulesFile(gitDir + QStringLiteral("/commondir"), true);
  if (!common.trimmed().isEmpty()) gitDir = ResolveAgainst(gitDir, common);
  return gitDir + QStringLiteral("/info/exclude");
}

QString RealPath(const QString& dir) {
  char* real = ::realpath(EncodeFileName(dir).constData(), nullptr);
  if (!real) return AbsolutePath(dir);
  QString path = DecodeFileName(real);
  ::free(real);
  return path;
}

} // namespace

bool GitWildMatch(std::string_view pattern, std::string_view text, bool pathName) {
  return DoWild(pattern, 0, text, 0, pathName) == wmMatch;
}

// ---- TGitIgnoreRules ----

TGitIgnoreRules::TGitIgnoreRules(const QByteArray& text) {
  std::string_view rest(text.constData(), static_cast<std::size_t>(text.size()));
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  while (!rest.empty()) {
    const std::size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Trailing blanks go; a blank after a backslash is part of the pattern.
    std::size_t trailing = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ' ') {
        if (trailing == std::string_view::npos) trailing = i;
        continue;
      }
      if (line[i] == '\\') ++i;
      trailing = std::string_view::npos;
    }
    if (trailing != std::string_view::npos) line = line.substr(0, trailing);
    TPattern p;
    if (!line.empty() && line.front() == '!') {
      p.Negative = true;
      line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
      p.MustBeDir = true;
      line.remove_suffix(1);
    }
    p.Basename = line.find('/') == std::string_view::npos;
    if (!p.Basename && line.front() == '/') line.remove_prefix(1);
    if (line.empty()) continue;
    p.Text = std::string(line);
    const bool wild = std::any_of(p.Text.begin(), p.Text.end(),
                                  [](char c) { return IsGlobSpecial(static_cast<unsigned char>(c)); });
    if (!wild)
      p.Kind = pkLiteral;
    else if (p.Basename && p.Text.size() > 1 && p.Text[0] == '*' &&
             std::none_of(p.Text.begin() + 1, p.Text.end(),
                          [](char c) { return IsGlobSpecial(static_cast<unsigned char>(c)); }))
      p.Kind = pkSuffix;
    FPatterns.push_back(std::move(p));
  }
}

TGitIgnoreVerdict TGitIgnoreRules::Match(std::string_view path, std::string_view basename, bool isDir) const {
  for (auto it = FPatterns.rbegin(); it != FPatterns.rend(); ++it) {
    const TPattern& p = *it;
    if (p.MustBeDir && !isDir) continue;
    const std::string_view text = p.Basename ? basename : path;
    bool hit = false;
    switch (p.Kind) {
    case pkLiteral:
      hit = text == p.Text;
      break;
    case pkSuffix:
      hit = text.size() >= p.Text.size() - 1 &&
            text.substr(text.size() - (p.Text.size() - 1)) == std::string_view(p.Text).substr(1);
      break;
    case pkGlob:
      hit = GitWildMatch(p.Text, text, !p.Basename);
      break;
    }
    if (hit) return p.Negative ? gvIncluded : gvIgnored;
  }
  return gvNone;
}

// ---- TGitIgnore ----

struct TGitIgnore::TLevel {
  std::string Rel; // this directory relative to its repository: "" or ending in "/"
  TGitIgnoreRules Rules;
  bool Root = false;
  TGitIgnoreRules Exclude; // a root's info/exclude, below every .gitignore
};

TGitIgnore::TGitIgnore(const QString& dir) {
  const QString start = RealPath(dir);
  QString root;
  for (QString at = start;;) {
    if (Exists(at + QStringLiteral("/.git"))) {
      root = at;
      break;
    }
    const qsizetype slash = at.lastIndexOf(u'/');
    if (slash <= 0) break;
    at.truncate(slash);
  }
  if (root.isEmpty() && Exists(QStringLiteral("/.git"))) root = QStringLiteral("/");
  if (root.isEmpty()) {
    Push(start, {}, true);
    return;
  }
  Push(root, {}, true);
  QString path = root == QStringLiteral("/") ? QString() : root;
  const QStringList parts = start.mid(path.size()).split(u'/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    // Nothing below an ignored directory comes back, whatever its own rules say.
    if (IsIgnored(part, true)) {
      FAllIgnored = true;
      return;
    }
    path += u'/' + part;
    Push(path, FLevels.back()->Rel + EncodeFileName(part).toStdString() + '/', false);
  }
}

TGitIgnore::~TGitIgnore() = default;

void TGitIgnore::Push(const QString& path, std::string rel, bool root) {
  auto level = std::make_unique<TLevel>();
  level->Rel = std::move(rel);
  level->Root = root;
  level->Rules = TGitIgnoreRules(ReadRulesFile(path + QStringLiteral("/.gitignore"), false));
  if (root) {
    const QString exclude = ExcludeFileOf(path);
    if (!exclude.isEmpty()) level->Exclude = TGitIgnoreRules(ReadRulesFile(exclude, true));
  }
  FLevels.push_back(std::move(level));
}

void TGitIgnore::Enter(const QString& path, const QString& name) {
  if (Exists(path + QStringLiteral("/.git")))
    Push(path, {}, true);
  else
    Push(path, FLevels.back()->Rel + EncodeFileName(name).toStdString() + '/', false);
}

void TGitIgnore::Leave() {
  if (FLevels.size() > 1) FLevels.pop_back();
}

bool TGitIgnore::IsIgnored(const QString& name, bool isDir) {
  if (FAllIgnored || name == QStringLiteral(".git")) return true;
  const TLevel& top = *FLevels.back();
  FPath = top.Rel;
  const std::size_t nameAt = FPath.size();
  FPath += EncodeFileName(name).toStdString();
  const std::string_view path(FPath), basename = path.substr(nameAt);
  // The nearest .gitignore with a matching pattern decides, then info/exclude.
  for (std::size_t i = FLevels.size(); i-- > 0;) {
    const TLevel& level = *FLevels[i];
    if (!level.Rules.Empty())
      if (const auto v = level.Rules.Match(path.substr(level.Rel.size()), basename, isDir); v != gvNone)
        return v == gvIgnored;
    if (level.Root) return level.Exclude.Match(path, basename, isDir) == gvIgnored;
  }
  return false;
}
