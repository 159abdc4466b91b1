#pragma once
// Which files git would ignore: the patterns of the .gitignore files of a tree and
// of its repository's info/exclude, matched as git matches them (byte for byte,
// letters case-sensitive, the last matching pattern of the nearest file deciding,
// nothing re-included below an ignored directory). The rules are read here rather
// than asked of git, so that a listing stays fast, needs no git installed and runs
// no program on the user's paths.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// git's wildcard match of pattern against text. With pathName, "*", "?" and a
// bracket expression never match a "/", and only "**" between slashes (or at
// either end) crosses directories; without it "*" is as good as "**".
bool GitWildMatch(std::string_view pattern, std::string_view text, bool pathName);

enum TGitIgnoreVerdict { gvNone, gvIgnored, gvIncluded };

// The patterns of one file.
class TGitIgnoreRules {
public:
  TGitIgnoreRules() = default;
  explicit TGitIgnoreRules(const QByteArray& text);

  bool Empty() const { return FPatterns.empty(); }
  // path is relative to the file's directory, its parts separated by "/", without a
  // leading or trailing one; basename is its last part. gvNone when no pattern
  // matches, else the verdict of the last one that does.
  TGitIgnoreVerdict Match(std::string_view path, std::string_view basename, bool isDir) const;

private:
  enum TKind { pkLiteral, pkSuffix, pkGlob };
  struct TPattern {
    std::string Text;
    TKind Kind = pkGlob;
    bool Negative = false;
    bool MustBeDir = false;
    bool Basename = false; // no "/" in it: matched against the last part at any depth
  };
  std::vector<TPattern> FPatterns;
};

// The rules in force while a walk goes down a tree: one level per directory entered.
// Each directory's .gitignore is read once, when the walk enters it.
class TGitIgnore {
public:
  // Starts in dir. When dir lies in a repository (a folder above it holds ".git"),
  // the repository's info/exclude and the .gitignore files from its root down to dir
  // apply too, and dir's entries are all ignored when one of those folders is.
  explicit TGitIgnore(const QString& dir);
  ~TGitIgnore();
  TGitIgnore(const TGitIgnore&) = delete;
  TGitIgnore& operator=(const TGitIgnore&) = delete;

  // Whether the entry name of the current directory is ignored. ".git" always is.
  bool IsIgnored(const QString& name, bool isDir);
  // Goes down into the subdirectory name of the current directory, found at path.
  // A subdirectory that holds ".git" is a repository of its own: the rules above it
  // no longer reach in.
  void Enter(const QString& path, const QString& name);
  void Leave();

private:
  struct TLevel;
  void Push(const QString& path, std::string rel, bool root);
  std::vector<std::unique_ptr<TLevel>> FLevels;
  bool FAllIgnored = false;
  std::string FPath; // the entry being matched, relative to its repository
};
