/*
 * Small documents are laid out on a fake printer, chosen pages are drawn on a recording canvas,
 * and the recorded texts, rules and boxes are checked by position and order. A test fills
 * FOptions, builds the document from files, calls DrawPage and reads the operations back. A
 * character is 5 pixels wide and a row 10 high, and the usual body is 100 by 100, so expected
 * values are plain arithmetic. Drawing order matters to the indexed checks: footer texts come
 * first, then header texts, and a line's number comes before its text. Two tests bring their own
 * printer, and one drives whole print jobs through PrintPages.
 */
#include "EngineFixture.h"

#include "platform/Codepage.h"
#include "engine/FileMan.h"
#include "engine/PrintJob.h"
#include "platform/SysUtils.h"

#include <algorithm>

class RenderTest : public EngineTest {
protected:
  // Keeps drawing order, which the checks by index, front() and back() rely on.
  static std::vector<TCanvasOp> Texts(const TRecordingCanvas& c) { return c.OpsOf(TCanvasOp::opText); }
  // Compares whole drawn strings, so a search for "a" does not match a row that reads "a1".
  static bool HasText(const TRecordingCanvas& c, const QString& text) {
    const auto texts = c.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(RenderTest, APageThatBeginsInsideAWrappedLineContinuesItWithoutANumber) {
  FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
  std::string text;
  for (int i = 1; i <= 9; ++i)
    text += "a" + std::to_string(i) + "\n";
  // The number column takes 25 of the 100 pixels and leaves 15 characters a row, so 40 letters
  // split into 15, 15 and 10. Nine short lines come first, so only the first piece fits on page 1,
  // in its tenth row at y 90.
  text += std::string(40, 'z') + "\n";
  auto doc = Doc({File("w", text)});
  ASSERT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(doc->LineNumberWidth(), 25); // "10 : "

  TRecordingCanvas page1;
  doc->DrawPage(1, page1);
  // Either form passes, padded with a blank or not; the position check at the end of the test
  // holds for both.
  EXPECT_TRUE(HasText(page1, " 9 : ") || HasText(page1, "9 : "));
  EXPECT_TRUE(HasText(page1, "10 : "));
  EXPECT_EQ(Texts(page1).back().Text, QString(15, u'z'));
  EXPECT_EQ(Texts(page1).back().Y1, 90);

  TRecordingCanvas page2;
  doc->DrawPage(2, page2);
  const auto texts = Texts(page2);
  // Exactly two texts: a repeated "10 : " in front of the continued line would make a third.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Text, QString(15, u'z'));
  EXPECT_EQ(texts[0].X1, 25);
  EXPECT_EQ(texts[0].Y1, 0);
  EXPECT_EQ(texts[1].Text, QString(10, u'z'));
  EXPECT_EQ(texts[1].Y1, 10);

  // Line numbers are flush right against the text column.
  const auto n1 = Texts(page1).front();
  // The right end is checked rather than the left: "1 : " would start at 5 and " 1 : " at 0, and
  // both end at 25.
  EXPECT_EQ(n1.X1 + 5 * static_cast<int>(n1.Text.size()), 25);
}

TEST_F(RenderTest, RulesAndHeaderBoxesOnlyOnThePageOfAFilesFirstLine) {
  FOptions.Distribution = dsSolid;
  FOptions.PrintFlags = TPrintFlags{PrintFileHeader};
  // A: header rows 0-1, lines 2-3. B: separator 4, header 5-6, line 7.
  // C: separator 8, would head on 9: moves to row 10, first line on 12.
  auto doc = Doc({Lines("a", 2), Lines("b", 1), Lines("c", 1), File("empty", "")});
  // With this set the rules are recorded as opLine, which the checks below read; the dotted rules
  // on paper, further down, are found as opFill instead.
  doc->Previewing = true;
  ASSERT_EQ(doc->PageCount(), 2);

  TRecordingCanvas page1;
  doc->DrawPage(1, page1);
  const auto rules = page1.OpsOf(TCanvasOp::opLine);
  ASSERT_EQ(rules.size(), 1u); // A heads the page; C's first line is on page 2
  EXPECT_EQ(rules[0].Y1, 45);  // the middle of B's separating row
  EXPECT_EQ(rules[0].X1, 0);
  EXPECT_EQ(rules[0].X2, 100);
  const auto boxes = page1.OpsOf(TCanvasOp::opRect);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Y1, 2); // rows 0-1, drawn 10 / 4 inside
  EXPECT_EQ(boxes[0].Y2, 18);
  // B's header rows 5 and 6 span 50 to 70, and the inset of 2 at each end gives 52 to 68.
  EXPECT_EQ(boxes[1].Y1, 52);
  EXPECT_EQ(boxes[1].Y2, 68);
  EXPECT_TRUE(HasText(page1, "a"));
  EXPECT_TRUE(HasText(page1, "b"));
  const auto name = Texts(page1)[0];
  EXPECT_EQ(name.X1, 5); // one blank in
  // The 10 pixel high name is centred in the box from 2 to 18, which puts its top at 5.
  EXPECT_EQ(name.Y1, (2 + 18 - 10) / 2);

  TRecordingCanvas page2;
  doc->DrawPage(2, page2);
  EXPECT_TRUE(page2.OpsOf(TCanvasOp::opLine).empty()); // C starts at the top
  // The empty file keeps its rows but gets no box.
  ASSERT_EQ(page2.OpsOf(TCanvasOp::opRect).size(), 1u);
  EXPECT_EQ(page2.Texts().front(), "c");
}

TEST_F(RenderTest, HeaderAndFooterPlacement) {
  FOptions.PrintFlags = TPrintFlags{PrintFileName, PrintDate, PrintPageNumber, PrintTotalPages};
  FOptions.SetFormat(FormatDate, QStringLiteral("yyyy"));
  SetBody(100, 10);
  FOptions.SetMargin(MarginTop, {50, luPoint});
  // A point is a pixel on this device, so taking 150 off the page height puts the body's lower
  // edge at 150. With the top margin of 50 that leaves 100 pixels, ten rows.
  FOptions.SetMargin(MarginBottom,
                     {static_cast<double>(FPrinter->Dc().GetDeviceCaps(VERTRES) - 150), luPoint});
  auto doc = Doc({Lines("a", 15)});
  doc->Previewing = true;
  // A fixed creation time keeps the printed date independent of the day the test runs.
  doc->CreatedAt = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
  ASSERT_EQ(doc->PageCount(), 2);
  TRecordingCanvas c;
  doc->DrawPage(2, c);
  const auto lines = c.OpsOf(TCanvasOp::opLine);
  ASSERT_EQ(lines.size(), 2u); // one header rule for both texts, one footer rule
  // Each rule lies in the middle of a 6 pixel gap between body and text: the footer's at 153 with
  // its text from 156, the header's at 47 with its text ending at 44.
  EXPECT_EQ(lines[0].Y1, 50 + 100 + 6 / 2);
  EXPECT_EQ(lines[1].Y1, 50 - 6 / 2);
  const auto texts = Texts(c);
  EXPECT_EQ(texts[0].Text, "- 2 / 2 -");
  // Nine characters take 45 pixels, and the 55 left over are halved with integer division, so the
  // text starts at 27.
  EXPECT_EQ(texts[0].X1, (0 + 100 - 9 * 5) / 2);
  EXPECT_EQ(texts[0].Y1, 150 + 6);
  EXPECT_EQ(texts[1].Text, "a");
  EXPECT_EQ(texts[1].X1, 0);
  EXPECT_EQ(texts[1].Y1, 50 - 6 - 10);
  EXPECT_EQ(texts[2].Text, "2026");
  // The date stands flush right: four digits take 20 pixels and start at 80.
  EXPECT_EQ(texts[2].X1, 100 - 20);

  TRecordingCanvas none;
  doc->DrawPage(3, none); // beyond the page count: nothing at all
  EXPECT_TRUE(none.Ops.empty());
}

// File a fills page 1 and half of page 2, and b starts afresh on page 3, where the count returns
// to 1.
TEST_F(RenderTest, PageNumbersCountWithinEachFile) {
  FOptions.PrintFlags = TPrintFlags{PrintPageNumber, FileLocalPageNumber};
  auto doc = Doc({Lines("a", 15), Lines("b", 5)});
  ASSERT_EQ(doc->PageCount(), 3);
  const char* expected[] = {"- 1 -", "- 2 -", "- 1 -"};
  for (int page = 1; page <= 3; ++page) {
    TRecordingCanvas c;
    doc->DrawPage(page, c);
    EXPECT_EQ(c.Texts().front(), expected[page - 1]) << page;
  }
  FOptions.PrintFlags.Include(PrintTotalPages);
  doc->SetOptions(FOptions);
  // With -1 for the file, page 2 is numbered within a, the file it belongs to; the next call names
  // file 1 and gets b's own total.
  EXPECT_EQ(doc->PageNumberText(2, -1), "- 2 / 2 -");
  EXPECT_EQ(doc->PageNumberText(3, 1), "- 1 / 1 -");
}

TEST_F(RenderTest, WrapStylesPlaceContinuationRows) {
  const std::string line = "  " + std::string(30, 'z') + "\n";
  FOptions.WordWrap = false; // rows of 19 bytes, so the second row holds the last 13
  const struct {
    TWrapStyle style;
    int secondX;
  } cases[] = {{wsLeft, 0}, {wsRight, 100 - 5 * 13}, {wsAlignPrev, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    FOptions.WrapStyle = c.style;
    auto doc = Doc({File("r", line)});
    doc->PageCount();
    TRecordingCanvas canvas;
    doc->DrawPage(1, canvas);
    const auto texts = Texts(canvas);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].X1, 0);
    EXPECT_EQ(texts[1].X1, c.secondX);
  }
}

