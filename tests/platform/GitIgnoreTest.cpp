/*
 * Pins down the ignore rules at three levels: a pattern against a path, the lines of one rule text
 * against a path, and the rule files of a folder tree combined. The first two run tables of cases
 * with fixed answers. The folder tests lay out a tree on disk, start a TGitIgnore in one of its
 * folders and compare its verdicts for names in that folder. The last test has no fixed answers:
 * it asks git once about a whole tree, then starts a TGitIgnore in each folder and holds it to
 * what git said.
 */
#include "platform/GitIgnore.h"
#include "TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct TWildCase {
  const char* Pattern;
  const char* Text;
  // True when Text is a path, whose slashes a single star may not cross; false when it is one
  // name, in which a slash is a character like others. So "*" against "a/b" fails with true and
  // matches with false.
  bool PathName;
  bool Match;
};

} // namespace

TEST(GitWildMatch, MatchesAsGitMatches) {
  const TWildCase cases[] = {
      {"*.o", "a.o", true, true},
      {"*.TXT", "a.txt", true, false}, // letters keep their case
      {"*", "a/b", true, false},       // a star stays in its directory
      {"*", "a/b", false, true},       // unless the path is a name only
      {"a?c", "abc", true, true},
      {"a?c", "a/c", true, false},
      {"?", "\xC3\xA9", true, false}, // one byte, not one character
      {"??", "\xC3\xA9", true, true},
      {"[a-c]x", "bx", true, true},
      {"[a-c]x", "dx", true, false},
      {"[!a-c]x", "dx", true, true},
      {"[!a-c]x", "bx", true, false},
      {"[^a]", "b", true, true},
      {"[]a]", "]", true, true}, // a "]" first is a member
      {"[]a]", "a", true, true},
      {"[a-]", "-", true, true},
      {"a[/]b", "a/b", true, false},
      {"[[:digit:]]*", "1abc", true, true},
      {"[[:upper:]]", "a", true, false},
      {"[[:bogus:]]", "a", true, false},
      {"[abc", "a", true, false}, // an open bracket matches nothing
      {"\\*", "*", true, true},
      {"\\*", "a", true, false},
      {"a\\", "a", true, false}, // nor does a pattern that ends in a backslash
      {"\\[a]", "[a]", true, true},
      {"**/foo", "foo", true, true},
      {"**/foo", "a/b/foo", true, true},
      {"**/foo", "afoo", true, false},
      {"a/**", "a/b/c", true, true},
      {"a/**", "a", true, false},
      {"a/**/b", "a/b", true, true},
      {"a/**/b", "a/x/y/b", true, true},
      {"a/**/b", "a/xb", true, false},
      {"a**b", "a/x/b", true, false}, // "**" inside a name is a plain star
      {"a**b", "axxb", true, true},
      {"a/*/b", "a/x/b", true, true},
      {"a/*/b", "a/x/y/b", true, false},
      {"*a*a*a*a*a*a*a*a*c", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true, false},
      {"**/a/**/a/**/a/**/c", "a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/b", true, false},
  };
  for (const TWildCase& c : cases)
    EXPECT_EQ(GitWildMatch(c.Pattern, c.Text, c.PathName), c.Match)
        << c.Pattern << " / " << c.Text << (c.PathName ? " (path)" : "");
}

