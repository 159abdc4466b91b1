// Highlighted source prints run by run: each styled range in the body font with its
// style's bold, italic and ink, placed where the text before it ends, and rows break
// where the styled text fits.
#include "EngineFixture.h"
#include "engine/FileMan.h"
#include "engine/PrintJob.h"
#include "engine/SourceHighlight.h"
#include "platform/Codepage.h"
#include "pdf/PdfFilePrinter.h"
#include "support/RecordingCanvas.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <algorithm>
#include <iostream>
#include <map>

namespace {

std::vector<TCanvasOp> TextOps(TPrintDocument& doc, int page) {
  TRecordingCanvas canvas;
  doc.DrawPage(page, canvas);
  return canvas.OpsOf(TCanvasOp::opText);
}

// The run that holds the text: a range whose style is the body's own merges with the
// plain text around it. The ops must outlive the pointer, so a temporary is refused.
const TCanvasOp* FindText(std::vector<TCanvasOp>&& ops, const QString& text) = delete;
const TCanvasOp* FindText(const std::vector<TCanvasOp>& ops, const QString& text) {
  for (const TCanvasOp& op : ops)
    if (op.Text == text) return &op;
  for (const TCanvasOp& op : ops)
    if (op.Text.contains(text)) return &op;
  return nullptr;
}

// The rows a page draws: the texts of each row joined in the order of x, by row top,
// or with a device context by the baseline each run stands on.
std::map<int, QString> Rows(const std::vector<TCanvasOp>& ops, TDeviceContext* dc = nullptr) {
  std::vector<std::pair<int, TCanvasOp>> sorted;
  for (const TCanvasOp& op : ops) {
    int key = op.Y1;
    if (dc) {
      dc->SelectFont(op.Font);
      key += dc->GetTextMetrics().tmAscent;
    }
    sorted.emplace_back(key, op);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.X1 < b.second.X1;
  });
  std::map<int, QString> rows;
  for (const auto& [key, op] : sorted)
    rows[key] += op.Text;
  return rows;
}

// The font a kind prints in, the body font being body.
TFont Styled(TFont body, THighlightKind kind, THighlightMode mode) {
  const THighlightStyle style = HighlightStyleOf(kind, mode);
  if (style.Bold) body.Style |= fsBold;
  if (style.Italic) body.Style |= fsItalic;
  if (style.Underline) body.Style |= fsUnderline;
  if (mode == hmColor && kind != hkPlain) body.Color = style.Color;
  return body;
}

class HighlightTest : public EngineTest {
protected:
  HighlightTest() {
    SetBody(400, 10); // 80 single-byte characters a row
    FOptions.Highlight = hmColor;
  }
  TFont Body() const { return *FOptions.GetFont(BodyFont); }
  // Each run starts where the one before it on its row ends, measured in its font.
  void ExpectRunsAbut(const std::vector<TCanvasOp>& ops, TDeviceContext& dc) {
    std::map<int, std::vector<TCanvasOp>> rows;
    for (const TCanvasOp& op : ops)
      rows[op.Y1].push_back(op);
    const std::optional<TFont> old = dc.SelectFont(Body());
    for (auto& [y, row] : rows) {
      std::sort(row.begin(), row.end(), [](const TCanvasOp& a, const TCanvasOp& b) { return a.X1 < b.X1; });
      for (std::size_t k = 1; k < row.size(); ++k) {
        dc.SelectFont(row[k - 1].Font);
        EXPECT_EQ(row[k].X1, row[k - 1].X1 + dc.GetTextExtent(row[k - 1].Text).width())
            << row[k - 1].Text.toStdString() << "|" << row[k].Text.toStdString();
      }
    }
    if (old) dc.SelectFont(*old);
  }
};

} // namespace