TEST_F(RenderTest, AZeroBytePrintsAsAMarkAndTheRestOfItsLinePrints) {
  FOptions.WordWrap = false;
  // The explicit length of 17 (9 + 1 + 5 + 2) is needed, because a string built from the bare
  // literal would end at its first zero byte.
  auto doc = Doc({File("nul", std::string("NUL here:\0after\0\0", 17) + "\n")});
  doc->PageCount();
  TRecordingCanvas c;
  doc->DrawPage(1, c);
  const auto texts = Texts(c);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, QStringLiteral("NUL here:\uFFFDafter\uFFFD\uFFFD"));
  EXPECT_EQ(doc->FileMan().ReplacedChars(0), 3);
}

TEST_F(RenderTest, DottedRulesOnPaperAreDashedBands) {
  TScopedPrinter scoped(std::make_unique<TFakePrinter>(600));
  // The scoped object owns the printer, so this pointer is good only as long as that object lives.
  auto* paper = static_cast<TFakePrinter*>(&scoped.Get());
  FOptions.Distribution = dsDotted;
  for (const TMarginSide side : AllMarginSides)
    FOptions.SetMargin(side, {1, luInch});
  auto doc = Doc({Lines("a", 1), Lines("b", 1)});
  paper->BeginDoc();
  doc->DrawPage(1, *paper->Canvas());
  EXPECT_EQ(paper->Canvas()->Brush.Color, QColor(Qt::white)); // the brush is given back
  paper->EndDoc();
  std::vector<TCanvasOp> dashes;
  for (const TCanvasOp& op : paper->Pages.at(0))
    if (op.Kind == TCanvasOp::opFill) dashes.push_back(op);
  ASSERT_GT(dashes.size(), 2u);
  const int ruleWidth = 4; // 0.5 pt at 600 dpi
  for (std::size_t k = 0; k < dashes.size(); ++k) {
    // The one inch margin is 600 pixels at 600 dpi. Dashes of 24 pixels repeat every 40, so they
    // start at 600, 640, 680 and so on.
    EXPECT_EQ(dashes[k].X1, 600 + 40 * static_cast<int>(k));
    EXPECT_EQ(dashes[k].Y2 - dashes[k].Y1, ruleWidth);
    if (k + 1 < dashes.size()) EXPECT_EQ(dashes[k].X2 - dashes[k].X1, 24);
  }
  EXPECT_LE(dashes.back().X2, doc->BodyRight());
  // The last dash is cut at the body's right edge, which is why the loop leaves its width
  // unchecked.
  EXPECT_EQ(dashes.back().X2, std::min(dashes.back().X1 + 24, doc->BodyRight()));
}

