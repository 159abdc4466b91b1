// Columns and pages per sheet on the fake device: where every row, line number,
// file-name box and rule lands, against a model of the layout written from the
// declared metrics (single bytes 5 pixels wide, rows 10 high, 72 dpi A4).

#include "EngineFixture.h"

#include "engine/PrintJob.h"
#include "platform/Codepage.h"

#include <cmath>
#include <iostream>
#include <sstream>

namespace {

constexpr int Char = 5;       // a single byte
constexpr int Pitch = 10;     // a row
constexpr int Gap = 10;       // between columns, in points = pixels
constexpr int TextWidth = 50; // ten bytes of text in every column
constexpr int RowsPerColumn = 6;
constexpr int Rule = 2; // the rule width, 2 pt

struct TExpectedOp {
  TCanvasOp::TKind Kind;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Text;
  bool Prefix = false; // the text drawn is a prefix of Text, at most ten bytes
  int Page = 0;
};

struct TCase {
  int Columns;
  TDistribution Distribution;
  bool Headers;
  bool LineNumbers;
  TWrapStyle Wrap;
  int PerSheet;
};

std::string Describe(const TCase& c) {
  std::ostringstream s;
  s << c.Columns << " columns, separation " << int(c.Distribution) << (c.Headers ? ", file boxes" : "")
    << (c.LineNumbers ? ", line numbers" : "") << ", wrap " << int(c.Wrap) << ", " << c.PerSheet
    << " per sheet";
  return s.str();
}

// A line's rows: the bytes drawn and how far right of the text column they start
// (-1: flush against the column's right edge).
struct TModelRow {
  std::string Text;
  int Indent = 0;
  bool Prefix = false;
};

const std::string LongWord(25, 'x');          // one word longer than two rows
const std::string Indented = "  " + LongWord; // the same after two blanks

std::vector<TModelRow> ModelRows(const std::string& line, TWrapStyle wrap) {
  const int perRow = TextWidth / Char;
  if (static_cast<int>(line.size()) <= perRow) return {{line}};
  if (wrap == wsNoWrap) return {{line, 0, true}};
  std::vector<TModelRow> rows;
  std::string rest = line;
  int indent = 0;
  if (line == Indented) {
    // Word wrap keeps the word whole: the blanks stay alone on the first row, and
    // aligned continuation rows start under the word.
    rows.push_back({"  "});
    rest = LongWord;
    if (wrap == wsAlignPrev) indent = 2 * Char;
  }
  const int width = (TextWidth - indent) / Char;
  while (!rest.empty()) {
    const std::string piece = rest.substr(0, static_cast<std::size_t>(width));
    rest.erase(0, piece.size());
    rows.push_back({piece, wrap == wsRight && (rows.size() > 0) ? -1 : indent});
  }
  return rows;
}

} // namespace

class ColumnsTest : public EngineTest {
protected:
  // The three files of every case: lines of one row and of several, a form feed.
  std::vector<std::vector<std::vector<std::string>>> Files() const {
    std::vector<std::string> a = {"a1", LongWord, Indented};
    for (int n = 4; n <= 12; ++n)
      a.push_back("a" + std::to_string(n));
    return {{a}, {{"b1"}, {"b2", "b3"}}, {{"c1", "c2"}}};
  }

