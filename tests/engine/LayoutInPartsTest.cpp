// A document laid out in parts (the first pages, then a file at a time, as the
// preview does while it waits for input) against the same document laid out in one
// go: every page drawn as soon as it can be, the page count, the file that heads
// each page and each file's pages must be the same.

#include "EngineFixture.h"

#include "support/RecordingCanvas.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string PageOps(TPrintDocument& doc, int page) {
  TRecordingCanvas canvas;
  if (doc.PagesPerSheet() == 1)
    doc.DrawPage(page, canvas);
  else
    doc.DrawSheetOfPage(page, canvas);
  std::ostringstream out;
  for (const TCanvasOp& op : canvas.Ops)
    out << int(op.Kind) << ' ' << op.X1 << ' ' << op.Y1 << ' ' << op.X2 << ' ' << op.Y2 << ' '
        << op.FontHeight << " |" << op.Text.toStdString() << "| " << op.Transform.dx() << ' '
        << op.Transform.m11() << '\n';
  return out.str();
}

struct TPartsCase {
  const char* Name;
  std::function<void(TPrintOptions&, TPrintDocument&)> Setup;
};

const TPartsCase PartsCases[] = {
    {"page each", [](TPrintOptions&, TPrintDocument&) {}},
    {"continued", [](TPrintOptions& o, TPrintDocument&) { o.Distribution = dsCont; }},
    {"boxes and rules",
     [](TPrintOptions& o, TPrintDocument&) {
       o.Distribution = dsSolid;
       o.PrintFlags = TPrintFlags{PrintFileHeader};
     }},
    {"headers and file page numbers",
     [](TPrintOptions& o, TPrintDocument&) {
       o.Distribution = dsDouble;
       o.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintDate, FileLocalPageNumber};
     }},
    {"odd pages", [](TPrintOptions& o, TPrintDocument&) { o.FileAlign = faOdd; }},
    {"two columns",
     [](TPrintOptions& o, TPrintDocument&) {
       o.Columns = 2;
       o.Distribution = dsSingle;
       o.PrintFlags = TPrintFlags{PrintFileHeader};
     }},
    {"two pages a sheet",
     [](TPrintOptions& o, TPrintDocument&) {
       o.PagesPerSheet = 2;
       o.Distribution = dsCont;
     }},
    {"lines from 3",
     [](TPrintOptions& o, TPrintDocument&) {
       o.LineFrom = 3;
       o.Distribution = dsSingle;
     }},
    {"page limit", [](TPrintOptions&, TPrintDocument& doc) { doc.PageLimit = 6; }},
    {"page limit within a file",
     [](TPrintOptions& o, TPrintDocument& doc) {
       o.Distribution = dsCont;
       doc.PageLimit = 5;
     }},
    // The total of pages is known only at the end: laid out in one go.
    {"total pages",
     [](TPrintOptions& o, TPrintDocument&) {
       o.PrintFlags = TPrintFlags{PrintPageNumber, PrintTotalPages};
     }},
};

class LayoutInPartsTest : public EngineTest, public ::testing::WithParamInterface<TPartsCase> {
protected:
  // Files of every kind a layout meets: empty ones, one with a form feed, one longer
  // than a page, lines that wrap.
  std::unique_ptr<TPrintDocument> Document() {
    if (FFiles.empty()) {
      FFiles = {Lines("a", 3),          File("empty1", ""),
                Lines("b", 25),         File("c", "one line that is long enough to wrap over two rows\n"),
                File("empty2", "\n\n"), File("d", "before\fafter the form feed\nand more\n"),
                Lines("e", 12),         Lines("f", 1),
                File("empty3", ""),     Lines("g", 9),
                Lines("h", 4)};
    }
    TPrintOptions options;
    options.Assign(FOptions);
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->CreatedAt = QDateTime(QDate(2024, 3, 9), QTime(13, 5, 7), Qt::UTC);
    GetParam().Setup(options, *doc);
    doc->SetOptions(options);
    for (const QString& f : FFiles)
      doc->AddFile(f);
    return doc;
  }

  std::vector<QString> FFiles;
};

TEST_P(LayoutInPartsTest, DrawsEveryPageAsTheWholeLayoutDoes) {
  auto whole = Document();
  const int pages = whole->PageCount();
  ASSERT_GE(pages, 3);

  auto parts = Document();
  const int first = parts->PagesPerSheet();
  bool done = parts->LayoutFirstPages(first);
  // Only a page that shows the total waits for every file.
  EXPECT_EQ(done, parts->Options().PrintFlags.Contains(PrintTotalPages));
  if (!done) EXPECT_LT(parts->FilesLaidOut(), parts->FileCount());
  std::map<int, std::string> drawn;
  for (int slices = 0;; ++slices) {
    ASSERT_GE(parts->PagesLaidOut(), first);
    // A sheet is drawn once all of its pages are laid out.
    const int ready = parts->PagesLaidOut() / first * first;
    for (int page = static_cast<int>(drawn.size()) + 1; page <= ready; ++page)
      drawn[page] = PageOps(*parts, page);
    if (done) break;
    ASSERT_LT(slices, parts->FileCount());
    done = parts->ContinueLayout(1);
  }

  ASSERT_EQ(parts->PageCount(), pages);
  EXPECT_EQ(parts->FileCount(), whole->FileCount());
  for (int page = 1; page <= pages; ++page) {
    const auto early = drawn.find(page);
    EXPECT_EQ(early != drawn.end() ? early->second : PageOps(*parts, page), PageOps(*whole, page))
        << "page " << page;
    EXPECT_EQ(parts->FileOfPage(page), whole->FileOfPage(page)) << "page " << page;
  }
  for (int i = 0; i < whole->FileCount(); ++i) {
    TPrintFileInfo a;
    TPrintFileInfo b;
    parts->GetFileInfo(i, a);
    whole->GetFileInfo(i, b);
    EXPECT_EQ(std::tie(a.FileName, a.FirstPage, a.LastPage, a.LineCount),
              std::tie(b.FileName, b.FirstPage, b.LastPage, b.LineCount))
        << "file " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Options, LayoutInPartsTest, ::testing::ValuesIn(PartsCases),
                         [](const ::testing::TestParamInfo<TPartsCase>& info) {
                           std::string name = info.param.Name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// The first pages are laid out without opening the files after them: a file that
// is gone is found when the layout reaches it, and the layout then goes on as one
// in one go would, the file counting as one without lines.
TEST_F(EngineTest, TheFirstPagesNeedNotTheFilesAfterThem) {
  const QString gone = FDir.filePath("gone.txt");
  auto doc = Doc({Lines("a", 3), Lines("b", 3), Lines("c", 3), gone, Lines("d", 3)});
  ASSERT_FALSE(doc->LayoutFirstPages(1));
  EXPECT_EQ(doc->PagesLaidOut(), 1);
  TRecordingCanvas canvas;
  doc->DrawPage(1, canvas);
  EXPECT_EQ(canvas.Texts(), (std::vector<QString>{"a1", "a2", "a3"}));
  EXPECT_THROW(while (!doc->ContinueLayout(1)){}, EFOpenError);
  EXPECT_EQ(doc->PageCount(), 4);
  EXPECT_EQ(doc->FileCount(), 5);
}

} // namespace
