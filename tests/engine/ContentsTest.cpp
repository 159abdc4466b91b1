// The contents pages on the fake device: where each file's row, its page number and
// its link land, with columns, pages per sheet and separations, against a model
// written from the declared metrics (single bytes 5 pixels wide, rows 10 high).

#include "EngineFixture.h"

#include "engine/PrintJob.h"
#include "res/Strings.h"

#include <sstream>

namespace {

constexpr int Char = 5;
constexpr int Pitch = 10;
constexpr int Gap = 10;
constexpr int ColumnWidth = 100;
constexpr int RowsPerColumn = 6;
constexpr int LinesPerFile = 3;

struct TContentsCase {
  int Columns;
  int PerSheet;
  TDistribution Distribution;
  int Files;
  bool LocalNumbers;
};

std::string Describe(const TContentsCase& c) {
  std::ostringstream s;
  s << c.Columns << " columns, " << c.PerSheet << " per sheet, separation " << int(c.Distribution) << ", "
    << c.Files << " files" << (c.LocalNumbers ? ", numbers per file" : "");
  return s.str();
}

QString Name(int f) {
  return QStringLiteral("f%1").arg(f, 2, 10, QChar(u'0'));
}

} // namespace

class ContentsTest : public EngineTest {
protected:
  std::unique_ptr<TPrintDocument> CaseDoc(const TContentsCase& c) {
    FOptions.PrintContents = true;
    FOptions.Columns = c.Columns;
    FOptions.ColumnGap = {static_cast<double>(Gap), luPoint};
    FOptions.PagesPerSheet = c.PerSheet;
    FOptions.Distribution = c.Distribution;
    FOptions.PrintFlags = TPrintFlags{};
    FOptions.PrintFlags.Set(FileLocalPageNumber, c.LocalNumbers);
    SetBody(c.Columns * ColumnWidth + (c.Columns - 1) * Gap, RowsPerColumn);
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->SetOptions(FOptions);
    for (int f = 0; f < c.Files; ++f)
      doc->AddFile(Lines(Name(f) + "-", LinesPerFile));
    return doc;
  }

  // The links on the sheet that lead to the target sheet and whose area, brought
  // back through the page's placement, is the row's.
  int LinksTo(int sheet, int target, const QTransform& placement, const QRect& row) const {
    int n = 0;
    const QTransform back = placement.inverted();
    for (const TFakePrinter::TLink& link : FPrinter->Links) {
      if (link.Sheet != sheet || link.Target != target) continue;
      const QRectF area = back.mapRect(link.Area);
      if (std::abs(area.left() - row.left()) < 1e-6 && std::abs(area.top() - row.top()) < 1e-6 &&
          std::abs(area.width() - row.width()) < 1e-6 && std::abs(area.height() - row.height()) < 1e-6)
        ++n;
    }
    return n;
  }
};

