// The paper features together on the fake device: contents, file alignment,
// booklets, binding and mirrored margins, a range of lines, wrapped-line marks and
// the underlay, with columns and pages per sheet. Every position comes from a model
// written from the declared metrics (72 dpi A4, 595 pixels wide; single bytes 5
// pixels wide, rows 10 high).

#include "EngineFixture.h"

#include "engine/PrintJob.h"
#include "res/Strings.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

namespace {

constexpr int Char = 5;
constexpr int Pitch = 10;
constexpr int PaperWidth = 595;
constexpr int ColumnWidth = 100;
constexpr int Gap = 10;
constexpr int RowsPerColumn = 6;
constexpr int Binding = 20;
// A file's last line of four wraps once: 29 characters in a column of 20, whose
// first row takes 19 (the breaking rules never cut before the last that fits).
constexpr int LongLine = 4;
const std::string Tail(25, 'x');

struct TCase {
  bool Contents;
  TFileAlign Align;
  bool Booklet;
  int PerSheet;
  int Columns;
  int LineFrom;
  bool Bound; // a binding margin and mirrored margins
};

std::string Describe(const TCase& c) {
  std::ostringstream s;
  s << (c.Contents ? "contents, " : "") << "align " << int(c.Align) << (c.Booklet ? ", booklet" : "") << ", "
    << c.PerSheet << " per sheet, " << c.Columns << " columns, from line " << c.LineFrom
    << (c.Bound ? ", bound" : "");
  return s.str();
}

struct TText {
  int X;
  int Y;
  std::string Text;
  bool operator<(const TText& o) const { return std::tie(X, Y, Text) < std::tie(o.X, o.Y, o.Text); }
  bool operator==(const TText&) const = default;
};
std::ostream& operator<<(std::ostream& s, const TText& t) {
  return s << "(" << t.X << "," << t.Y << " " << t.Text << ")";
}

QString Name(int f) {
  return QStringLiteral("f%1-").arg(f);
}

const int FileLines[] = {4, 2, 4, 1, 4};
constexpr int Files = 5;

} // namespace

class PaperCombinationTest : public EngineTest {
protected:
  std::unique_ptr<TPrintDocument> CaseDoc(const TCase& c) {
    FOptions.PrintFlags = TPrintFlags{};
    FOptions.PrintContents = c.Contents;
    FOptions.FileAlign = c.Align;
    FOptions.Booklet = c.Booklet;
    FOptions.PagesPerSheet = c.PerSheet;
    FOptions.Columns = c.Columns;
    FOptions.ColumnGap = {static_cast<double>(Gap), luPoint};
    FOptions.Distribution = dsSingle;
    FOptions.WordWrap = false;
    FOptions.WrapStyle = wsLeft;
    FOptions.WrapMark = true;
    FOptions.RuleWidth = {1, luPoint};
    FOptions.Underlay = QStringLiteral("U");
    FOptions.LineFrom = c.LineFrom;
    FOptions.MirrorMargins = c.Bound;
    FOptions.BindingMargin = {c.Bound ? static_cast<double>(Binding) : 0.0, luPoint};
    // The binding margin comes out of the body: a body as wide whether bound or not.
    SetBody(c.Columns * ColumnWidth + (c.Columns - 1) * Gap + (c.Bound ? Binding : 0), RowsPerColumn);
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->SetOptions(FOptions);
    for (int f = 0; f < Files; ++f) {
      std::string text;
      for (int n = 1; n <= FileLines[f]; ++n)
        text += Name(f).toStdString() + std::to_string(n) + (n == LongLine ? Tail : "") + "\n";
      doc->AddFile(File(Name(f), text));
    }
    return doc;
  }

  struct TPageDrawn {
    std::vector<TText> Texts; // but the underlay
    std::vector<TCanvasOp> Lines;
    std::vector<TCanvasOp> Underlays;
  };
  static TPageDrawn DrawOne(TPrintDocument& doc, int page) {
    TRecordingCanvas canvas;
    doc.DrawPage(page, canvas);
    TPageDrawn d;
    for (const TCanvasOp& op : canvas.Ops) {
      if (op.Kind == TCanvasOp::opText && op.Text == QStringLiteral("U"))
        d.Underlays.push_back(op);
      else if (op.Kind == TCanvasOp::opText)
        d.Texts.push_back({op.X1, op.Y1, op.Text.toStdString()});
      else if (op.Kind == TCanvasOp::opLine)
        d.Lines.push_back(op);
    }
    std::sort(d.Texts.begin(), d.Texts.end());
    return d;
  }
};