TEST(GitIgnoreRules, ReadsTheLinesOfAFileAsGitDoes) {
  const struct {
    const char* Rules;
    const char* Path;
    bool IsDir;
    // gvNone means that no line matched, gvIncluded that the last matching line began with "!".
    // The two must stay apart: "keep.log" after "*.log" and "!keep.log" is gvIncluded, a decision,
    // while an unmatched name leaves the question open.
    TGitIgnoreVerdict Verdict;
  } cases[] = {
      {"# comment\n\nfoo\n", "foo", false, gvIgnored},
      {"#foo\n", "#foo", false, gvNone},
      {"\\#foo\n", "#foo", false, gvIgnored},
      {"foo  \n", "foo", false, gvIgnored},   // trailing blanks go
      {"foo\\ \n", "foo ", false, gvIgnored}, // unless escaped
      {"foo\\ \n", "foo", false, gvNone},
      {"foo\r\n", "foo", false, gvIgnored},
      {"\xEF\xBB\xBF"
       "foo\n",
       "foo", false, gvIgnored},
      {"\\!bang\n", "!bang", false, gvIgnored},
      {"*.log\n!keep.log\n", "keep.log", false, gvIncluded},
      {"*.log\n!keep.log\n", "x.log", false, gvIgnored},
      {"!keep.log\n*.log", "keep.log", false, gvIgnored}, // the last match wins
      {"build/\n", "build", true, gvIgnored},
      {"build/\n", "build", false, gvNone},
      {"build/\n", "a/build", true, gvIgnored}, // a name matches at any depth
      {"/root.txt\n", "root.txt", false, gvIgnored},
      {"/root.txt\n", "sub/root.txt", false, gvNone},
      {"doc/*.html\n", "doc/a.html", false, gvIgnored},
      {"doc/*.html\n", "x/doc/a.html", false, gvNone}, // a middle slash anchors too
      {"doc/*.html\n", "doc/sub/a.html", false, gvNone},
      {"**/tmp\n", "a/b/tmp", true, gvIgnored},
      {"foo/**\n", "foo/x", false, gvIgnored},
      {"foo/**\n", "foo", true, gvNone},
      {"   \n!\n/\n", "x", false, gvNone},
      {"*.o\n", "A.O", false, gvNone},
  };
  for (const auto& c : cases) {
    const std::string_view path(c.Path);
    // Match takes the whole path and its last name. For "x/doc/a.html" the last slash is at 5 and
    // the name is "a.html"; a path without a slash is its own name.
    const std::size_t slash = path.rfind('/');
    const std::string_view basename = slash == std::string_view::npos ? path : path.substr(slash + 1);
    EXPECT_EQ(TGitIgnoreRules(c.Rules).Match(path, basename, c.IsDir), c.Verdict)
        << c.Rules << " / " << c.Path;
  }
}

namespace {

// Names relative to a tree, and whether the rules starting at dir ignore each entry.
std::map<QString, bool> Verdicts(const QString& dir, const QStringList& names) {
  // The object starts in dir and enters no other folder, so rules from above dir must be found by
  // the constructor or the queries. A name that isn't on disk is asked about as a file, so tests
  // create just those entries that must count as folders.
  TGitIgnore rules(dir);
  std::map<QString, bool> out;
  for (const QString& name : names)
    out[name] = rules.IsIgnored(name, DirectoryExists(dir + u'/' + name));
  return out;
}

} // namespace

// From "deep", "a.o" meets "*.o" of the root and then "!*.o" of "sub", and the nearer file
// decides: not ignored. "x.secret" is caught there by the exclude file, which reaches every depth.
// "logs/.gitignore" says "!*", but its folder is ignored by the root, so that line has no effect.
TEST(GitIgnore, TakesTheRulesOfTheRepositoryAboveTheStart) {
  TFileTree tree;
  tree.Bytes("repo/.git/info/exclude", "*.secret\n");
  tree.Bytes("repo/.gitignore", "*.o\n/build/\nlogs/\n");
  tree.Bytes("repo/sub/.gitignore", "!*.o\n/local.txt\n");
  tree.Dir("repo/sub/deep/local.txt");
  tree.Dir("repo/build");
  tree.Dir("repo/logs/inner");
  tree.Bytes("repo/logs/.gitignore", "!*\n");
  const std::map<QString, bool> top = {
      {"a.o", true}, {"build", true}, {"x.secret", true}, {".git", true}, {"a.txt", false}};
  EXPECT_EQ(Verdicts(tree.Abs("repo"), {"a.o", "build", "x.secret", ".git", "a.txt"}), top);
  // The deeper file wins over the root's; an anchored pattern keeps to its folder.
  const std::map<QString, bool> deep = {{"a.o", false}, {"local.txt", false}, {"x.secret", true}};
  EXPECT_EQ(Verdicts(tree.Abs("repo/sub/deep"), {"a.o", "local.txt", "x.secret"}), deep);
  const std::map<QString, bool> sub = {{"local.txt", true}, {"build", false}};
  EXPECT_EQ(Verdicts(tree.Abs("repo/sub"), {"local.txt", "build"}), sub);
  // Below an ignored folder nothing comes back.
  const std::map<QString, bool> logs = {{"inner", true}, {"a.txt", true}};
  EXPECT_EQ(Verdicts(tree.Abs("repo/logs"), {"inner", "a.txt"}), logs);
}

// The start is "below" and no folder of the tree holds a .git, so the "*.txt" one level up must
// not be read. This needs the tree itself to lie outside a repository; inside one, the file above
// would count.
TEST(GitIgnore, OutsideARepositoryOnlyTheTreesOwnFilesCount) {
  TFileTree tree;
  tree.Bytes("plain/.gitignore", "*.txt\n");
  tree.Bytes("plain/below/.gitignore", "*.log\n");
  const std::map<QString, bool> below = {{"a.txt", false}, {"a.log", true}};
  EXPECT_EQ(Verdicts(tree.Abs("plain/below"), {"a.txt", "a.log"}), below);
}