// The issue's table: each file prints the piece in the face and ink of its kind.
TEST_F(HighlightTest, EachLanguageOfTheTablePrintsItsPiecesInTheirStyles) {
  const char* const python = "def f():  # \xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6\n    return '\xC3\xB6'\n";
  struct Case {
    const char* name;
    const char* text; // UTF-8
    bool sjis;        // the file holds the text in Shift_JIS
    const char* piece;
    THighlightKind kind;
  } cases[] = {
      {"quote.c",
       R"(s = "a\"b"; return 0;)"
       "\n",
       false, R"("a\"b")", hkString},
      {"quote.c",
       R"(s = "a\"b"; return 0;)"
       "\n",
       false, "return", hkKeyword},
      {"configure-helper", "#!/bin/sh\nif true; then echo hi; fi\n", false, "if", hkKeyword},
      {"Makefile", "# build all\nall: x\n", false, "# build all", hkComment},
      {"sjis.c", "/* 日本語のコメント */ int y;\n", true, "/* 日本語のコメント */", hkComment},
      {"sjis.c", "/* 日本語のコメント */ int y;\n", true, "int", hkType},
      {"tool.py", python, false, "def", hkKeyword},
      {"tool.py", python, false, "# \xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6", hkComment},
      {"tool.py", python, false, "'\xC3\xB6'", hkString},
  };
  for (const THighlightMode mode : {hmColor, hmMono}) {
    FOptions.Highlight = mode;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + c.piece + " mode " + std::to_string(mode));
      auto doc = Doc({File(c.name, c.sjis ? Sjis(c.text) : std::string(c.text))});
      const std::vector<TCanvasOp> ops = TextOps(*doc, 1);
      const TCanvasOp* op = FindText(ops, QString::fromUtf8(c.piece));
      ASSERT_TRUE(op);
      // A file of UTF-8 beyond ASCII prints in the forms of a Unicode editor; one of
      // ASCII alone reads as Japanese text does.
      TFont expected = Styled(Body(), c.kind, mode);
      const std::string_view bytes(c.text);
      expected.UnicodeForms =
          !c.sjis && std::any_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) != 0; });
      EXPECT_EQ(op->Font, expected);
      ExpectRunsAbut(ops, FPrinter->Dc());
      // The runs put together give every line back.
      QStringList lines;
      for (const auto& [y, text] : Rows(ops))
        lines << text;
      EXPECT_EQ(lines.join('\n') + '\n', QString::fromUtf8(c.text));
    }
  }
}

// A diff's added, removed and hunk lines and a style sheet's selectors, properties
// and values each print in a style of their own: in colour each in an ink of its own,
// in black and white a diff's lines each in a face of their own; strings and
// variables, which colour alone tells from code, are underlined in black and white.
TEST_F(HighlightTest, DiffAndStyleSheetElementsEachPrintInAStyleOfTheirOwn) {
  const char* const diff =
      "--- a/x.c\n+++ b/x.c\n@@ -1,3 +1,3 @@\n context line\n-removed line\n+added line\n";
  const char* const css = "h1.title > a { color: red; margin: 2px; }\n";
  const char* const sh = "echo \"$HOME\" 'quoted'\n";
  struct TPiece {
    const char* Text;
    bool Styled; // not the body's own font
  };
  struct TCase {
    const char* Name;
    const char* Text;
    std::vector<TPiece> Pieces; // each in a font of its own
  } cases[] = {
      {"fix.diff",
       diff,
       {{"@@ -1,3 +1,3 @@", true}, {" context line", false}, {"-removed line", true}, {"+added line", true}}},
      {"style.css", css, {{".title", true}, {"color:", true}, {"red", true}, {" > a ", false}}},
  };
  for (const THighlightMode mode : {hmColor, hmMono}) {
    FOptions.Highlight = mode;
    for (const TCase& c : cases) {
      if (mode == hmMono && QLatin1String(c.Name) == QLatin1String("style.css")) continue;
      SCOPED_TRACE(std::string(c.Name) + " mode " + std::to_string(mode));
      auto doc = Doc({File(c.Name, c.Text)});
      const std::vector<TCanvasOp> ops = TextOps(*doc, 1);
      std::vector<TFont> fonts;
      for (const TPiece& piece : c.Pieces) {
        SCOPED_TRACE(piece.Text);
        const TCanvasOp* op = FindText(ops, QString::fromUtf8(piece.Text));
        ASSERT_TRUE(op);
        EXPECT_EQ(op->Font == Body(), !piece.Styled);
        if (piece.Styled && mode == hmColor) EXPECT_NE(op->Font.Color, Body().Color);
        if (mode == hmMono) EXPECT_EQ(op->Font.Color, Body().Color);
        for (const TFont& other : fonts)
          EXPECT_FALSE(op->Font == other);
        fonts.push_back(op->Font);
      }
      QStringList lines;
      for (const auto& [y, text] : Rows(ops))
        lines << text;
      EXPECT_EQ(lines.join('\n') + '\n', QString::fromUtf8(c.Text));
    }
  }
  // A string and a variable in black and white.
  FOptions.Highlight = hmMono;
  auto doc = Doc({File("run.sh", sh)});
  const std::vector<TCanvasOp> ops = TextOps(*doc, 1);
  for (const char* piece : {"$HOME", "'quoted'"}) {
    SCOPED_TRACE(piece);
    const TCanvasOp* op = FindText(ops, QString::fromUtf8(piece));
    ASSERT_TRUE(op);
    EXPECT_TRUE(op->Font.Style & fsUnderline);
  }
  const TCanvasOp* echo = FindText(ops, "echo");
  ASSERT_TRUE(echo);
  EXPECT_FALSE(echo->Font.Style & fsUnderline);
}