TEST_F(PaperCombinationTest, EveryRowLandsWhereTheRulesTogetherPutIt) {
  std::vector<TCase> cases;
  for (bool contents : {false, true})
    for (TFileAlign align : {faNone, faOdd, faSheet})
      for (bool booklet : {false, true})
        for (int perSheet : {1, 2})
          for (int columns : {1, 2})
            for (int from : {1, 3})
              for (bool bound : {false, true})
                cases.push_back({contents, align, booklet, perSheet, columns, from, bound});
  for (const TCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    auto doc = CaseDoc(c);
    const int perPage = RowsPerColumn * c.Columns;
    const int bodyWidth = c.Columns * ColumnWidth + (c.Columns - 1) * Gap;
    // The rules: a booklet has two pages a side; each file begins a period of pages
    // after the last (a booklet's fresh sheet is a fresh leaf); the contents fill
    // whole periods; a booklet's pages and bound ones mirror on even pages.
    const int perSide = c.Booklet ? 2 : c.PerSheet;
    const int period = c.Align == faNone ? 1 : c.Align == faOdd || c.Booklet ? 2 : 2 * perSide;
    const bool mirrored = c.Booklet || c.Bound;
    const int oddLeft = c.Bound ? Binding : 0;
    const auto bodyLeft = [&](int page) {
      return page % 2 == 0 && mirrored ? PaperWidth - oddLeft - bodyWidth : oddLeft;
    };
    const auto columnLeft = [&](int page, int i) {
      return bodyLeft(page) + i / RowsPerColumn * (ColumnWidth + Gap);
    };
    const auto rowTop = [](int i) { return i % RowsPerColumn * Pitch; };
    // A mark needs room right of its column: the gap, or the paper beyond the last
    // column, which a mirrored page of no left margin leaves none of.
    const auto markRoom = [&](int page, int i) {
      return i / RowsPerColumn + 1 < c.Columns ? Gap : PaperWidth - columnLeft(page, i) - ColumnWidth;
    };

    std::vector<int> printed; // the files a line of which is in the range
    for (int f = 0; f < Files; ++f)
      if (FileLines[f] >= c.LineFrom) printed.push_back(f);
    int contentsPages = 0;
    if (c.Contents) {
      contentsPages = (static_cast<int>(printed.size()) + perPage - 1) / perPage;
      contentsPages = (contentsPages + period - 1) / period * period;
    }
    // Where each printed file's first row lands, and every row's text.
    std::map<int, std::vector<TText>> expected; // by page
    std::map<int, std::vector<int>> marks;      // page rows that wrap, by page
    std::map<int, int> firstPage;
    int r = contentsPages * perPage;
    for (std::size_t k = 0; k < printed.size(); ++k) {
      const int f = printed[k];
      if (k > 0 && c.Align != faNone) {
        r = (r + perPage - 1) / perPage * perPage;
        while (r / perPage % period != 0)
          r += perPage;
      } else if (k > 0) {
        r += SeparatorRows(dsSingle);
      }
      firstPage[f] = r / perPage + 1;
      for (int n = c.LineFrom; n <= FileLines[f]; ++n) {
        const std::string line = Name(f).toStdString() + std::to_string(n);
        const int page = r / perPage + 1;
        const int i = r % perPage;
        if (n == LongLine) {
          const std::string text = line + Tail;
          expected[page].push_back({columnLeft(page, i), rowTop(i), text.substr(0, 19)});
          if (markRoom(page, i) >= 4) marks[page].push_back(i);
          ++r;
          const int next = r / perPage + 1;
          expected[next].push_back({columnLeft(next, r % perPage), rowTop(r % perPage), text.substr(19)});
        } else {
          expected[page].push_back({columnLeft(page, i), rowTop(i), line});
        }
        ++r;
      }
    }
    const int pages = (r + perPage - 1) / perPage;
    for (std::size_t k = 0; k < printed.size() && c.Contents; ++k) {
      const int f = printed[k];
      const int page = firstPage[f];
      const std::string number = "- " + std::to_string(page) + " -";
      const int row = static_cast<int>(k);
      const int p = row / perPage + 1;
      const int i = row % perPage;
      expected[p].push_back({columnLeft(p, i), rowTop(i), Name(f).toStdString()});
      expected[p].push_back(
          {columnLeft(p, i) + ColumnWidth - Char * static_cast<int>(number.size()), rowTop(i), number});
      // After the contents, every file begins where the alignment asks, the first too.
      if (c.Align != faNone) EXPECT_EQ((page - 1) % period, 0) << Name(f).toStdString();
    }

    ASSERT_EQ(doc->PageCount(), pages);
    EXPECT_EQ(doc->ContentsPages(), contentsPages);
    EXPECT_EQ(doc->PagesPerSheet(), perSide);
    EXPECT_EQ(doc->SheetCount(), c.Booklet ? (pages + 3) / 4 * 2 : (pages + perSide - 1) / perSide);
    int rowsDrawn = 0;
    int rowsExpected = 0;
    for (int p = 1; p <= pages; ++p) {
      SCOPED_TRACE(testing::Message() << "page " << p);
      const TPageDrawn d = DrawOne(*doc, p);
      std::vector<TText> want = expected[p];
      std::sort(want.begin(), want.end());
      EXPECT_EQ(d.Texts, want);
      rowsDrawn += static_cast<int>(d.Texts.size());
      rowsExpected += static_cast<int>(want.size());
      // A mark, four strokes right of the column, beside each row that goes on; a
      // contents row never wraps.
      ASSERT_EQ(d.Lines.size(), 4 * marks[p].size());
      for (std::size_t m = 0; m < marks[p].size(); ++m) {
        const int i = marks[p][m];
        for (std::size_t s = 4 * m; s < 4 * m + 4; ++s) {
          EXPECT_GT(std::min(d.Lines[s].X1, d.Lines[s].X2), columnLeft(p, i) + ColumnWidth);
          EXPECT_GE(std::min(d.Lines[s].Y1, d.Lines[s].Y2), rowTop(i));
          EXPECT_LE(std::max(d.Lines[s].Y1, d.Lines[s].Y2), rowTop(i) + Pitch);
        }
      }
      // One underlay a page, blank and contents pages too, across the whole body of
      // all its columns, wherever the page's body stands.
      ASSERT_EQ(d.Underlays.size(), 1u);
      const QPointF centre = d.Underlays[0].Transform.map(QPointF(0, 0));
      EXPECT_DOUBLE_EQ(centre.x(), bodyLeft(p) + bodyWidth / 2.0);
      EXPECT_DOUBLE_EQ(centre.y(), RowsPerColumn * Pitch / 2.0);
    }
    EXPECT_EQ(rowsDrawn, rowsExpected);

    // The job gives each sheet what the document counts, and each contents row its
    // link where the row is drawn.
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    EXPECT_EQ(static_cast<int>(FPrinter->Pages.size()), doc->SheetCount());
    for (int p = 1; p <= contentsPages; ++p)
      for (const TPrintDocument::TContentsLink& link : doc->ContentsLinks(p))
        EXPECT_EQ(link.Area.left() % (ColumnWidth + Gap), bodyLeft(p) % (ColumnWidth + Gap)) << p;
    EXPECT_EQ(static_cast<int>(FPrinter->Links.size()), c.Contents ? static_cast<int>(printed.size()) : 0);
    if (HasFailure()) return;
  }
}

