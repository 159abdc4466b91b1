#include "highlight/HighlightStyle.h"
#include "highlight/Highlighter.h"
#include "TestUtil.h"

#include <QFile>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The line with each styled range wrapped in brackets with its kind's letter:
// "[K:return] [S:\"a\"];".
QString Marked(const QString& line, const std::vector<THighlightRange>& ranges) {
  static const char letters[] = "PKTCSNRVAXH";
  QString out;
  int at = 0;
  for (const THighlightRange& r : ranges) {
    out += line.mid(at, r.Start - at);
    out += QStringLiteral("[%1:%2]").arg(QChar(QLatin1Char(letters[r.Kind])), line.mid(r.Start, r.Length));
    at = r.Start + r.Length;
  }
  return out + line.mid(at);
}

// Highlights lines one after the other, each from the state the one before left.
QStringList MarkAll(const THighlighter& h, const QStringList& lines, THighlightState state = {}) {
  QStringList out;
  for (const QString& line : lines)
    out << Marked(line, h.Line(line, state));
  return out;
}

TEST(HighlighterTest, FindsTheLanguageByNameThenByFirstLine) {
  struct Case {
    const char* name;
    const char* firstLine;
    const char* definition;
  } cases[] = {
      {"src/main.c", "", "c.lang"},
      {"include/vector.H", "", "cpp.lang"},
      {"Makefile", "", "makefile.lang"},
      {"build/makefile", "all: x", "makefile.lang"},
      {"script.py", "", "python.lang"},
      {"configure-helper", "#!/bin/sh", "sh.lang"},
      {"tool", "#!/usr/bin/env python3", "python.lang"},
      {"helper", "# -*- mode: python -*-", "python.lang"},
      {"data.xyz", "", ""},           // unknown: plain
      {"notes.txt", "#!/bin/sh", ""}, // the library's plain-text files stay plain
      {"README", "Hello", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(THighlighter::LanguageFor(QString::fromUtf8(c.name), QString::fromUtf8(c.firstLine)),
              QString::fromUtf8(c.definition))
        << c.name;
}

TEST(HighlighterTest, ALanguageFromTheSettingsNeverNamesAFileOutsideTheLibrary) {
  EXPECT_EQ(THighlighter::DefinitionOf("c"), "c.lang");
  EXPECT_EQ(THighlighter::DefinitionOf("Python"), "python.lang");
  EXPECT_EQ(THighlighter::DefinitionOf("cpp.lang"), "cpp.lang");
  for (const char* hostile :
       {"../../../etc/passwd", "/etc/ssl/x.lang", "../c.lang", "nohilite", "nolanguage", ""})
    EXPECT_EQ(THighlighter::DefinitionOf(QString::fromUtf8(hostile)), QString()) << hostile;
  // Rust by its name, which the library's map knows only by its extension.
  EXPECT_EQ(THighlighter::DefinitionOf("rust"), "rust.lang");
  EXPECT_EQ(THighlighter::DefinitionOf("Perl"), "perl.lang");
  EXPECT_EQ(THighlighter::DefinitionOf("c++"), "cpp.lang");
  EXPECT_TRUE(THighlighter::Languages().contains("rust"));
  for (const QString& language : THighlighter::Languages())
    EXPECT_FALSE(THighlighter::DefinitionOf(language).isEmpty()) << language.toStdString();
  EXPECT_TRUE(THighlighter::Languages().contains("c"));
  EXPECT_TRUE(THighlighter::Languages().contains("python"));
  EXPECT_FALSE(THighlighter::Languages().contains("nohilite"));
}

TEST(HighlighterTest, StylesLinesAndCarriesCommentsAndStringsAcrossThem) {
  struct Case {
    const char* definition;
    QStringList lines;
    QStringList marked;
  } cases[] = {
      // A comment over three lines: the middle one is comment throughout.
      {"c.lang",
       {"int x; /* begins", "   goes on", "ends */ return 0;"},
       {"[T:int] x; [C:/* begins]", "[C:   goes on]", "[C:ends */] [K:return] [N:0];"}},
      // An escaped quote does not end the string.
      {"c.lang", {R"(s = "a\"b"; n = 0x1F;)"}, {R"(s = [S:"a\"b"]; n = [N:0x1F];)"}},
      {"c.lang", {"#include <stdio.h>"}, {"[R:#include] [S:<stdio.h>]"}},
      // Offsets count UTF-16 units, also past Japanese text and beyond the BMP.
      {"c.lang", {"/* 日本語のコメント */ int y;"}, {"[C:/* 日本語のコメント */] [T:int] y;"}},
      {"python.lang",
       {"def f():  # 𠮷野家", "    return 'ö'"},
       {"[K:def] f():  [C:# 𠮷野家]", "    [K:return] [S:'ö']"}},
      {"makefile.lang", {"# build", "all: x"}, {"[C:# build]", "all: x"}},
      // A link or a mail address inside a comment is the comment's, as the text around it.
      {"c.lang",
       {"/* see", "   <https://www.gnu.org/licenses/>.  */", "// mail <bug@example.org> now"},
       {"[C:/* see]", "[C:   <https://www.gnu.org/licenses/>.  */]", "[C:// mail <bug@example.org> now]"}},
  };
  for (const Case& c : cases) {
    const THighlighter h(c.definition);
    ASSERT_TRUE(h.Valid()) << c.definition;
    EXPECT_EQ(MarkAll(h, c.lines), c.marked) << c.definition << ": " << c.lines.join('|').toStdString();
  }
}

TEST(HighlighterTest, ASavedStateResumesInTheMiddleOfAComment) {
  const THighlighter h("c.lang");
  const QStringList lines = {"int a; /* one", "two", "three */ int b;", "int c;"};
  // Walk to the start of the third line, keep the state, and resume from it as a
  // page that starts there would; the lines before must not be read again.
  THighlightState state;
  h.Line(lines[0], state);
  h.Line(lines[1], state);
  const THighlightState saved = state;
  const QStringList straight = MarkAll(h, lines).mid(2);
  h.Line(u"more text that must not disturb the saved state", state);
  EXPECT_EQ(MarkAll(h, lines.mid(2), saved), straight);
  EXPECT_EQ(straight.first(), "[C:three */] [T:int] b;");
  EXPECT_FALSE(saved.AtStart());
  EXPECT_TRUE(THighlightState().AtStart());
}

TEST(HighlighterTest, AnUnknownDefinitionLeavesEveryLinePlain) {
  for (const char* definition : {"no-such-language.lang", "../etc/passwd", ""}) {
    const THighlighter h(definition);
    EXPECT_FALSE(h.Valid()) << definition;
    THighlightState state;
    EXPECT_TRUE(h.Line(u"int main() { return 0; }", state).empty());
  }
}

TEST(HighlightStyleTest, BlackAndWhiteUsesFacesColourAddsInk) {
  EXPECT_EQ(HighlightStyleOf(hkKeyword, hmOff), THighlightStyle());
  EXPECT_TRUE(HighlightStyleOf(hkKeyword, hmMono).Bold);
  EXPECT_TRUE(HighlightStyleOf(hkComment, hmMono).Italic);
  EXPECT_EQ(HighlightStyleOf(hkString, hmMono).Color, QColor(Qt::black));
  for (THighlightKind kind : {hkKeyword, hkType, hkComment, hkString, hkNumber, hkPreproc}) {
    const THighlightStyle mono = HighlightStyleOf(kind, hmMono);
    const THighlightStyle color = HighlightStyleOf(kind, hmColor);
    // Colour never changes a face, so rows break alike in both modes.
    EXPECT_EQ(color.Bold, mono.Bold);
    EXPECT_EQ(color.Italic, mono.Italic);
    EXPECT_NE(color.Color, QColor(Qt::black)) << kind;
    // Dark enough to read on paper.
    EXPECT_LT(color.Color.lightness(), 110) << kind;
  }
  EXPECT_EQ(HighlightStyleOf(hkPlain, hmColor), THighlightStyle());
}

// Lua's long brackets end with as many "=" as they began with: the library makes a
// state for each while it highlights, and such a language stays on one thread.
TEST(HighlighterTest, TellsALanguageThatMakesStatesAsItGoes) {
  EXPECT_TRUE(THighlighter("lua.lang").MakesStates());
  for (const char* definition : {"c.lang", "cpp.lang", "sh.lang", "python.lang", "makefile.lang"})
    EXPECT_FALSE(THighlighter(definition).MakesStates()) << definition;
}

} // namespace

namespace {

// A word of 512 characters after some code, the kind of line that runs the
// identifier expressions of the C family out of stack; in Scala a long dotted chain.
QString LongWordLine(const char* definition) {
  if (QLatin1String(definition) == QLatin1String("scala.lang"))
    return QStringLiteral("val chain = ") + QStringLiteral("a.").repeated(300) + QStringLiteral("b");
  return QStringLiteral("static const char *modulus = \"") + QStringLiteral("c0ffee42").repeated(64) +
         QStringLiteral("\";");
}

const char* const LongWordDefinitions[] = {"c.lang",    "cpp.lang",    "csharp.lang", "java.lang",
                                           "d.lang",    "groovy.lang", "haxe.lang",   "upc.lang",
                                           "vala.lang", "scala.lang"};

} // namespace

TEST(HighlighterTest, ALineTheLibraryCannotMatchPrintsPlainAndTheFileGoesOn) {
  for (const char* definition : LongWordDefinitions) {
    SCOPED_TRACE(definition);
    const THighlighter h(QString::fromUtf8(definition));
    ASSERT_TRUE(h.Valid());
    // A comment opened before the line stays open over it, and closes after it.
    THighlightState state;
    EXPECT_FALSE(h.Line(QStringLiteral("/* opened"), state).empty());
    bool gaveUp = true;
    const QString inComment = QStringLiteral("  ") + QStringLiteral("c0ffee42").repeated(64);
    const auto commented = h.Line(inComment, state, &gaveUp);
    EXPECT_FALSE(gaveUp);
    ASSERT_EQ(commented.size(), 1u);
    EXPECT_EQ(commented[0].Kind, hkComment);
    EXPECT_FALSE(h.Line(QStringLiteral("closed */"), state).empty());

    // The long word and what follows it print plain, and the library's failure is
    // told; the state goes on as before the line.
    const QString line = LongWordLine(definition);
    const auto ranges = h.Line(line, state, &gaveUp);
    EXPECT_TRUE(gaveUp);
    const QString marked = Marked(line, ranges);
    const qsizetype word = line.indexOf(QRegularExpression(QStringLiteral("c0ffee|a\\.a")));
    EXPECT_TRUE(marked.endsWith(line.mid(word))) << marked.toStdString();
    THighlightState fresh;
    EXPECT_EQ(MarkAll(h, {"return 1;"}, state), MarkAll(h, {"return 1;"}, fresh));
    EXPECT_NE(MarkAll(h, {"return 1;"}, state).value(0), QStringLiteral("return 1;"));

    // A line that matches says nothing.
    h.Line(QStringLiteral("int x = 0;"), state, &gaveUp);
    EXPECT_FALSE(gaveUp);
  }
}

// Lines longer than the exact matching are matched through a window: what a short
// line shows is what the same text shows inside a long one, and a long line of the
// expressions' worst case (a run of slashes for the shell) is matched at all.
TEST(HighlighterTest, ALongLineHighlightsAsItsShortPieces) {
  const THighlighter c(QStringLiteral("c.lang"));
  const QString piece = QStringLiteral("if (x == 0x1F) return \"s\"; /* c */ ");
  QString line;
  while (line.size() < 3000)
    line += piece;
  THighlightState state;
  bool gaveUp = true;
  const QString marked = Marked(line, c.Line(line, state, &gaveUp));
  EXPECT_FALSE(gaveUp);
  EXPECT_TRUE(marked.startsWith(MarkAll(c, {piece}).value(0).repeated(40))) << marked.left(400).toStdString();
  EXPECT_TRUE(MarkAll(c, {"return 1;"}, state).value(0).startsWith("[K:return]"));

  const THighlighter sh(QStringLiteral("sh.lang"));
  THighlightState shState;
  const QString slashes =
      QStringLiteral("echo ") + QString(16384, QLatin1Char('/')) + QStringLiteral(" # done");
  const QString shMarked = Marked(slashes, sh.Line(slashes, shState, &gaveUp));
  EXPECT_FALSE(gaveUp);
  EXPECT_TRUE(shMarked.endsWith("[C:# done]")) << shMarked.right(40).toStdString();
}

// The elements of the definitions beyond code: variables, a diff's lines, TeX's
// arguments, a change log's and BibTeX's parts, a compiler's errors, and links, which
// belong to a comment only inside one.
TEST(HighlighterTest, EveryElementOfTheDefinitionsPrintsInAStyle) {
  struct Case {
    const char* definition;
    QStringList lines;
    QStringList marked;
  } cases[] = {
      {"diff.lang",
       {"--- a/x.c", "+++ b/x.c", "@@ -1,3 +1,3 @@", " context", "-removed", "+added"},
       {"[X:--- a/x.c]", "[A:+++ b/x.c]", "[H:@@ -1,3 +1,3 @@]", " context", "[X:-removed]", "[A:+added]"}},
      {"diff.lang", {"2c2", "< old", "---", "> new"}, {"[H:2c2]", "[X:< old]", "---", "[A:> new]"}},
      {"css.lang", {"h1.title > a { color: red; }"}, {"h1[K:.title] > a { [T:color:] [N:red]; }"}},
      {"makefile.lang", {"CFLAGS = $(OPT) ${X}"}, {"[T:CFLAGS =] [V:$(OPT)] [V:${X}]"}},
      {"perl.lang", {"my $x = @list;"}, {"[K:my] [V:$x] = [V:@list];"}},
      {"latex.lang", {"\\section{Intro} text"}, {"[K:\\section][T:{Intro}] text"}},
      {"changelog.lang",
       {"2024-01-02  A. Person  <a@example.org>"},
       {"[N:2024-01-02]  [T:A.] [T:Person]  [S:<a@example.org>]"}},
      {"changelog.lang", {"\t* src/foo.c (bar): Fix."}, {"\t* [K:src/foo.c (bar):] Fix."}},
      {"bib.lang", {"@article{key,"}, {"[K:@article]{[T:key],"}},
      {"errors.lang", {"foo.c:12:3: error: expected ';'"}, {"[T:foo.c]:12:3: [X:error:] expected [S:';']"}},
      {"pc.lang", {"URL: https://example.org/x"}, {"[S:URL]: [S:https://example.org/x]"}},
      {"c.lang", {"/* see https://example.org/x */"}, {"[C:/* see https://example.org/x */]"}},
  };
  for (const Case& c : cases) {
    const THighlighter h(QString::fromUtf8(c.definition));
    EXPECT_EQ(MarkAll(h, c.lines).join('\n').toStdString(), c.marked.join('\n').toStdString())
        << c.definition;
  }
}

// The definitions of our own, for languages the library lacks: each sample is told
// its language by its name and prints its keywords, comments, strings and the rest
// in their styles, a construct over several lines included.
TEST(HighlighterTest, OurOwnDefinitionsHighlightTheirSamples) {
  struct TPiece {
    int Line; // 1-based
    const char* Text;
    THighlightKind Kind;
  };
  struct Case {
    const char* file;
    const char* definition;
    std::vector<TPiece> pieces;
  } cases[] = {
      {"sample.toml",
       "toml.lang",
       {{1, "# A package's manifest", hkComment},
        {2, "[package]", hkPreproc},
        {3, "name", hkType},
        {3, "\"tessaline\"", hkString},
        {6, "true", hkKeyword},
        {7, "2024-05-27T07:32:00Z", hkNumber},
        {13, "Several lines", hkString}}},
      {"sample.yaml",
       "yaml.lang",
       {{2, "---", hkPreproc},
        {3, "# Build matrix", hkComment},
        {8, "runs-on", hkType},
        {8, "# the runner", hkComment},
        {10, "true", hkKeyword},
        {11, "&base", hkPreproc},
        {12, "\"debian:12\"", hkString},
        {9, "30", hkNumber}}},
      {"README.md",
       "markdown.lang",
       {{1, "# Tessaline", hkKeyword},
        {3, "**many files**", hkKeyword},
        {7, "`cmake --build build`", hkString},
        {10, "   for the maintainers -->", hkComment},
        {11, "> A quoted line.", hkComment},
        {13, "-", hkNumber},
        {17, "make check", hkString}}},
      {"Dockerfile",
       "dockerfile.lang",
       {{1, "# syntax=docker/dockerfile:1", hkPreproc},
        {2, "# Build stage", hkComment},
        {3, "FROM", hkKeyword},
        {3, "AS", hkKeyword},
        {7, "\"g++\"", hkString},
        {9, "${PREFIX}", hkVariable},
        {10, "8080/tcp", hkNumber}}},
      {"CMakeLists.txt",
       "cmake.lang",
       {{1, "cmake_minimum_required", hkType},
        {4, "    over two lines ]]", hkComment},
        {5, "# The library and its users", hkComment},
        {6, "STATIC", hkKeyword},
        {8, "if", hkKeyword},
        {9, "${CMAKE_CXX_FLAGS}", hkVariable},
        {9, "\"flags\"", hkString},
        {11, "$<$<CONFIG:Debug>:SAMPLE_DEBUG>", hkPreproc},
        {12, "[[a bracket argument]]", hkString}}},
      {"sample.ts",
       "typescript.lang",
       {{1, "// A typed greeting", hkComment},
        {4, "   over two lines */", hkComment},
        {2, "import", hkKeyword},
        {2, "\"fs/promises\"", hkString},
        {5, "@sealed", hkPreproc},
        {7, "number", hkType},
        {10, "${this.name}", hkVariable},
        {10, "`Hello, ", hkString},
        {12, "1.5e3", hkNumber}}},
      {"Sample.kt",
       "kotlin.lang",
       {{1, "// A data class and a function", hkComment},
        {4, "/* Comments /* nest */ in Kotlin */", hkComment},
        {6, "data", hkKeyword},
        {6, "Int", hkType},
        {9, "\"point\"", hkString},
        {11, "$name", hkVariable}}},
      {"sample.swift",
       "swift.lang",
       {{3, "/* Block comments /* nest */ too */", hkComment},
        {5, "struct", hkKeyword},
        {7, "0b1010", hkNumber},
        {9, "#if DEBUG", hkPreproc},
        {10, "\"debugging\"", hkString},
        {12, "\\(name)", hkVariable}}},
      {"meson.build",
       "meson.lang",
       {{1, "project", hkType},
        {1, "'sample'", hkString},
        {2, "# The library and its test", hkComment},
        {5, "if", hkKeyword},
        {5, "not", hkKeyword},
        {9, "@0@", hkVariable},
        {10, "endif", hkKeyword}}},
      {"sample.service",
       "systemd.lang",
       {{1, "# A service of the sample", hkComment},
        {2, "[Unit]", hkKeyword},
        {3, "Description", hkType},
        {3, "%i", hkVariable},
        {8, "\"${CONFIG}\"", hkString},
        {9, "yes", hkKeyword},
        {10, "30s", hkNumber},
        {11, "; an old comment", hkComment}}},
      {"sample.zig",
       "zig.lang",
       {{1, "// A sample in Zig", hkComment},
        {2, "@import", hkPreproc},
        {5, "pub", hkKeyword},
        {5, "i32", hkType},
        {11, "\\\\Several lines", hkString},
        {14, "'z'", hkString},
        {15, "0x10", hkNumber}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QFile file(FixturePath(QStringLiteral("highlight/") + c.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(THighlighter::LanguageFor(QStringLiteral("project/") + c.file, lines.value(0)), c.definition);
    EXPECT_TRUE(THighlighter::Languages().contains(QString::fromUtf8(c.definition).chopped(5)));
    const THighlighter h(QString::fromUtf8(c.definition));
    ASSERT_TRUE(h.Valid());
    THighlightState state;
    std::vector<std::vector<THighlightRange>> ranges;
    for (const QString& line : lines)
      ranges.push_back(h.Line(line, state));
    for (const TPiece& piece : c.pieces) {
      SCOPED_TRACE(piece.Text);
      const QString& line = lines[piece.Line - 1];
      const qsizetype at = line.indexOf(QString::fromUtf8(piece.Text));
      ASSERT_GE(at, 0);
      const auto& found = ranges[static_cast<std::size_t>(piece.Line - 1)];
      const auto it = std::find_if(found.begin(), found.end(), [&](const THighlightRange& r) {
        return r.Start <= at && r.Start + r.Length >= at + QString::fromUtf8(piece.Text).size();
      });
      ASSERT_NE(it, found.end()) << Marked(line, found).toStdString();
      EXPECT_EQ(it->Kind, piece.Kind) << Marked(line, found).toStdString();
    }
  }
}