// Here .git is a file, not a folder. Its gitdir line, taken relative to "w", leads to
// main/.git/worktrees/w; commondir there says "../..", which gives main/.git and so the
// info/exclude that holds "*.mine".
TEST(GitIgnore, AWorktreeFindsTheExcludeFileOfItsMainRepository) {
  TFileTree tree;
  tree.Bytes("main/.git/info/exclude", "*.mine\n");
  tree.Bytes("main/.git/worktrees/w/commondir", "../..\n");
  tree.Bytes("w/.git", "gitdir: ../main/.git/worktrees/w\n");
  tree.Bytes("w/.gitignore", "*.o\n");
  const std::map<QString, bool> w = {{"x.mine", true}, {"x.o", true}, {"x.c", false}};
  EXPECT_EQ(Verdicts(tree.Abs("w"), {"x.mine", "x.o", "x.c"}), w);
}

// Enter and Leave work as a pair. Entering a folder with its own .git puts the outer "*.o" out of
// force and brings in "*.x"; after Leave the inner rules must be gone again.
TEST(GitIgnore, ANestedRepositoryKeepsItsOwnRules) {
  TFileTree tree;
  tree.Bytes("outer/.gitignore", "*.o\n");
  tree.Dir("outer/.git");
  tree.Bytes("outer/inner/.git/info/exclude", "*.x\n");
  TGitIgnore rules(tree.Abs("outer"));
  EXPECT_TRUE(rules.IsIgnored("a.o", false));
  rules.Enter(tree.Abs("outer/inner"), "inner");
  EXPECT_FALSE(rules.IsIgnored("a.o", false));
  EXPECT_TRUE(rules.IsIgnored("a.x", false));
  rules.Leave();
  EXPECT_FALSE(rules.IsIgnored("a.x", false));
}

namespace {

// A tree of tricky cases for git to judge.
const char* const RootRules = "# comment\n"
                              "*.o\n"
                              "!important.o\n"
                              "/rootonly.txt\n"
                              "build/\n"
                              "!build/keep.txt\n"
                              "doc/*.html\n"
                              "**/cache\n"
                              "out/**\n"
                              "!out/keep/\n"
                              "a/**/z.txt\n"
                              "*.tmp\\ \n"
                              "trail.txt   \n"
                              "\\#hash.txt\n"
                              "\\!bang.txt\n"
                              "[a-c]x.dat\n"
                              "[!a-c]y.dat\n"
                              "name?.q\n"
                              "*.[ch]pp\n"
                              "dir1/sub*/\n"
                              "nest/*\n"
                              "!nest/inner\n"
                              "nest/inner/*\n"
                              "!nest/inner/keep.txt\n"
                              "CaseFile.TXT\r\n"
                              "[[:digit:]][[:alpha:]].n\n"
                              "**/deep/**/leaf\n";

// Paths that the rules should catch stand beside near misses, and folders exist only through the
// files in them. "build/f" makes a folder for "build/" to match, while "x/build" is a file of that
// name, which the rule must pass over.
const char* const Files[] = {"a.o",
                             "important.o",
                             "src/a.o",
                             "src/gen/x.c",
                             "gen/x.c",
                             "rootonly.txt",
                             "src/rootonly.txt",
                             "build/f",
                             "build/keep.txt",
                             "src/build/f",
                             "x/build",
                             "doc/a.html",
                             "doc/sub/a.html",
                             "src/doc/a.html",
                             "cache/f",
                             "deep/er/cache/f",
                             "out/f",
                             "out/keep/f.txt",
                             "a/z.txt",
                             "a/b/z.txt",
                             "a/b/c/z.txt",
                             "a/b/y.txt",
                             "x.tmp ",
                             "x.tmp",
                             "trail.txt",
                             "#hash.txt",
                             "!bang.txt",
                             "ax.dat",
                             "dx.dat",
                             "ay.dat",
                             "dy.dat",
                             "name1.q",
                             "name12.q",
                             "x.cpp",
                             "x.hpp",
                             "x.ipp",
                             "dir1/subA/f",
                             "dir1/sub/f",
                             "dir1/other/f",
                             "nest/f",
                             "nest/inner/f",
                             "nest/inner/keep.txt",
                             "CaseFile.TXT",
                             "casefile.txt",
                             "x.secret",
                             "src/private/p.txt",
                             "src/debug.log",
                             "src/other.log",
                             "1a.n",
                             "a1.n",
                             "deep/x/y/leaf",
                             "deep/leaf",
                             "q/deep/leaf/f",
                             "src/keep.o",
                             "src/sub/more.o"};

QString Git() {
  return QStandardPaths::findExecutable(QStringLiteral("git"));
}

// The paths (files and folders, relative to root) that git says it ignores.
std::set<QString> GitIgnored(const QString& root, const QStringList& paths) {
  QProcess git;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // No user's or system's settings: no global excludes file, no ignorecase.
  env.insert("HOME", root + "/.git");
  // git looks for git/config and git/ignore under this folder, so HOME alone would not shut out a
  // user's excludes.
  env.insert("XDG_CONFIG_HOME", root + "/.git");
  env.insert("GIT_CONFIG_NOSYSTEM", "1");
  git.setProcessEnvironment(env);
  // With -z, paths go in and come out ended by a zero byte and unquoted, so names with blanks or
  // odd characters can be compared as they are.
  git.start(Git(), {"-C", root, "check-ignore", "--no-index", "--stdin", "-z"});
  git.write(paths.join(QChar(0)).toUtf8() + QByteArray(1, '\0'));
  // git reads paths until its input ends; left open, the channel would keep it waiting until the
  // timeout below.
  git.closeWriteChannel();
  // The exit code is not tested, since check-ignore returns 1 when it finds no ignored path.
  EXPECT_TRUE(git.waitForFinished(60000));
  std::set<QString> out;
  for (const QByteArray& p : git.readAllStandardOutput().split('\0'))
    if (!p.isEmpty()) out.insert(QString::fromUtf8(p));
  return out;
}

// Adds a folder before its contents, as paths relative to root with "/" between names, the form in
// which git prints them back. Hidden entries are included, so the .gitignore files are judged as
// well.
void Collect(const QString& root, const QString& rel, QStringList& paths) {
  const QDir dir(rel.isEmpty() ? root : root + u'/' + rel);
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    // TGitIgnore ignores .git without a rule for it, so it is no case for comparing rules.
    if (name == ".git") continue;
    const QString path = rel.isEmpty() ? name : rel + u'/' + name;
    paths << path;
    if (QFileInfo(root + u'/' + path).isDir()) Collect(root, path, paths);
  }
}

} // namespace