TEST_F(ContentsTest, EachFileHasARowWithTheNumberOfItsFirstPageAndALinkToIt) {
  std::vector<TContentsCase> cases;
  for (int columns : {1, 2, 3})
    for (int perSheet : {1, 2, 4})
      for (TDistribution d : {dsPage, dsSingle, dsSolid})
        for (int files : {1, 7, 13})
          for (bool local : {false, true})
            cases.push_back({columns, perSheet, d, files, local});
  for (const TContentsCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    auto doc = CaseDoc(c);
    const int perPage = RowsPerColumn * c.Columns;
    auto columnLeft = [&](int i) { return i % perPage / RowsPerColumn * (ColumnWidth + Gap); };
    auto rowTop = [&](int i) { return i % RowsPerColumn * Pitch; };
    // The model: the contents take whole pages, one row a file; the files follow.
    const int contentsPages = (c.Files + perPage - 1) / perPage;
    std::vector<int> start(static_cast<std::size_t>(c.Files));
    int r = contentsPages * perPage;
    for (int f = 0; f < c.Files; ++f) {
      if (f > 0) {
        r += SeparatorRows(c.Distribution);
        if (c.Distribution == dsPage) r = (r + perPage - 1) / perPage * perPage;
      }
      start[static_cast<std::size_t>(f)] = r;
      r += LinesPerFile;
    }
    const int pages = (r + perPage - 1) / perPage;
    auto firstPage = [&](int f) { return start[static_cast<std::size_t>(f)] / perPage + 1; };
    auto sheetOf = [&](int page) { return (page - 1) / c.PerSheet + 1; };

    ASSERT_EQ(doc->PageCount(), pages);
    EXPECT_EQ(doc->ContentsPages(), contentsPages);
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    ASSERT_EQ(static_cast<int>(FPrinter->Pages.size()), (pages + c.PerSheet - 1) / c.PerSheet);

    // Names ("f00-") and numbers ("- 2 -") end in a dash, the files' lines ("f00-1")
    // never: every one drawn is a contents row's.
    int contentsOps = 0;
    for (const auto& sheet : FPrinter->Pages)
      for (const TCanvasOp& op : sheet)
        if (op.Kind == TCanvasOp::opText && op.Text.endsWith(u'-')) ++contentsOps;
    int rowsOnContents = 0;
    for (int f = 0; f < c.Files; ++f) {
      SCOPED_TRACE(f);
      const int page = f / perPage + 1;
      const int i = f % perPage;
      const auto& ops = FPrinter->Pages[static_cast<std::size_t>(sheetOf(page) - 1)];
      const std::string number = "- " + std::to_string(c.LocalNumbers ? 1 : firstPage(f)) + " -";
      const TCanvasOp* name = nullptr;
      const TCanvasOp* num = nullptr;
      for (const TCanvasOp& op : ops) {
        if (op.Kind != TCanvasOp::opText) continue;
        if (op.Text == Name(f) + "-" && op.Y1 == rowTop(i) && op.X1 == columnLeft(i)) name = &op;
        if (op.Text.toStdString() == number && op.Y1 == rowTop(i) &&
            op.X1 == columnLeft(i) + ColumnWidth - Char * static_cast<int>(number.size()))
          num = &op;
      }
      ASSERT_NE(name, nullptr);
      ASSERT_NE(num, nullptr);
      rowsOnContents += 2;
      // The file's first line lands where its start row is, on the sheet of the page
      // the contents name.
      const int row = start[static_cast<std::size_t>(f)] % perPage;
      bool found = false;
      for (const TCanvasOp& op : FPrinter->Pages[static_cast<std::size_t>(sheetOf(firstPage(f)) - 1)])
        found = found || (op.Kind == TCanvasOp::opText && op.Text == Name(f) + "-1" &&
                          op.X1 == columnLeft(row) && op.Y1 == rowTop(row));
      EXPECT_TRUE(found);
      // The link covers the row as it lies on its sheet and leads to the file's sheet.
      EXPECT_EQ(LinksTo(sheetOf(page), sheetOf(firstPage(f)), name->Transform,
                        QRect(columnLeft(i), rowTop(i), ColumnWidth, Pitch)),
                1);
    }
    EXPECT_EQ(contentsOps, rowsOnContents);
    EXPECT_EQ(static_cast<int>(FPrinter->Links.size()), c.Files);
    // The outline: the contents first, then every file on the sheet of its first page.
    ASSERT_EQ(static_cast<int>(FPrinter->Bookmarks.size()), c.Files + 1);
    EXPECT_EQ(FPrinter->Bookmarks[0], std::make_pair(Str::ContentsTitle(), 1));
    for (int f = 0; f < c.Files; ++f)
      EXPECT_EQ(FPrinter->Bookmarks[static_cast<std::size_t>(f) + 1].second, sheetOf(firstPage(f)));
    if (HasFailure()) return;
  }
}

