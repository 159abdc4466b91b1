// Paper printed on both sides and bound, on the fake device: where files begin
// and the blank pages before them, the bound side's margin on odd and even pages,
// the marks of wrapped rows, the date of each file and a range of lines. Every
// expected number comes from the declared metrics (single bytes 5 pixels wide,
// rows 10 high, 72 dpi A4: 595 x 842 pixels).

#include "EngineFixture.h"

#include "engine/PrintJob.h"

#include <QFile>

#include <map>
#include <sstream>

namespace {

constexpr int Char = 5;
constexpr int Pitch = 10;
constexpr int PaperWidth = 595;

// What a page shows of its rows: each text drawn with where it stands. Line numbers
// and box names are texts too; the footer's page number is kept apart.
struct TDrawn {
  int X = 0;
  int Y = 0;
  std::string Text;
  bool operator==(const TDrawn&) const = default;
};
std::ostream& operator<<(std::ostream& s, const TDrawn& d) {
  return s << "(" << d.X << "," << d.Y << " " << d.Text << ")";
}

struct TPage {
  std::vector<TDrawn> Rows; // text of lines, in drawing order
  std::string Footer;
  std::vector<TCanvasOp> Lines; // pen lines
  std::vector<TCanvasOp> Fills;
};

bool IsFooter(const QString& text) {
  return text.startsWith(QLatin1String("- "));
}

} // namespace

class PaperTest : public EngineTest {
protected:
  // Every page of the document drawn on its own, as the preview draws it.
  std::vector<TPage> Draw(TPrintDocument& doc) {
    std::vector<TPage> pages;
    const int count = doc.PageCount();
    for (int p = 1; p <= count; ++p) {
      TRecordingCanvas canvas;
      doc.DrawPage(p, canvas);
      TPage page;
      for (const TCanvasOp& op : canvas.Ops) {
        if (op.Kind == TCanvasOp::opText) {
          if (IsFooter(op.Text))
            page.Footer = op.Text.toStdString();
          else
            page.Rows.push_back({op.X1, op.Y1, op.Text.toStdString()});
        } else if (op.Kind == TCanvasOp::opLine) {
          page.Lines.push_back(op);
        } else if (op.Kind == TCanvasOp::opFill) {
          page.Fills.push_back(op);
        }
      }
      pages.push_back(page);
    }
    return pages;
  }

  // The rows the layout gave the document's lines.
  static int RowsLaidOut(TPrintDocument& doc) {
    int rows = 0;
    for (int f = 0; f < doc.FileCount(); ++f)
      for (int n = 1; n <= doc.FileMan().GetLineCount(f); ++n)
        rows += Layout(doc, f, n).second;
    return rows;
  }
};

// ---- Where files begin ----