TEST_F(HighlightTest, AFileOfUnknownLanguagePrintsPlainAndCostsNothing) {
  const std::string text = "int x; /* not C here */ return 0;\n\"quoted\"\n";
  auto doc = Doc({File("notes.xyz", text)});
  const std::vector<TCanvasOp> ops = TextOps(*doc, 1);
  ASSERT_TRUE(doc->Highlight());
  EXPECT_FALSE(doc->Highlight()->Highlights(0));
  EXPECT_EQ(doc->Highlight()->LinesHighlighted(), 0);
  FOptions.Highlight = hmOff;
  auto plain = Doc({File("notes.xyz", text)});
  const std::vector<TCanvasOp> plainOps = TextOps(*plain, 1);
  ASSERT_EQ(ops.size(), plainOps.size());
  for (std::size_t k = 0; k < ops.size(); ++k) {
    EXPECT_EQ(ops[k].Text, plainOps[k].Text);
    EXPECT_EQ(ops[k].X1, plainOps[k].X1);
    EXPECT_EQ(ops[k].Font, Body());
  }
}

TEST_F(HighlightTest, TheLanguageOfTheOptionsHoldsForEveryFile) {
  FOptions.HighlightLanguage = "c";
  auto doc = Doc({File("notes.xyz", "return 0;\n")});
  const std::vector<TCanvasOp> ops = TextOps(*doc, 1);
  const TCanvasOp* op = FindText(ops, "return");
  ASSERT_TRUE(op);
  EXPECT_EQ(op->Font, Styled(Body(), hkKeyword, hmColor));
}

// A comment that runs over a page break: the next page, drawn on its own, starts
// in the comment's style and leaves it where the comment ends.
TEST_F(HighlightTest, ACommentOverAPageBreakKeepsItsStyleOnTheNextPage) {
  std::string text = "int a;\n/* a comment that begins on page one\n";
  for (int k = 3; k <= 12; ++k)
    text += "comment line " + std::to_string(k) + "\n";
  text += "end */ int b;\n";
  for (const THighlightMode mode : {hmColor, hmMono}) {
    FOptions.Highlight = mode;
    auto doc = Doc({File("span.c", text)});
    ASSERT_EQ(doc->PageCount(), 2);
    const std::vector<TCanvasOp> ops = TextOps(*doc, 2); // page 1 never drawn
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().Text, "comment line 11");
    EXPECT_EQ(ops.front().Font, Styled(Body(), hkComment, mode));
    const TCanvasOp* end = FindText(ops, "end */");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Font, Styled(Body(), hkComment, mode));
    const TCanvasOp* type = FindText(ops, "int");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->Font, Styled(Body(), hkType, mode));
  }
}