// The contents list what all files have in common, made when the document is: their
// header keeps the document's moment while each file's pages show its own.
TEST_F(PaperCombinationTest, ContentsShowTheDocumentsMomentBesideFilesOfTheirOwnDates) {
  const QString a = Lines("a", 3);
  const QString b = Lines("b", 3);
  const QDateTime aTime(QDate(2020, 5, 6), QTime(7, 8, 9));
  const QDateTime bTime(QDate(2023, 11, 12), QTime(13, 14, 15));
  for (const auto& [path, time] : {std::pair{a, aTime}, std::pair{b, bTime}})
    SetModified(path, time);
  FOptions.PrintFlags = TPrintFlags{PrintDate};
  FOptions.PrintContents = true;
  FOptions.DateSource = dtFileTime;
  FOptions.FileAlign = faOdd;
  FOptions.SetFormat(FormatDate, QStringLiteral("yyyy-mm-dd hh:nn:ss"));
  SetBody(100, 13);
  FOptions.SetMargin(MarginTop, {30, luPoint});
  auto doc = Doc({a, b});
  doc->CreatedAt = QDateTime(QDate(2027, 1, 4), QTime(5, 0, 0));
  // Contents and their blank page, a and its blank page, b.
  ASSERT_EQ(doc->PageCount(), 5);
  EXPECT_EQ(doc->ContentsPages(), 2);
  const char* dates[] = {"2027-01-04 05:00:00", "2027-01-04 05:00:00", "2020-05-06 07:08:09",
                         "2020-05-06 07:08:09", "2023-11-12 13:14:15"};
  for (int p = 1; p <= 5; ++p) {
    SCOPED_TRACE(p);
    TRecordingCanvas canvas;
    doc->DrawPage(p, canvas);
    const std::vector<QString> texts = canvas.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().toStdString(), dates[p - 1]);
  }
}