  std::unique_ptr<TPrintDocument> CaseDoc(const TCase& c) {
    FOptions.Columns = c.Columns;
    FOptions.ColumnGap = {static_cast<double>(Gap), luPoint};
    FOptions.ColumnRule = true;
    FOptions.PagesPerSheet = c.PerSheet;
    FOptions.RuleWidth = {static_cast<double>(Rule), luPoint};
    FOptions.Distribution = c.Distribution;
    FOptions.WrapStyle = c.Wrap;
    FOptions.PrintFlags = TPrintFlags{};
    FOptions.PrintFlags.Set(PrintFileHeader, c.Headers);
    FOptions.PrintFlags.Set(PrintLineNumber, c.LineNumbers);
    const int column = TextWidth + (c.LineNumbers ? LineNumberWidth : 0);
    SetBody(c.Columns * column + (c.Columns - 1) * Gap, RowsPerColumn);
    std::vector<QString> paths;
    const char* names[] = {"a", "b", "c"};
    const auto files = Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string text;
      // A form feed ends the line before it and starts the next section.
      for (std::size_t j = 0; j < files[i].size(); ++j)
        for (std::size_t k = 0; k < files[i][j].size(); ++k)
          text += files[i][j][k] + (k + 1 == files[i][j].size() && j + 1 < files[i].size() ? "\f" : "\n");
      paths.push_back(File(names[i], text));
    }
    return Doc({paths[0], paths[1], paths[2]});
  }

  // What the layout rules give: every op of every page, in drawing order.
  std::vector<TExpectedOp> Model(const TCase& c, int& pages) const {
    const int lnw = c.LineNumbers ? LineNumberWidth : 0;
    const int columnWidth = TextWidth + lnw;
    const int perPage = RowsPerColumn * c.Columns;
    auto columnLeft = [&](int i) { return i % perPage / RowsPerColumn * (columnWidth + Gap); };
    auto rowTop = [&](int i) { return i % RowsPerColumn * Pitch; };
    auto up = [](int r, int n) { return (r + n - 1) / n * n; };

    struct TPlaced {
      int Row;
      TExpectedOp Op;
    };
    std::vector<TPlaced> placed;
    const auto files = Files();
    int r = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (f > 0) {
        r += SeparatorRows(c.Distribution);
        if (c.Distribution == dsPage)
          r = up(r, perPage);
        else if (c.Headers && r % RowsPerColumn + 2 >= RowsPerColumn)
          r = up(r, RowsPerColumn);
      }
      const int start = r;
      if (c.Headers) r += 2;
      int n = 1;
      for (std::size_t s = 0; s < files[f].size(); ++s) {
        if (s > 0) r = up(r, perPage);
        for (const std::string& line : files[f][s]) {
          const int first = r;
          if (n == 1) {
            // The rule in the separating row above the file, across its column.
            // A file that starts at the top of a column has none.
            const int k = start;
            if (c.Distribution == dsSolid && f > 0 && k % RowsPerColumn > 0) {
              const int y = rowTop(k) - Pitch / 2 - Rule / 2;
              placed.push_back(
                  {first, {TCanvasOp::opFill, columnLeft(k), y, columnLeft(k) + columnWidth, y + Rule}});
            }
            if (c.Headers) {
              const int bottom = rowTop(first) - Pitch / 4;
              const int top = rowTop(first) - 2 * Pitch + Pitch / 4;
              placed.push_back(
                  {first,
                   {TCanvasOp::opRect, columnLeft(first), top, columnLeft(first) + columnWidth, bottom}});
              placed.push_back({first,
                                {TCanvasOp::opText, columnLeft(first) + Char, (top + bottom - Pitch) / 2, 0,
                                 0, std::string(1, "abc"[f])}});
            }
          }
          const auto rows = ModelRows(line, c.Wrap);
          for (std::size_t k = 0; k < rows.size(); ++k, ++r) {
            const int left = columnLeft(r) + lnw;
            if (k == 0 && c.LineNumbers) {
              const std::string number = std::to_string(n) + " : ";
              placed.push_back({r,
                                {TCanvasOp::opText, left - Char * static_cast<int>(number.size()), rowTop(r),
                                 0, 0, number}});
            }
            const TModelRow& row = rows[k];
            const int x = row.Indent < 0 ? left + TextWidth - Char * static_cast<int>(row.Text.size())
                                         : left + row.Indent;
            placed.push_back({r, {TCanvasOp::opText, x, rowTop(r), 0, 0, row.Text, row.Prefix}});
          }
          ++n;
        }
      }
    }
    pages = (r + perPage - 1) / perPage;
    std::vector<TExpectedOp> ops;
    for (int page = 1; page <= pages; ++page) {
      for (int col = 1; col < c.Columns; ++col) {
        const int x = col * (columnWidth + Gap) - Gap + Gap / 2 - Rule / 2;
        ops.push_back({TCanvasOp::opFill, x, 0, x + Rule, RowsPerColumn * Pitch, {}, false, page});
      }
      for (const TPlaced& p : placed) {
        if (p.Row / perPage + 1 != page) continue;
        TExpectedOp op = p.Op;
        op.Page = page;
        ops.push_back(op);
      }
    }
    return ops;
  }

  // Where a page lands on its sheet, from the paper's declared size alone.
  QTransform Placement(int page, int perSheet) const {
    const double w = FPrinter->Dc().GetDeviceCaps(PHYSICALWIDTH);
    const double h = FPrinter->Dc().GetDeviceCaps(PHYSICALHEIGHT);
    const int cell = (page - 1) % perSheet;
    if (perSheet == 1) return {};
    if (perSheet == 4) return QTransform(0.5, 0, 0, 0.5, cell % 2 * w / 2, cell / 2 * h / 2);
    // Two pages side by side on the paper turned: cells h / 2 wide and w high.
    const double s = std::min(h / 2 / w, w / h);
    return QTransform(s, 0, 0, s, cell * h / 2 + (h / 2 - s * w) / 2, (w - s * h) / 2);
  }

  static constexpr int LineNumberWidth = 5 * Char; // "12 : ", the most lines of a file
};