namespace {
// A printer whose paper runs out after the first page.
class TJammingPrinter : public TFakePrinter {
public:
  using TFakePrinter::TFakePrinter;
  // Throws without calling the base class, so no second page is opened and page 1 stays the only
  // one recorded.
  void NewPage() override { throw EPrinter(QStringLiteral("paper jam")); }
};
} // namespace

TEST_F(RenderTest, PrintJobEndsWithThePagesBeforeAnErrorOrStopsWhenAborted) {
  auto doc = Doc({Lines("a", 25)});
  int seen = 0;
  EXPECT_FALSE(PrintPages(*doc, *FPrinter, "t", [&](int page, int total) {
    EXPECT_EQ(total, 3);
    // Counts the call and then answers whether to go on: true for page 1, false for page 2, so the
    // callback runs twice for a job of three pages.
    return ++seen, page < 2;
  }));
  EXPECT_TRUE(FPrinter->Aborted());
  EXPECT_FALSE(FPrinter->Printing());
  EXPECT_EQ(seen, 2);

  TScopedPrinter scoped(std::make_unique<TJammingPrinter>(72));
  auto* jamming = static_cast<TJammingPrinter*>(&scoped.Get());
  auto doc2 = Doc({Lines("b", 25)});
  // The error still reaches the caller, but the job is ended first rather than aborted, unlike the
  // cancelled job above.
  EXPECT_THROW(PrintPages(*doc2, *jamming, "t"), EPrinter);
  EXPECT_FALSE(jamming->Aborted()); // ended, so page 1 comes out
  ASSERT_EQ(jamming->Pages.size(), 1u);
  EXPECT_FALSE(jamming->Pages[0].empty());
}