// git as the oracle: from every folder of the tree, each entry's verdict is git's.
TEST(GitIgnore, AgreesWithGitOnATreeOfTrickyCases) {
  if (Git().isEmpty()) GTEST_SKIP() << "git is not installed";
  TFileTree tree;
  const QString root = tree.Abs("repo");
  QDir().mkpath(root);
  QProcess init;
  init.start(Git(), {"init", "-q", root});
  ASSERT_TRUE(init.waitForFinished(60000));
  ASSERT_EQ(init.exitCode(), 0);
  // Written after git init, whose template may put an info/exclude of its own there.
  tree.Bytes("repo/.git/info/exclude", "*.secret\nsrc/private/\n");
  tree.Bytes("repo/.gitignore", RootRules);
  tree.Bytes("repo/src/.gitignore", "!*.o\n/gen/\n*.log\n!debug.log\nsub/*.o\n");
  tree.Bytes("repo/a/b/.gitignore", "!z.txt\n");
  tree.Bytes("repo/build/.gitignore", "!*\n");
  for (const char* f : Files)
    tree.File(QString("repo/") + f);

  QStringList paths;
  Collect(root, {}, paths);
  const std::set<QString> ignored = GitIgnored(root, paths);
  ASSERT_FALSE(ignored.empty());
  EXPECT_TRUE(ignored.count("x.tmp ") && !ignored.count("x.tmp")) << "a tree of names git did not see";

  // The root is not among the collected paths, so it is put in first.
  QStringList dirs{QString()};
  for (const QString& p : paths)
    if (QFileInfo(root + u'/' + p).isDir()) dirs << p;
  for (const QString& dir : dirs) {
    // A fresh object for each folder, with no Enter, makes each start find the rules above it
    // unaided, also inside an ignored folder such as "build".
    TGitIgnore rules(dir.isEmpty() ? root : root + u'/' + dir);
    for (const QString& p : paths) {
      const qsizetype slash = p.lastIndexOf(u'/');
      // Only direct entries of dir are asked about: "src/gen/x.c" has its last slash at 7, so it
      // is judged from "src/gen" as "x.c".
      if ((slash < 0 ? QString() : p.left(slash)) != dir) continue;
      const QString name = p.mid(slash + 1);
      EXPECT_EQ(rules.IsIgnored(name, QFileInfo(root + u'/' + p).isDir()), ignored.count(p) > 0)
          << p.toStdString() << " from " << (dir.isEmpty() ? "the root" : dir.toStdString());
    }
  }
}