// The preview jumping to page 300 highlights the lines before it once; the pages
// around it then start from the states kept on the way, and draw as they would
// from the file's start.
TEST_F(HighlightTest, APageStartsFromAKeptStateNotFromTheFileStart) {
  std::string text;
  for (int k = 1; k <= 3000; ++k)
    text += k == 2950   ? "/* opens a comment\n"
            : k == 2995 ? "closes it */ int z;\n"
                        : "int v" + std::to_string(k) + " = 1;\n";
  auto doc = Doc({File("long.c", text)});
  ASSERT_EQ(doc->PageCount(), 300);
  const std::vector<TCanvasOp> last = TextOps(*doc, 300);
  const TDocumentHighlight& h = *doc->Highlight();
  EXPECT_LE(h.LinesHighlighted(), 3000);
  EXPECT_EQ(last.front().Text, "int v2991 = 1;");
  EXPECT_EQ(last.front().Font, Styled(Body(), hkComment, hmColor));

  for (const int page : {299, 300, 296, 1}) {
    const long before = h.LinesHighlighted();
    const std::vector<TCanvasOp> ops = TextOps(*doc, page);
    EXPECT_LE(h.LinesHighlighted() - before, TDocumentHighlight::StateStep + 10) << page;
    // The same page from a document that highlights it from the file's start.
    auto fresh = Doc({File("long.c", text)});
    for (int p = 1; p < page; ++p)
      TextOps(*fresh, p);
    const std::vector<TCanvasOp> straight = TextOps(*fresh, page);
    ASSERT_EQ(ops.size(), straight.size()) << page;
    for (std::size_t k = 0; k < ops.size(); ++k) {
      EXPECT_EQ(ops[k].Text, straight[k].Text) << page;
      EXPECT_EQ(ops[k].Font, straight[k].Font) << page << " " << ops[k].Text.toStdString();
    }
  }
}

// A print job draws its pages in order, and the file after the one drawn is
// highlighted on a second thread meanwhile: the pages are those of the preview,
// which highlights as it draws, and no line is highlighted twice.
TEST_F(HighlightTest, FilesHighlightedAheadPrintAsThePreviewShowsThem) {
  auto source = [](int n, int from) {
    std::string text = "/* file " + std::to_string(n) + "\n";
    for (int k = 0; k < from; ++k)
      text += "   still the comment " + std::to_string(k) + "\n";
    text += "*/ int f" + std::to_string(n) + "(void) { return \"s\"; }\n";
    for (int k = 0; k < 150; ++k)
      text += "x = " + std::to_string(k) + "; /* note */\n";
    return text;
  };
  const QStringList files = {File("a.c", source(1, 12)), File("b.txt", "int not highlighted;\n"),
                             File("c.py", "def f():\n    return 'x'  # done\n"), File("d.c", source(2, 25)),
                             File("e.c", source(3, 3))};
  auto make = [&](bool previewing) {
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->Previewing = previewing;
    doc->SetOptions(FOptions);
    for (const QString& f : files)
      doc->AddFile(f);
    return doc;
  };
  auto printed = make(false);
  auto previewed = make(true);
  ASSERT_EQ(printed->PageCount(), previewed->PageCount());
  for (int page = 1; page <= printed->PageCount(); ++page) {
    const std::vector<TCanvasOp> a = TextOps(*printed, page);
    const std::vector<TCanvasOp> b = TextOps(*previewed, page);
    ASSERT_EQ(a.size(), b.size()) << page;
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].Text, b[k].Text) << page;
      EXPECT_EQ(a[k].X1, b[k].X1) << page;
      EXPECT_EQ(a[k].Font, b[k].Font) << page << " " << a[k].Text.toStdString();
    }
  }
  EXPECT_EQ(printed->Highlight()->LinesHighlighted(), previewed->Highlight()->LinesHighlighted());
  // Every file but the first was highlighted ahead (b.txt is not highlighted at all).
  EXPECT_EQ(printed->Highlight()->LinesHighlightedAhead(), printed->Highlight()->LinesHighlighted() - 164);
  EXPECT_EQ(previewed->Highlight()->LinesHighlightedAhead(), 0);
}