TEST_F(ColumnsTest, EveryRowLandsWhereTheColumnsAndSheetsPutIt) {
  std::vector<TCase> cases;
  for (int columns = 1; columns <= 4; ++columns)
    for (TDistribution d : {dsPage, dsSingle, dsCont, dsSolid})
      for (bool headers : {false, true})
        for (bool numbers : {false, true})
          for (TWrapStyle wrap : {wsLeft, wsRight, wsAlignPrev, wsNoWrap})
            for (int perSheet : {1, 2, 4})
              cases.push_back({columns, d, headers, numbers, wrap, perSheet});
  for (const TCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    auto doc = CaseDoc(c);
    int pages = 0;
    const std::vector<TExpectedOp> expected = Model(c, pages);
    ASSERT_EQ(doc->PageCount(), pages);
    EXPECT_EQ(doc->RowsPerPage(), RowsPerColumn * c.Columns);
    EXPECT_EQ(doc->BodyWidth(false), TextWidth);
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    EXPECT_EQ(FPrinter->SheetTurned, c.PerSheet == 2);
    ASSERT_EQ(static_cast<int>(FPrinter->Pages.size()), (pages + c.PerSheet - 1) / c.PerSheet);

    std::vector<std::pair<int, TCanvasOp>> drawn; // with the sheet each is on
    for (std::size_t s = 0; s < FPrinter->Pages.size(); ++s)
      for (const TCanvasOp& op : FPrinter->Pages[s])
        drawn.emplace_back(static_cast<int>(s) + 1, op);
    if (drawn.size() != expected.size()) {
      for (const auto& [sheet, op] : drawn)
        std::cerr << "drawn " << sheet << " " << op.Kind << " " << op.X1 << "," << op.Y1 << " " << op.Text.toStdString()
                  << "\n";
      for (const TExpectedOp& e : expected)
        std::cerr << "model " << e.Page << " " << e.Kind << " " << e.X1 << "," << e.Y1 << " " << e.Text
                  << "\n";
    }
    ASSERT_EQ(drawn.size(), expected.size());
    int rowsDrawn = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const TExpectedOp& e = expected[i];
      const auto& [sheet, op] = drawn[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(sheet, (e.Page - 1) / c.PerSheet + 1);
      EXPECT_EQ(op.Kind, e.Kind);
      EXPECT_EQ(op.X1, e.X1);
      EXPECT_EQ(op.Y1, e.Y1);
      if (e.Kind != TCanvasOp::opText) {
        EXPECT_EQ(op.X2, e.X2);
        EXPECT_EQ(op.Y2, e.Y2);
      } else if (e.Prefix) {
        EXPECT_LE(op.Text.size(), 10);
        EXPECT_EQ(e.Text.substr(0, static_cast<std::size_t>(op.Text.size())), op.Text.toStdString());
      } else {
        EXPECT_EQ(op.Text.toStdString(), e.Text);
      }
      const QTransform t = Placement(e.Page, c.PerSheet);
      EXPECT_NEAR(op.Transform.m11(), t.m11(), 1e-9);
      EXPECT_NEAR(op.Transform.dx(), t.dx(), 1e-6);
      EXPECT_NEAR(op.Transform.dy(), t.dy(), 1e-6);
      if (op.Kind == TCanvasOp::opText && !op.Text.contains(QLatin1String(" : "))) ++rowsDrawn;
    }
    // Rows counted by the layout are the rows drawn (the box names are rows of their own).
    int rowsLaidOut = 0;
    for (int f = 0; f < doc->FileCount(); ++f)
      for (int n = 1; n <= doc->FileMan().GetLineCount(f); ++n)
        rowsLaidOut += Layout(*doc, f, n).second;
    EXPECT_EQ(rowsDrawn, rowsLaidOut + (c.Headers ? doc->FileCount() : 0));
    if (HasFailure()) return; // one case's story is enough
  }
}