TEST_F(PaperTest, FilesBeginOnTheSideOfThePaperTheAlignmentAsksAndBlankPagesAreNumbered) {
  constexpr int RowsPerColumn = 6;
  const int lines[] = {7, 15, 3, 1};
  std::vector<QString> paths;
  for (int f = 0; f < 4; ++f)
    paths.push_back(Lines(QString(QChar(u'a' + f)), lines[f]));
  for (TFileAlign align : {faNone, faOdd, faSheet})
    for (int perSheet : {1, 2, 4})
      for (int columns : {1, 2})
        for (TDistribution d : {dsPage, dsSingle, dsCont})
          for (bool headers : {false, true}) {
            std::ostringstream name;
            name << "align " << int(align) << ", " << perSheet << " per sheet, " << columns
                 << " columns, separation " << int(d) << (headers ? ", file boxes" : "");
            SCOPED_TRACE(name.str());
            FOptions.FileAlign = align;
            FOptions.PagesPerSheet = perSheet;
            FOptions.Columns = columns;
            FOptions.ColumnGap = {10, luPoint};
            FOptions.Distribution = d;
            FOptions.PrintFlags = TPrintFlags{PrintPageNumber};
            FOptions.PrintFlags.Set(PrintFileHeader, headers);
            SetBody(columns * 50 + (columns - 1) * 10, RowsPerColumn);
            auto doc = Doc({paths[0], paths[1], paths[2], paths[3]});

            // The model: rows as the separation counts them, unless the alignment
            // takes each file to a page of the right side.
            const int perPage = RowsPerColumn * columns;
            const auto up = [](int r, int n) { return (r + n - 1) / n * n; };
            const int period = align == faOdd ? 2 : 2 * perSheet;
            int r = 0;
            std::vector<int> firstPages;
            std::map<int, std::vector<TDrawn>> rowsOnPage;
            for (int f = 0; f < 4; ++f) {
              if (f > 0 && align != faNone) {
                r = up(r, perPage);
                while (r / perPage % period != 0)
                  r += perPage;
              } else if (f > 0) {
                r += SeparatorRows(d);
                if (d == dsPage)
                  r = up(r, perPage);
                else if (headers && r % RowsPerColumn + 2 >= RowsPerColumn)
                  r = up(r, RowsPerColumn);
              }
              firstPages.push_back(r / perPage + 1);
              if (headers) {
                const int box = r + 2;
                rowsOnPage[box / perPage + 1].push_back(
                    {box % perPage / RowsPerColumn * 60 + Char,
                     (box % RowsPerColumn * Pitch - 2 * Pitch + Pitch / 4 + box % RowsPerColumn * Pitch -
                      Pitch / 4 - Pitch) /
                         2,
                     std::string(1, char('a' + f))});
                r += 2;
              }
              for (int n = 1; n <= lines[f]; ++n, ++r)
                rowsOnPage[r / perPage + 1].push_back({r % perPage / RowsPerColumn * 60,
                                                       r % RowsPerColumn * Pitch,
                                                       std::string(1, char('a' + f)) + std::to_string(n)});
            }
            const int pages = up(r, perPage) / perPage;
            ASSERT_EQ(doc->PageCount(), pages);
            for (int f = 0; f < 4; ++f) {
              EXPECT_EQ(doc->FirstPageOfFile(f), firstPages[static_cast<std::size_t>(f)]) << "file " << f;
              if (align == faOdd) EXPECT_EQ(firstPages[static_cast<std::size_t>(f)] % 2, 1);
              if (align == faSheet)
                EXPECT_EQ((firstPages[static_cast<std::size_t>(f)] - 1) % (2 * perSheet), 0);
            }
            const std::vector<TPage> drawn = Draw(*doc);
            int rowsDrawn = 0;
            for (int p = 1; p <= pages; ++p) {
              SCOPED_TRACE(p);
              const TPage& page = drawn[static_cast<std::size_t>(p - 1)];
              // Every page is numbered, a blank one too.
              EXPECT_EQ(page.Footer, "- " + std::to_string(p) + " -");
              EXPECT_EQ(page.Rows, rowsOnPage[p]);
              rowsDrawn += static_cast<int>(page.Rows.size());
            }
            EXPECT_EQ(rowsDrawn, RowsLaidOut(*doc) + (headers ? 4 : 0));
            // The queue and the PDF get the pages on their sheets.
            ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
            EXPECT_EQ(static_cast<int>(FPrinter->Pages.size()), (pages + perSheet - 1) / perSheet);
            if (HasFailure()) return;
          }
}

// ---- The binding margin and mirrored margins ----