// The file after the one drawn is read ahead; one that went away since the layout
// does not stop the page before it, and says so when its own page is drawn.
TEST_F(HighlightTest, AFileThatWentAwayFailsOnItsOwnPageNotOnThePageBefore) {
  const QString a = File("a.c", "int a;\n");
  const QString b = File("b.c", "int b;\n");
  FOptions.Distribution = dsPage;
  auto doc = Doc({a, b});
  ASSERT_EQ(doc->PageCount(), 2);
  ASSERT_TRUE(QFile::remove(b));
  EXPECT_NO_THROW(TextOps(*doc, 1));
  EXPECT_THROW(TextOps(*doc, 2), Exception);
}

// On the fake device every face keeps the body's advances, as a monospaced font's
// bold and italic do: highlighting changes no row break, and each run stands where
// its characters stood without it.
TEST_F(HighlightTest, AMonospacedBodyBreaksEveryRowAsWithoutHighlighting) {
  SetBody(100, 10);
  FOptions.WordWrap = true;
  const std::string text =
      "int main(void) { /* a comment long enough to wrap over rows */ return \"a string that wraps too\"; }\n"
      "#include <stdio.h> /* and more */ static const char* s = \"x\"; if (x) return 0x1F;\n"
      "\tint\ttabbed = 1; /* 日本語のコメントも折り返す、長い長い行 */\n";
  auto styled = Doc({File("wrap.c", text)});
  FOptions.Highlight = hmOff;
  auto plain = Doc({File("wrap.c", text)});
  ASSERT_EQ(styled->PageCount(), plain->PageCount());
  EXPECT_FALSE(styled->StyledMeasure());
  for (int line = 1; line <= 3; ++line)
    EXPECT_EQ(Layout(*styled, 0, line), Layout(*plain, 0, line)) << line;
  for (int page = 1; page <= styled->PageCount(); ++page) {
    const std::vector<TCanvasOp> ops = TextOps(*styled, page);
    EXPECT_EQ(Rows(ops), Rows(TextOps(*plain, page))) << page;
    ExpectRunsAbut(ops, FPrinter->Dc());
    EXPECT_GT(ops.size(), Rows(ops).size()); // styled: several runs a row
  }
}

namespace {

// A real PDF device with a real font for the body.
class HighlightRealFontTest : public ::testing::Test {
protected:
  std::unique_ptr<TPrintDocument> Doc(const QString& face, THighlightMode mode, const QStringList& files) {
    TPrintOptions options;
    options.SetDefaultFonts();
    options.PrintFlags = TPrintFlags{};
    TFont body = *options.GetFont(BodyFont);
    body.Name = face;
    options.SetFont(BodyFont, &body);
    options.SetMargin(MarginRight, {120, luMillimeter}); // a narrow column: rows wrap
    options.WordWrap = true;
    options.Highlight = mode;
    auto doc = std::make_unique<TPrintDocument>();
    doc->SetOptions(options);
    for (const QString& f : files)
      doc->AddFile(f);
    return doc;
  }
  // Every row a page draws ends inside the column, measured run by run in its font;
  // returns the rows drawn.
  int CheckRows(TPrintDocument& doc) {
    TDeviceContext& dc = FPrinter.Get().Handle();
    int rows = 0;
    for (int page = 1; page <= doc.PageCount(); ++page) {
      const std::vector<TCanvasOp> ops = TextOps(doc, page);
      // Rows by their baseline: every run of a row stands on the body's.
      std::map<int, int> right;
      for (const TCanvasOp& op : ops) {
        dc.SelectFont(op.Font);
        int& r = right[op.Y1 + dc.GetTextMetrics().tmAscent];
        r = std::max(r, op.X1 + dc.GetTextExtent(op.Text).width());
      }
      for (const auto& [y, r] : right)
        EXPECT_LE(r, doc.BodyRight()) << "page " << page << " row at " << y;
      rows += static_cast<int>(right.size());
    }
    return rows;
  }
  static int LaidOutRows(TPrintDocument& doc) {
    int rows = 0;
    for (int line = 1; line <= doc.FileMan().GetLineCount(0); ++line) {
      int start = 0, count = 0;
      doc.FileMan().GetLayout(0, line, start, count);
      rows += count;
    }
    return rows;
  }