// Which file heads each page, and its number within that file: never below 1 nor
// above the file's total, and the file-jump ranges agree with the footers.
TEST_F(RenderTest, EveryPageIsHeadedAndNumberedWithinOneFilesPages) {
  FOptions.PrintFlags =
      TPrintFlags{PrintPageNumber, PrintTotalPages, FileLocalPageNumber, PrintFileName, PrintFileHeader};
  // Ten rows between a header band at 50 and a footer band below 150.
  FOptions.SetMargin(MarginTop, {50, luPoint});
  FOptions.SetMargin(MarginBottom,
                     {static_cast<double>(FPrinter->Dc().GetDeviceCaps(VERTRES) - 150), luPoint});
  std::string ten; // header rows 0-1 and eight lines fill a page
  for (int i = 1; i <= 8; ++i)
    ten += "a" + std::to_string(i) + "\n";
  const QString e1 = File("e1", "");
  const QString e2 = File("e2", "\n\n");
  const QString e3 = File("e3", "");
  const QString full = File("full", ten);
  // The form feed after f2 pushes what follows to page 2, so u begins there below feed's blank
  // rows. Two header rows and ten lines do not fit on what is left, so u ends on page 3.
  const QString feed = File("feed", "f1\nf2\n\f");
  const QString t = Lines("t", 3);
  const QString u = Lines("u", 10);
  const struct {
    const char* name;
    std::vector<QString> files;
    TDistribution distribution;
    std::vector<QString> pages;              // "file: footer" on each page
    std::vector<std::pair<int, int>> ranges; // first and last page of each file
  } cases[] = {
      {"empty files before text, a page each",
       {e1, e2, e3, t},
       dsPage,
       {"e1: - 1 / 1 -", "e2: - 1 / 1 -", "e3: - 1 / 1 -", "t: - 1 / 1 -"},
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"a page that starts with the separating row belongs to the file before",
       {full, t},
       dsSingle,
       {"full: - 1 / 2 -", "full: - 2 / 2 -"},
       {{1, 2}, {2, 2}}},
      {"a trailing form feed leaves the blank rows to its file",
       {feed, u},
       dsSingle,
       {"feed: - 1 / 2 -", "feed: - 2 / 2 -", "u: - 2 / 2 -"},
       {{1, 2}, {2, 3}}},
      {"an empty file between two files heads its own page",
       {t, e1, u},
       dsPage,
       {"t: - 1 / 1 -", "e1: - 1 / 1 -", "u: - 1 / 2 -", "u: - 2 / 2 -"},
       {{1, 1}, {2, 2}, {3, 4}}},
      {"only empty files", {e1, e3}, dsPage, {"e1: - 1 / 1 -", "e3: - 1 / 1 -"}, {{1, 1}, {2, 2}}},
      {"empty files sharing a page with text",
       {e1, e2, t},
       dsCont,
       {"t: - 1 / 1 -"},
       {{1, 1}, {1, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FOptions.Distribution = c.distribution;
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = FDir.path() + "/";
    doc->SetOptions(FOptions);
    for (const QString& f : c.files)
      doc->AddFile(f);
    ASSERT_EQ(doc->PageCount(), static_cast<int>(c.pages.size()));
    ASSERT_EQ(doc->RowsPerPage(), 10);
    for (int page = 1; page <= doc->PageCount(); ++page) {
      TRecordingCanvas canvas;
      doc->DrawPage(page, canvas);
      const auto texts = canvas.Texts();
      ASSERT_GE(texts.size(), 2u);
      // The footer is drawn before the header, so texts[1] is the file name and texts[0] the page
      // number.
      EXPECT_EQ((texts[1] + ": " + texts[0]).toStdString(),
                c.pages[static_cast<std::size_t>(page - 1)].toStdString())
          << "page " << page;
      // FileOfPage must name the same file as the drawn header, so that the lookup and the drawing
      // cannot drift apart.
      EXPECT_EQ(doc->FileNameText(doc->FileMan().GetName(doc->FileOfPage(page))).toStdString(),
                texts[1].toStdString())
          << "page " << page;
    }
    // Ranges may overlap where files share a page: in the second case page 2 is headed by full,
    // yet it is also the first and last page of t.
    for (int i = 0; i < doc->FileCount(); ++i) {
      TPrintFileInfo info;
      doc->GetFileInfo(i, info);
      EXPECT_EQ(std::make_pair(info.FirstPage, info.LastPage), c.ranges[static_cast<std::size_t>(i)])
          << "file " << i;
    }
  }
}