TEST_F(PaperTest, TheBindingMarginWidensTheBoundSideAndEvenPagesMirrorOddOnes) {
  // Left 30, right 50; a word of 100 bytes breaks at every row of the body's width.
  const std::string word(100, 'w');
  std::string text;
  for (int i = 0; i < 12; ++i)
    text += word + "\n";
  const QString path = File("w", text);
  const struct {
    int Binding;
    bool Mirror;
    int Columns;
    int PerSheet;
    int OffsetX; // the printer's unprintable strip at the left
  } cases[] = {
      {0, false, 1, 1, 0}, {20, false, 1, 1, 0},  {0, true, 1, 1, 0},  {20, true, 1, 1, 0},
      {20, true, 2, 1, 0}, {20, true, 1, 2, 0},   {20, true, 2, 4, 0}, {20, true, 1, 1, 40},
      {0, true, 1, 1, 40}, {20, false, 2, 2, 40},
  };
  std::vector<std::string> plainTexts; // the rows without binding or mirror, one column
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "binding " << c.Binding << (c.Mirror ? ", mirrored" : "") << ", "
                                    << c.Columns << " columns, " << c.PerSheet << " per sheet, offset "
                                    << c.OffsetX);
    FPrinter->Dc().SetCaps(PHYSICALOFFSETX, c.OffsetX);
    FPrinter->Dc().SetCaps(HORZRES, PaperWidth - c.OffsetX);
    FOptions.PrintFlags = TPrintFlags{PrintFileName};
    FOptions.SetMargin(MarginLeft, {30, luPoint});
    FOptions.SetMargin(MarginRight, {50, luPoint});
    FOptions.SetMargin(MarginTop, {20, luPoint});
    FOptions.SetMargin(MarginBottom, {742, luPoint}); // 8 rows
    FOptions.BindingMargin = {static_cast<double>(c.Binding), luPoint};
    FOptions.MirrorMargins = c.Mirror;
    FOptions.Columns = c.Columns;
    FOptions.ColumnGap = {15, luPoint};
    FOptions.PagesPerSheet = c.PerSheet;
    auto doc = Doc({path});
    ASSERT_GT(doc->PageCount(), 1);
    // From the paper's edges: the odd page's body, and the even one's at the
    // mirrored distances, moved back into the printable area when it would leave it.
    const int oddLeft = std::max(0, 30 + c.Binding - c.OffsetX);
    const int right = std::min(PaperWidth - c.OffsetX, PaperWidth - c.OffsetX - 50);
    int evenLeft = oddLeft;
    if (c.Mirror) {
      evenLeft = PaperWidth - c.OffsetX - right - c.OffsetX;
      evenLeft = std::max(0, std::min(evenLeft, oddLeft + (PaperWidth - c.OffsetX - right)));
    }
    const int width = right - oddLeft;
    const int column = (width - (c.Columns - 1) * 15) / c.Columns;
    EXPECT_EQ(doc->BodyWidth(false), column);
    const std::vector<TPage> pages = Draw(*doc);
    std::vector<std::string> texts;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE(p + 1);
      const int left = p % 2 == 1 ? evenLeft : oddLeft;
      const TPage& page = pages[p];
      // The header's file name and its rule span the page's body.
      ASSERT_FALSE(page.Rows.empty());
      EXPECT_EQ(page.Rows.front().Text, "w");
      EXPECT_EQ(page.Rows.front().X, left);
      ASSERT_EQ(page.Fills.size(), 1u);
      EXPECT_EQ(page.Fills[0].X1, left);
      EXPECT_EQ(page.Fills[0].X2, left + width);
      for (std::size_t k = 1; k < page.Rows.size(); ++k) {
        const int i = static_cast<int>(k - 1);
        EXPECT_EQ(page.Rows[k].X, left + i / 8 * (column + 15)) << k;
        EXPECT_LE(page.Rows[k].Text.size(), static_cast<std::size_t>(column / Char)) << k;
        texts.push_back(page.Rows[k].Text);
      }
    }
    // Rows break alike on both sides of a leaf: as without a mirror.
    if (c.Columns == 1 && !c.Mirror && c.Binding == 0 && c.OffsetX == 0) plainTexts = texts;
    if (c.Columns == 1 && c.Binding == 0 && c.OffsetX == 0) EXPECT_EQ(texts, plainTexts);
    if (HasFailure()) return;
  }
}