  QTemporaryDir FDir;
  TScopedPrinter FPrinter{CreatePdfFilePrinter(FDir.filePath("x.pdf"), 600)};
};

// The C headers of libc6-dev, sorted, or none when it is not installed.
QStringList LibcHeaders() {
  QStringList files;
  for (const QString& list : QDir("/var/lib/dpkg/info").entryList({"libc6-dev*.list"}, QDir::Files)) {
    QFile f("/var/lib/dpkg/info/" + list);
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.endsWith(".h") && QFileInfo(QString::fromUtf8(line)).isFile())
        files << QString::fromUtf8(line);
  }
  files.sort();
  return files;
}

} // namespace

// IPAGothic (the default face) has no bold, the writer synthesises it without
// widening; Nimbus Mono PS has real bold and italic faces of the same advance. Every
// line of the corpus takes the rows it takes without highlighting.
TEST_F(HighlightRealFontTest, MonospacedFacesBreakTheLibcHeadersAsWithoutHighlighting) {
  const QStringList files = LibcHeaders();
  if (files.isEmpty()) GTEST_SKIP() << "libc6-dev is not installed";
  for (const QString face : {DefaultFontFace(), QString("Nimbus Mono PS")}) {
    SCOPED_TRACE(face.toStdString());
    auto styled = Doc(face, hmMono, files);
    auto plain = Doc(face, hmOff, files);
    ASSERT_EQ(styled->PageCount(), plain->PageCount());
    EXPECT_FALSE(styled->StyledMeasure());
    ASSERT_EQ(styled->FileCount(), files.size());
    for (int i = 0; i < styled->FileCount(); ++i)
      for (int line = 1; line <= styled->FileMan().GetLineCount(i); ++line) {
        int s1 = 0, c1 = 0, s2 = 0, c2 = 0;
        styled->FileMan().GetLayout(i, line, s1, c1);
        plain->FileMan().GetLayout(i, line, s2, c2);
        ASSERT_EQ(std::make_pair(s1, c1), std::make_pair(s2, c2)) << i << ":" << line;
      }
    for (const int page : {1, styled->PageCount() / 2, styled->PageCount()})
      EXPECT_EQ(Rows(TextOps(*styled, page), &FPrinter.Get().Handle()),
                Rows(TextOps(*plain, page), &FPrinter.Get().Handle()))
          << page;
  }
}

// Nimbus Sans is proportional and its bold is wider: rows are measured run by run,
// the rows counted are the rows drawn, and none runs past the column.
TEST_F(HighlightRealFontTest, AProportionalBodyDrawsTheRowsItCounts) {
  QString text;
  for (int k = 0; k < 40; ++k)
    text += "return while for if else switch case default break continue return; /* comment */\n";
  text += "int x; " + QString("return;").repeated(400) + "\n";
  WriteBytes(FDir.filePath("wide.c"), text.toStdString());
  auto styled = Doc("Nimbus Sans", hmMono, {FDir.filePath("wide.c")});
  auto plain = Doc("Nimbus Sans", hmOff, {FDir.filePath("wide.c")});
  ASSERT_GT(styled->PageCount(), 0);
  ASSERT_GT(plain->PageCount(), 0);
  EXPECT_TRUE(styled->StyledMeasure());
  // Measured in the plain face, rows of bold keywords would run past the column.
  EXPECT_EQ(CheckRows(*styled), LaidOutRows(*styled));
  EXPECT_EQ(CheckRows(*plain), LaidOutRows(*plain));
}