TEST_F(ContentsTest, ContentsPagesHaveTheDocumentsHeaderAndCountAsPages) {
  struct TNumbering {
    bool Local;
    std::vector<std::string> Footers; // of every page
  };
  const TNumbering table[] = {
      {false, {"- 1 / 4 -", "- 2 / 4 -", "- 3 / 4 -", "- 4 / 4 -"}},
      // Counted per file, the contents are a file of their own.
      {true, {"- 1 / 2 -", "- 2 / 2 -", "- 1 / 1 -", "- 1 / 1 -"}},
  };
  const QString a = Lines("a", 1);
  for (const TNumbering& t : table) {
    SCOPED_TRACE(t.Local);
    FOptions.PrintContents = true;
    FOptions.Distribution = dsCont; // files run on: one row each
    FOptions.PrintFlags = TPrintFlags{PrintFileName, PrintPageNumber, PrintTotalPages};
    FOptions.PrintFlags.Set(FileLocalPageNumber, t.Local);
    SetBody(ColumnWidth, 12);
    auto doc = Doc({});
    doc->PageCount();
    // One file more than a page has rows: two pages of contents, two of files.
    const int files = doc->RowsPerPage() + 1;
    for (int f = 0; f < files; ++f)
      doc->AddFile(a);
    ASSERT_EQ(doc->PageCount(), 4);
    EXPECT_EQ(doc->ContentsPages(), 2);
    EXPECT_EQ(doc->FirstPageOfFile(0), 3);
    ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
    ASSERT_EQ(FPrinter->Pages.size(), 4u);
    for (std::size_t p = 0; p < 4; ++p) {
      SCOPED_TRACE(p);
      QString header;
      QString footer;
      for (const TCanvasOp& op : FPrinter->Pages[p]) {
        if (op.Kind != TCanvasOp::opText) continue;
        if (op.Y1 < doc->BodyTop()) header = op.Text;
        if (op.Y1 >= doc->BodyBottom()) footer = op.Text;
      }
      EXPECT_EQ(footer.toStdString(), t.Footers[p]);
      EXPECT_EQ(header == Str::ContentsTitle(), p < 2) << header.toStdString();
    }
  }
}

TEST_F(ContentsTest, FilesCutByAPageLimitLeaveTheirRowsEmpty) {
  FOptions.PrintContents = true;
  auto doc = Doc({Lines("a", 3), Lines("b", 3), Lines("c", 3)});
  doc->PageLimit = 2; // the contents page and the first file's
  ASSERT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(doc->FileCount(), 1);
  ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
  std::vector<QString> texts;
  for (const TCanvasOp& op : FPrinter->Pages[0])
    if (op.Kind == TCanvasOp::opText) texts.push_back(op.Text);
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("- 2 -"), QStringLiteral("a")}));
  ASSERT_EQ(FPrinter->Links.size(), 1u);
  EXPECT_EQ(FPrinter->Links[0].Target, 2);
}

TEST_F(ContentsTest, ALongNameKeepsItsEndBesideItsNumber) {
  FOptions.PrintContents = true;
  SetBody(ColumnWidth, 10);
  const QString name = QStringLiteral("a-very-long-name-of-a-file.txt");
  auto doc = Doc({Lines(name, 1)});
  ASSERT_TRUE(PrintPages(*doc, *FPrinter, QStringLiteral("t")));
  std::vector<TCanvasOp> texts;
  for (const TCanvasOp& op : FPrinter->Pages[0])
    if (op.Kind == TCanvasOp::opText) texts.push_back(op);
  ASSERT_EQ(texts.size(), 2u);
  // 100 pixels: the number's 25, two blanks' 10, the ellipsis (a double-byte
  // character) 10, and eleven single bytes of the name's end.
  EXPECT_EQ(texts[0].Text, QStringLiteral("- 2 -"));
  EXPECT_EQ(texts[0].X1, ColumnWidth - 25);
  EXPECT_EQ(texts[1].Text, QString(QChar(0x2026)) + name.right(11));
  EXPECT_EQ(texts[1].X1, 0);
}