TEST_F(PaperTest, MirroringMarginsOfOneWidthMovesNothing) {
  const QString path = Lines("a", 25);
  FOptions.PrintFlags = TPrintFlags{PrintFileName, PrintPageNumber, PrintLineNumber};
  auto before = Doc({path});
  const std::vector<TPage> plain = Draw(*before);
  // Mirroring with margins of one width and no binding moves nothing either.
  FOptions.SetMargin(MarginLeft, {40, luPoint});
  FOptions.SetMargin(MarginRight, {PaperWidth - 140.0, luPoint});
  auto shifted = Doc({path});
  const std::vector<TPage> moved = Draw(*shifted);
  FOptions.SetMargin(MarginRight, {40, luPoint});
  FOptions.SetMargin(MarginLeft, {40, luPoint});
  FOptions.MirrorMargins = true;
  auto symmetric = Doc({path});
  FOptions.MirrorMargins = false;
  auto unmirrored = Doc({path});
  const std::vector<TPage> a = Draw(*symmetric);
  const std::vector<TPage> b = Draw(*unmirrored);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t p = 0; p < a.size(); ++p)
    EXPECT_EQ(a[p].Rows, b[p].Rows) << p;
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.front().Rows.front().X, 0);
  EXPECT_EQ(moved.front().Rows.front().X, 40);
}

// ---- Marks of wrapped rows ----

TEST_F(PaperTest, EveryRowThatGoesOnGetsItsMarkInTheMarginAndNoBreakMoves) {
  const std::string word(25, 'x');
  const QString path =
      File("m", "a1\n" + word + "\n  " + word + "\nshort words that wrap here and there\na5\n");
  for (TWrapStyle wrap : {wsLeft, wsRight, wsAlignPrev, wsNoWrap})
    for (int columns : {1, 2})
      for (bool numbers : {false, true}) {
        SCOPED_TRACE(testing::Message() << "wrap " << int(wrap) << ", " << columns << " columns"
                                        << (numbers ? ", line numbers" : ""));
        FOptions.WrapStyle = wrap;
        FOptions.Columns = columns;
        FOptions.ColumnGap = {10, luPoint};
        FOptions.PrintFlags = TPrintFlags{};
        FOptions.PrintFlags.Set(PrintLineNumber, numbers);
        FOptions.RuleWidth = {1, luPoint};
        const int lnw = numbers ? 4 * Char : 0; // "5 : "
        const int columnWidth = 50 + lnw;
        SetBody(columns * columnWidth + (columns - 1) * 10, 6);
        FOptions.WrapMark = false;
        auto plainDoc = Doc({path});
        const std::vector<TPage> plain = Draw(*plainDoc);
        FOptions.WrapMark = true;
        auto doc = Doc({path});
        const std::vector<TPage> marked = Draw(*doc);
        ASSERT_EQ(marked.size(), plain.size());
        // Each continuing row, from the layout: every row of a line but its last.
        std::vector<std::pair<int, int>> continuing; // page, page row
        for (int n = 1; n <= doc->FileMan().GetLineCount(0); ++n) {
          const auto [start, count] = Layout(*doc, 0, n);
          for (int k = start; k < start + count - 1; ++k)
            continuing.emplace_back(k / doc->RowsPerPage() + 1, k % doc->RowsPerPage());
        }
        if (wrap == wsNoWrap) EXPECT_TRUE(continuing.empty());
        std::size_t next = 0;
        for (std::size_t p = 0; p < marked.size(); ++p) {
          SCOPED_TRACE(p + 1);
          // The text is drawn where it was; no mark without the option.
          EXPECT_EQ(marked[p].Rows, plain[p].Rows);
          EXPECT_TRUE(plain[p].Lines.empty());
          std::vector<TCanvasOp> expected;
          for (; next < continuing.size() && continuing[next].first == static_cast<int>(p) + 1; ++next) {
            const int i = continuing[next].second;
            // A return arrow right of the column: 5 wide, a gap of 1, rows 10 high.
            const int left = i / 6 * (columnWidth + 10) + columnWidth + 1;
            const int y = i % 6 * Pitch;
            const int segments[][4] = {{left + 5, y + 2, left + 5, y + 7},
                                       {left + 5, y + 7, left, y + 7},
                                       {left, y + 7, left + 1, y + 6},
                                       {left, y + 7, left + 1, y + 8}};
            for (const auto& s : segments) {
              TCanvasOp op{TCanvasOp::opLine};
              op.X1 = s[0];
              op.Y1 = s[1];
              op.X2 = s[2];
              op.Y2 = s[3];
              expected.push_back(op);
            }
          }
          ASSERT_EQ(marked[p].Lines.size(), expected.size());
          for (std::size_t k = 0; k < expected.size(); ++k) {
            const TCanvasOp& got = marked[p].Lines[k];
            EXPECT_EQ(std::tie(got.X1, got.Y1, got.X2, got.Y2),
                      std::tie(expected[k].X1, expected[k].Y1, expected[k].X2, expected[k].Y2))
                << k;
            EXPECT_EQ(got.Pen.Width, 1);
            EXPECT_EQ(got.Pen.Style, psSolid);
          }
        }
        EXPECT_EQ(next, continuing.size());
        if (HasFailure()) return;
      }
}