// A range of pages prints as it is laid out: the contents name every file's page
// whether or not it is printed, a row links only to a page printed, and a booklet
// folds the pages printed alone.
TEST_F(PaperCombinationTest, ARangeOfPagesKeepsTheNumbersAndFoldsWhatItPrints) {
  struct TRangeCase {
    bool Booklet;
    int From;
    int To;
    int Sheets;
    int Links;
    bool ContentsBookmark;
  };
  // Contents on page 1 and its blank page 2; files of one page each on 3, 5, 7.
  const TRangeCase cases[] = {
      {false, 1, 7, 7, 3, true}, {false, 1, 4, 4, 1, true}, {false, 3, 7, 5, 0, false},
      {true, 1, 7, 4, 3, true},  {true, 2, 5, 2, 0, true},  {true, 3, 3, 2, 0, false},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Booklet ? "booklet " : "") << c.From << "-" << c.To);
    FOptions.PrintContents = true;
    FOptions.FileAlign = faOdd;
    FOptions.Booklet = c.Booklet;
    FOptions.PrintFlags = TPrintFlags{};
    SetBody(100, 4);
    auto doc = Doc({Lines("a", 2), Lines("b", 2), Lines("c", 2)});
    ASSERT_EQ(doc->PageCount(), 7);
    TPageRange range;
    range.From = c.From;
    range.To = c.To;
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t"), {}, range));
    EXPECT_EQ(static_cast<int>(FPrinter->Pages.size()), c.Sheets);
    EXPECT_EQ(static_cast<int>(FPrinter->Links.size()), c.Links);
    const bool bookmark =
        !FPrinter->Bookmarks.empty() && FPrinter->Bookmarks.front().first == Str::ContentsTitle();
    EXPECT_EQ(bookmark, c.ContentsBookmark);
    // The contents rows give the document's numbers: 3, 5, 7.
    if (c.From == 1) {
      std::vector<QString> numbers;
      for (const TCanvasOp& op : FPrinter->Pages.front())
        if (op.Kind == TCanvasOp::opText && op.Text.startsWith(QLatin1String("- ")))
          numbers.push_back(op.Text);
      EXPECT_EQ(numbers, (std::vector<QString>{"- 3 -", "- 5 -", "- 7 -"}));
    }
  }
}

// A booklet of a range of pages puts each page on the side of the leaf its place in
// the range gives: the left cell's page has the left-hand margins, the right cell's
// the right-hand ones, whatever their numbers, and their contents links go with them.
TEST_F(PaperCombinationTest, ABookletOfARangeBindsEachPageAtTheFoldItLandsBeside) {
  FOptions.PrintFlags = TPrintFlags{};
  FOptions.Booklet = true;
  FOptions.MirrorMargins = false;
  FOptions.BindingMargin = {static_cast<double>(Binding), luPoint};
  SetBody(ColumnWidth + Binding, 1);
  const int left = PaperWidth - Binding - ColumnWidth; // a left-hand page's body
  std::string text;
  for (int p = 1; p <= 6; ++p)
    text += "p" + std::to_string(p) + "\n";
  auto doc = Doc({File("p", text)});
  ASSERT_EQ(doc->PageCount(), 6);
  const struct {
    int From;
    int To;
    std::vector<std::vector<std::pair<std::string, int>>> Sides; // text and left edge, by cell
  } cases[] = {
      {1, 4, {{{"p4", left}, {"p1", Binding}}, {{"p2", left}, {"p3", Binding}}}},
      {2, 5, {{{"p5", left}, {"p2", Binding}}, {{"p3", left}, {"p4", Binding}}}},
      {3, 3, {{{"p3", Binding}}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << "-" << c.To);
    TPageRange range;
    range.From = c.From;
    range.To = c.To;
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t"), {}, range));
    ASSERT_EQ(FPrinter->Pages.size(), c.Sides.size());
    for (std::size_t side = 0; side < c.Sides.size(); ++side) {
      std::vector<std::pair<std::string, int>> drawn;
      for (const TCanvasOp& op : FPrinter->Pages[side])
        if (op.Kind == TCanvasOp::opText) drawn.emplace_back(op.Text.toStdString(), op.X1);
      EXPECT_EQ(drawn, c.Sides[side]) << side;
    }
  }
  // The preview's sides of the whole document agree with its numbers.
  for (int page = 1; page <= 6; ++page) {
    TRecordingCanvas canvas;
    doc->DrawPage(page, canvas);
    ASSERT_EQ(canvas.Ops.size(), 1u);
    EXPECT_EQ(canvas.Ops[0].X1, page % 2 == 0 ? left : Binding) << page;
  }
}