namespace {

// Sources of many lines each: comments and strings over several lines, tabs, rows
// long enough to wrap in the narrow column; one Lua file, whose long brackets make
// states of their own, and a text file that is not highlighted.
QStringList JobSources(const QTemporaryDir& dir, int& highlightedLines) {
  QStringList files;
  highlightedLines = 0;
  auto write = [&](const QString& name, const std::string& text, bool highlighted) {
    WriteBytes(dir.filePath(name), text);
    files << dir.filePath(name);
    if (highlighted) highlightedLines += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  for (int f = 0; f < 40; ++f) {
    std::string text = "/* file " + std::to_string(f) + "\n   still the comment\n*/\n#include <stdio.h>\n";
    const int lines = f == 7 ? 900 : 60 + 7 * f;
    for (int k = 0; k < lines; ++k) {
      const std::string n = std::to_string(k);
      const std::string kinds[] = {
          "static const char *s" + n + " = \"a string\"; /* note */\n",
          "\tint\tv" + n + " = 0x" + n + ";\n",
          "/* opens\n",
          "   closes */ return while for if else switch case default break continue return;\n",
          "if (x) { return \"" + std::string(static_cast<std::size_t>(k % 40), 'w') + "\"; } // done\n",
      };
      text += kinds[k % 5];
    }
    write(QString("src%1.c").arg(f, 2, 10, QChar('0')), text, true);
    if (f == 12) write("notes.txt", "int not highlighted;\nreturn 0;\n", false);
    if (f == 20) {
      std::string lua = "-- a Lua file\nlocal s = [==[\n";
      for (int k = 0; k < 150; ++k)
        lua += k % 30 == 29 ? "]==] local t = [[ " + std::to_string(k) + "\nstill ]] s = [==[\n"
                            : "a long string " + std::to_string(k) + " ]] not its end\n";
      lua += "]==]\nreturn s\n";
      write("tool.lua", lua, true);
    }
  }
  return files;
}

} // namespace

// A print job highlights each line once whatever the body font: in IPAGothic, whose
// faces keep the body's advances, the pages draw what the pool found ahead; in a
// proportional face with a wider bold, the layout measures every row run by run and
// the pages draw what the layout found. The ranges the document gives are those of
// the lines highlighted straight from each file's start.
TEST_F(HighlightRealFontTest, APrintJobHighlightsEachLineOnceInAnyBodyFont) {
  int lines = 0;
  const QStringList files = JobSources(FDir, lines);
  // The first proportional face the machine has whose bold changes an advance.
  QString proportional;
  for (const QString face : {"DejaVu Sans", "Nimbus Sans", "Liberation Sans", "Noto Sans", "FreeSans"})
    if (proportional.isEmpty() && QFontDatabase::hasFamily(face)) {
      auto doc = Doc(face, hmMono, {files.front()});
      if (doc->PageCount() > 0 && doc->StyledMeasure()) proportional = face;
    }
  for (const QString& face : {DefaultFontFace(), proportional}) {
    if (face.isEmpty()) {
      std::cout << "[  SKIPPED ] no proportional face with a bold of its own\n";
      continue;
    }
    SCOPED_TRACE(face.toStdString());
    const TScopedPrinter printer(CreatePdfFilePrinter(FDir.filePath("job.pdf"), 600));
    const long before = THighlighter::LinesHighlighted();
    auto doc = Doc(face, hmColor, files);
    ASSERT_TRUE(PrintPages(*doc, printer.Get(), QStringLiteral("t")));
    EXPECT_EQ(doc->StyledMeasure(), face == proportional);
    EXPECT_GT(doc->PageCount(), 40);
    EXPECT_EQ(THighlighter::LinesHighlighted() - before, lines);
    EXPECT_EQ(doc->Highlight()->LinesHighlighted(), lines);
    EXPECT_GT(doc->Highlight()->LinesHighlightedAhead(), lines / 2);

    auto laidOut = Doc(face, hmColor, files);
    ASSERT_EQ(laidOut->PageCount(), doc->PageCount());
    TDocumentHighlight& h = *laidOut->Highlight();
    for (int i = 0; i < laidOut->FileCount(); ++i) {
      const QString name = laidOut->FileMan().GetName(i);
      if (!name.endsWith(".c") && !name.endsWith(".lua")) {
        EXPECT_FALSE(h.Highlights(i)) << name.toStdString();
        continue;
      }
      const THighlighter straight(name.endsWith(".c") ? "c.lang" : "lua.lang");
      ASSERT_TRUE(straight.Valid());
      THighlightState state;
      for (int line = 1; line <= laidOut->FileMan().GetLineCount(i); ++line) {
        const TLineText text = laidOut->FileMan().GetText(i, line, laidOut->Options().TabWidth);
        const THighlightRanges expected = straight.Line(text.Expanded(), state);
        ASSERT_EQ(h.Ranges(i, line, text), expected) << name.toStdString() << ":" << line;
      }
    }
  }
}

// A line beyond 64 K characters is highlighted like any other, in a print job (the
// file after the first is highlighted ahead up to that line) and in the preview:
// a comment it opens holds on the next line, and the code after that is code. One
// beyond the highlighter's bound on a line prints plain from there, the job goes
// on, and the file is named.
TEST_F(HighlightTest, ALineBeyond64KCharactersCarriesItsStateToTheNextLine) {
  std::string comment = "int before; /* ";
  while (comment.size() < 70000)
    comment += "word ";
  const std::string opened = "int first;\n" + comment + "\nstill the comment */ int after;\n";
  std::string code = "int a = 0; ";
  while (code.size() < 80000)
    code += "if (a) a = \"s\"; ";
  // Minified script: a match every few characters, the most work a line can ask.
  std::string script;
  while (script.size() < 600000)
    script += "function f(a,b){if(a<b){return \"x\"+a;}var c=[1,2,3];/*c*/}";
  const QStringList files = {File("x.c", "int x;\n"), File("a.c", opened), File("b.c", code + "\nint b;\n"),
                             File("c.js", script + "\nvar d = 1;\n")};
  for (bool previewing : {false, true}) {
    SCOPED_TRACE(previewing);
    TPrintDocument doc;
    doc.BaseDir = FDir.path() + "/";
    doc.Previewing = previewing;
    doc.SetOptions(FOptions);
    for (const QString& f : files)
      doc.AddFile(f);
    const TCanvasOp* still = nullptr;
    const TCanvasOp* after = nullptr;
    const TCanvasOp* b = nullptr;
    const TCanvasOp* d = nullptr;
    std::vector<std::vector<TCanvasOp>> pages;
    for (int page = 1; page <= doc.PageCount(); ++page) {
      pages.push_back(TextOps(doc, page));
      const std::vector<TCanvasOp>& ops = pages.back();
      still = still ? still : FindText(ops, "still the comment */");
      after = after ? after : FindText(ops, "after");
      b = b ? b : FindText(ops, " b;");
      d = d ? d : FindText(ops, " d = ");
    }
    ASSERT_TRUE(still && after && b && d);
    EXPECT_EQ(still->Font, Styled(Body(), hkComment, hmColor));
    EXPECT_EQ(after->Font, Body());
    EXPECT_EQ(b->Font, Body());
    EXPECT_EQ(d->Font, Body());
    // The long line's last row is highlighted too: its string is a string.
    const TCanvasOp* last = nullptr;
    for (const std::vector<TCanvasOp>& ops : pages)
      for (const TCanvasOp& op : ops)
        if (op.Text == "\"s\"") last = &op;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Font, Styled(Body(), hkString, hmColor));
    EXPECT_EQ(doc.Highlight()->GaveUpNames(), QStringList{QFileInfo(files[3]).fileName()});
  }
}