// Where the gap between the columns, or the paper right of the last one, is too
// narrow for the mark, the mark is made smaller or left out: it never lands on the
// next column's text or beyond the paper, and rows break where they broke.
TEST_F(PaperTest, AWrapMarkKeepsToTheRoomRightOfItsColumn) {
  const QString path = File("m", std::string(400, 'x') + "\n");
  const struct {
    int Columns;
    int Gap;   // points between columns
    int Right; // points of paper right of the last column
    bool Full; // the room holds the mark at its size: every continuing row has one
  } cases[] = {
      {2, 0, 100, false}, {2, 3, 100, false}, {2, 6, 100, false}, {2, 7, 100, true},
      {1, 0, 0, false},   {1, 0, 2, false},   {1, 0, 7, true},    {3, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Columns << " columns, gap " << c.Gap << ", right " << c.Right);
    FOptions.WrapStyle = wsLeft;
    FOptions.Columns = c.Columns;
    FOptions.ColumnGap = {static_cast<double>(c.Gap), luPoint};
    FOptions.PrintFlags = TPrintFlags{};
    FOptions.RuleWidth = {1, luPoint};
    const int columnWidth = 50;
    SetBody(PaperWidth - c.Right, 6);
    const int width = (PaperWidth - c.Right - (c.Columns - 1) * c.Gap) / c.Columns;
    ASSERT_GE(width, columnWidth);
    FOptions.WrapMark = false;
    auto plainDoc = Doc({path});
    const std::vector<TPage> plain = Draw(*plainDoc);
    FOptions.WrapMark = true;
    auto doc = Doc({path});
    const std::vector<TPage> marked = Draw(*doc);
    ASSERT_EQ(marked.size(), plain.size());
    const auto [start, rows] = Layout(*doc, 0, 1);
    ASSERT_GT(rows, 1);
    std::size_t lines = 0;
    for (std::size_t p = 0; p < marked.size(); ++p) {
      EXPECT_EQ(marked[p].Rows, plain[p].Rows) << p;
      lines += marked[p].Lines.size();
      for (const TCanvasOp& op : marked[p].Lines) {
        // The column the mark belongs to: the last whose right edge is left of it.
        const int x = std::min(op.X1, op.X2);
        const int column = std::min(c.Columns - 1, x / (width + c.Gap));
        const int right = column * (width + c.Gap) + width;
        const int end = column + 1 < c.Columns ? right + c.Gap : PaperWidth;
        EXPECT_GT(std::min(op.X1, op.X2), right) << p;
        EXPECT_LT(std::max(op.X1, op.X2), end) << p;
      }
    }
    // Four strokes a mark.
    EXPECT_EQ(lines % 4, 0u);
    if (c.Full) EXPECT_EQ(lines, 4u * static_cast<std::size_t>(rows - 1));
  }
}

// ---- The file's own date ----

TEST_F(PaperTest, TheHeaderShowsTheDateOfTheFileThatHeadsThePage) {
  const QString a = Lines("a", 15);
  const QString b = Lines("b", 3);
  const QDateTime aTime(QDate(2020, 5, 6), QTime(7, 8, 9));
  const QDateTime bTime(QDate(2023, 11, 12), QTime(13, 14, 15));
  for (const auto& [path, time] : {std::pair{a, aTime}, std::pair{b, bTime}})
    SetModified(path, time);
  FOptions.PrintFlags = TPrintFlags{PrintDate};
  FOptions.Distribution = dsSingle;
  FOptions.SetFormat(FormatDate, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
  SetBody(100, 13);
  FOptions.SetMargin(MarginTop, {30, luPoint}); // 10 rows under the header
  for (TDateSource source : {dtDocument, dtFileTime}) {
    SCOPED_TRACE(int(source));
    FOptions.DateSource = source;
    auto doc = Doc({a, b});
    doc->CreatedAt = QDateTime(QDate(2027, 1, 4), QTime(5, 0, 0));
    ASSERT_EQ(doc->PageCount(), 2);
    // Page 1 is a's; page 2 holds a's last rows and then b: a heads it.
    const std::vector<TPage> pages = Draw(*doc);
    const QString document = QStringLiteral("2027-01-04 05:00:00");
    for (std::size_t p = 0; p < pages.size(); ++p)
      EXPECT_EQ(pages[p].Rows.front().Text,
                (source == dtDocument ? document : QStringLiteral("2020-05-06 07:08:09")).toStdString());
    // A file that stands for what a pipe delivered has no time of its own.
    doc->SetShownName(a, QStringLiteral("標準入力"));
    EXPECT_EQ(doc->FileDate(0), doc->CreatedAt);
    EXPECT_EQ(doc->FileDate(1), source == dtDocument ? doc->CreatedAt : bTime);
  }
}

// ---- A range of lines ----

TEST_F(PaperTest, ARangeOfLinesPrintsThoseLinesUnderTheirOwnNumbers) {
  const int lines[] = {7, 15, 3};
  std::vector<QString> paths;
  for (int f = 0; f < 3; ++f)
    paths.push_back(Lines(QString(QChar(u'a' + f)), lines[f]));
  constexpr int RowsPerPage = 6;
  const struct {
    const char* Text;
    int From;
    int To;
  } ranges[] = {{"", 1, 0}, {"3-5", 3, 5}, {"3-", 3, 0}, {"-2", 1, 2}, {"9-", 9, 0}, {"4-4", 4, 4}};
  for (const auto& range : ranges)
    for (TDistribution d : {dsPage, dsSingle, dsSolid})
      for (bool headers : {false, true})
        for (bool numbers : {false, true})
          for (TFileAlign align : {faNone, faOdd}) {
            SCOPED_TRACE(testing::Message() << "lines '" << range.Text << "', separation " << int(d)
                                            << (headers ? ", file boxes" : "") << (numbers ? ", numbers" : "")
                                            << ", align " << int(align));
            int from = 0;
            int to = 0;
            ASSERT_TRUE(TextToLineRange(QString::fromLatin1(range.Text), from, to));
            EXPECT_EQ(std::pair(from, to), std::pair(range.From, range.To));
            FOptions.LineFrom = from;
            FOptions.LineTo = to;
            FOptions.Distribution = d;
            FOptions.FileAlign = align;
            FOptions.PrintFlags = TPrintFlags{};
            FOptions.PrintFlags.Set(PrintFileHeader, headers);
            FOptions.PrintFlags.Set(PrintLineNumber, numbers);
            // The numbers' column is as wide as the file's own largest number: "15 : ".
            const int lnw = numbers ? 5 * Char : 0;
            SetBody(50 + lnw, RowsPerPage);
            auto doc = Doc({paths[0], paths[1], paths[2]});

            const auto up = [](int r, int n) { return (r + n - 1) / n * n; };
            int r = 0;
            int placed = 0;
            int inRange = 0;
            std::map<int, std::vector<TDrawn>> rowsOnPage;
            for (int f = 0; f < 3; ++f) {
              if (lines[f] < from) continue; // no line of it prints: no rows at all
              if (placed++ > 0) {
                if (align == faOdd) {
                  r = up(r, RowsPerPage);
                  while (r / RowsPerPage % 2 != 0)
                    r += RowsPerPage;
                } else {
                  r += SeparatorRows(d);
                  if (d == dsPage)
                    r = up(r, RowsPerPage);
                  else if (headers && r % RowsPerPage + 2 >= RowsPerPage)
                    r = up(r, RowsPerPage);
                }
              }
              const int start = r;
              if (headers) r += 2;
              const std::string name(1, char('a' + f));
              for (int n = 1; n <= lines[f]; ++n) {
                const bool first = n == from;
                if (n < from || (to > 0 && n > to)) continue;
                ++inRange;
                auto& rows = rowsOnPage[r / RowsPerPage + 1];
                if (first && headers) {
                  const int y = r % RowsPerPage * Pitch;
                  rows.push_back({Char, (y - 2 * Pitch + Pitch / 4 + y - Pitch / 4 - Pitch) / 2, name});
                }
                (void)start;
                if (numbers) {
                  const std::string number = std::to_string(n) + " : ";
                  rows.push_back(
                      {lnw - Char * static_cast<int>(number.size()), r % RowsPerPage * Pitch, number});
                }
                rows.push_back({lnw, r % RowsPerPage * Pitch, name + std::to_string(n)});
                ++r;
              }
            }
            const int pages = up(r, RowsPerPage) / RowsPerPage;
            ASSERT_EQ(doc->PageCount(), pages);
            const std::vector<TPage> drawn = Draw(*doc);
            int rowsDrawn = 0;
            for (int p = 1; p <= pages; ++p) {
              SCOPED_TRACE(p);
              const TPage& page = drawn[static_cast<std::size_t>(p - 1)];
              EXPECT_EQ(page.Rows, rowsOnPage[p]);
              for (const TDrawn& row : page.Rows)
                if (row.Text.size() > 1 && row.Text.find(" : ") == std::string::npos) ++rowsDrawn;
            }
            EXPECT_EQ(rowsDrawn, RowsLaidOut(*doc));
            EXPECT_EQ(rowsDrawn, inRange);
            // Only the lines that print are read, each once, for layout and drawing.
            EXPECT_EQ(doc->LinesRead(), inRange);
            // A file keeps its own line count; one left out has no page.
            TPrintFileInfo info;
            doc->GetFileInfo(1, info);
            EXPECT_EQ(info.LineCount, 15);
            for (int f = 0; f < 3; ++f) {
              doc->GetFileInfo(f, info);
              EXPECT_EQ(info.FirstPage == 0, lines[f] < from) << f;
              EXPECT_EQ(info.LastPage == 0, lines[f] < from) << f;
            }
            if (HasFailure()) return;
          }
}

TEST(LineRangeText, TakesTheFormsOfARangeAndRefusesTheRest) {
  const struct {
    const char* Text;
    bool Ok;
    int From;
    int To;
    const char* Back;
  } cases[] = {
      {"", true, 1, 0, ""},           {" 100-200 ", true, 100, 200, "100-200"},
      {"100-", true, 100, 0, "100-"}, {"-50", true, 1, 50, "-50"},
      {"1-", true, 1, 0, ""},         {"7-7", true, 7, 7, "7-7"},
      {"-", false, 0, 0, ""},         {"0-5", false, 0, 0, ""},
      {"5-4", false, 0, 0, ""},       {"a-b", false, 0, 0, ""},
      {"3", false, 0, 0, ""},         {"1-2-3", false, 0, 0, ""},
      {"+1-2", false, 0, 0, ""},      {"99999999999-", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    int from = -7;
    int to = -7;
    ASSERT_EQ(TextToLineRange(QString::fromLatin1(c.Text), from, to), c.Ok);
    if (!c.Ok) {
      EXPECT_EQ(std::pair(from, to), std::pair(-7, -7));
      continue;
    }
    EXPECT_EQ(std::pair(from, to), std::pair(c.From, c.To));
    EXPECT_EQ(LineRangeToText(from, to), QString::fromLatin1(c.Back));
  }
}
