// The rows the layout counts are the rows the renderer draws, for every wrap rule,
// and a page inside a long line costs its own rows, not the rows before it.
#include "EngineFixture.h"

#include "support/FakeDeviceContext.h"
#include "platform/Codepage.h"
#include "support/RecordingCanvas.h"
#include "engine/RowBreaker.h"

#include <map>
#include <tuple>

namespace {

// Lines that exercise every break rule on a body of 20 single-byte columns.
std::string Corpus() {
  std::string text;
  for (const char* utf8 : {
           "",
           "short",
           "hello world, this line wraps at words (and parens) twice over",
           "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789",
           "    indented text that wraps below its own first word, more than once",
           "                         blanks wider than the body, then text",
           "a    b    c    d    e    f    g    h    i    j    k    l",
           "日本語の文章です。句読点、「括弧」とかなーー。折り返しの規則を試します。",
           "あいうえおかきくけこ。。。。。。。。。。。。。。。。。さしすせそ",
           "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ｡ﾅﾆﾇﾈﾉ､ﾊﾋﾌﾍﾎ",
           "mixed 日本語 and ascii (括弧) words, 「quoted」 text.",
       })
    text += Sjis(utf8) + "\n";
  text += std::string("nul\0inside the row and more text after it", 42) + "\n";
  return text;
}

} // namespace

class RowWalkTest : public EngineTest {
protected:
  // Page rows, from 0 over the whole document, that received a text.
  static std::map<int, int> DrawnRows(TPrintDocument& doc) {
    std::map<int, int> rows;
    for (int page = 1; page <= doc.PageCount(); ++page) {
      TRecordingCanvas canvas;
      doc.DrawPage(page, canvas);
      for (const TCanvasOp& op : canvas.OpsOf(TCanvasOp::opText))
        ++rows[(page - 1) * doc.RowsPerPage() + op.Y1 / doc.LinePitch()];
    }
    return rows;
  }
};

TEST_F(RowWalkTest, RowsCountedAreRowsDrawnForEveryWrapRule) {
  const QString path = File("corpus.txt", Corpus());
  for (const TWrapStyle style : {wsLeft, wsRight, wsAlignPrev, wsNoWrap}) {
    for (const bool wordWrap : {false, true}) {
      for (const bool kinsoku : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "style " << int(style) << " wordWrap " << wordWrap << " kinsoku " << kinsoku);
        FOptions.WrapStyle = style;
        FOptions.WordWrap = wordWrap;
        FOptions.Kinsoku = kinsoku;
        auto doc = Doc({path});
        ASSERT_GT(doc->PageCount(), 1);
        const std::map<int, int> drawn = DrawnRows(*doc);
        // Every row the layout gave a line holds exactly one text, and no other row does.
        std::map<int, int> counted;
        int wrapped = 0;
        for (int line = 1; line <= doc->FileMan().GetLineCount(0); ++line) {
          const auto [start, count] = Layout(*doc, 0, line);
          if (style == wsNoWrap) EXPECT_EQ(count, 1);
          wrapped += count > 1;
          for (int r = start; r < start + count; ++r)
            ++counted[r];
        }
        EXPECT_EQ(drawn, counted);
        if (style != wsNoWrap) EXPECT_GE(wrapped, 8);
      }
    }
  }
}

TEST_F(RowWalkTest, BreakerYieldsTheRowsOfALineInOrder) {
  FOptions.WrapStyle = wsAlignPrev;
  auto doc = Doc({Lines("x", 1)});
  doc->PageCount();
  TDeviceContext& dc = FPrinter->Dc();
  dc.SelectFont(*FOptions.GetFont(BodyFont));
  // Four blanks of 5 pixels: continuation rows are 80 pixels wide, 16 columns.
  const std::string line = "    " + std::string(40, 'a');
  TRowBreaker rows(*doc, dc, QString::fromStdString(line));
  std::vector<std::pair<int, int>> got; // offset, draw
  std::vector<int> indents;
  while (!rows.Done()) {
    const TRow row = rows.Next();
    got.emplace_back(row.Offset, row.Draw);
    indents.push_back(row.Indent);
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 4}, {4, 16}, {20, 16}, {36, 8}}));
  EXPECT_EQ(indents, (std::vector<int>{0, 20, 20, 20}));

  // Resumed at a row walked before, the breaker gives the same rows from there.
  TRowBreaker resumed(*doc, dc, QString::fromStdString(line));
  resumed.Resume(2, 20);
  EXPECT_EQ(resumed.Next().Draw, 16);
  EXPECT_EQ(resumed.Next().Offset, 36);
  EXPECT_TRUE(resumed.Done());
}

TEST_F(RowWalkTest, APageInsideALongLineMeasuresOnlyItsOwnRows) {
  // One line of 200 pages: 20 columns a row, 10 rows a page.
  auto doc = Doc({File("long", std::string(200 * 10 * 20, 'q') + "\n")});
  ASSERT_EQ(doc->PageCount(), 200);
  TFakeDeviceContext& dc = FPrinter->Dc();
  long most = 0;
  for (const int page : {1, 2, 3, 100, 101, 200, 150}) {
    TRecordingCanvas canvas;
    const long before = dc.MeasureCalls;
    doc->DrawPage(page, canvas);
    const auto texts = canvas.OpsOf(TCanvasOp::opText);
    ASSERT_EQ(texts.size(), 10u) << "page " << page;
    EXPECT_EQ(texts.front().Text, QString(20, u'q'));
    // Pages drawn in order cost one measure per row: no walk from the line's start,
    // and none past the page's end.
    if (page == 2 || page == 3 || page == 101) most = std::max(most, dc.MeasureCalls - before);
  }
  EXPECT_LE(most, 12);
}

// A row of a long line is measured on a bounded piece of it, not on all that follows
// it: the text measured a row hardly grows for a line four or sixteen times as long,
// in the layout and in the drawing, for text that breaks anywhere and for words.
TEST_F(RowWalkTest, ARowOfALongLineMeasuresABoundedPieceOfIt) {
  TFakeDeviceContext& dc = FPrinter->Dc();
  for (const char* word : {"q", "word "}) {
    SCOPED_TRACE(word);
    std::vector<double> perRow;
    for (const std::size_t length : {10000u, 40000u, 160000u}) {
      std::string line;
      while (line.size() < length)
        line += word;
      auto doc = Doc({File("long", line + "\n")});
      const long long before = dc.MeasuredUnits;
      const int pages = doc->PageCount();
      for (int page = 1; page <= pages; ++page) {
        TRecordingCanvas canvas;
        doc->DrawPage(page, canvas);
      }
      const auto [start, rows] = Layout(*doc, 0, 1);
      ASSERT_GT(rows, 400);
      perRow.push_back(static_cast<double>(dc.MeasuredUnits - before) / rows);
    }
    // The last rows of a line have less after them: a short line's rows cost a little less.
    EXPECT_LE(perRow[1], 1.5 * perRow[0]) << perRow[0] << " units a row, then " << perRow[1];
    EXPECT_LE(perRow[2], 1.5 * perRow[0]) << perRow[0] << " units a row, then " << perRow[2];
  }
}

// Rows of a line whose tabs are expanded on demand are the rows of the same line
// expanded at once, for every wrap rule: pieces measured and blanks swallowed at a
// break do not depend on how much of the line was expanded.
TEST_F(RowWalkTest, LineExpandedOnDemandBreaksAsExpandedAtOnce) {
  auto doc = Doc({Lines("x", 1)});
  doc->PageCount();
  TDeviceContext& dc = FPrinter->Dc();
  dc.SelectFont(*FOptions.GetFont(BodyFont));
  const std::string lines[] = {
      "\t\t\tafter three tabs, then words that wrap\t\tand tabs\tbetween them",
      "  \t  word\t" + Sjis("日本語の文章です。") + "\t\t" + Sjis("「括弧」") + "\tend",
      std::string(200, '\t') + "END",
      "x" + std::string(30, '\t') + "y" + std::string(30, '\t'),
  };
  for (const TWrapStyle style : {wsLeft, wsRight, wsAlignPrev, wsNoWrap}) {
    for (const bool wordWrap : {false, true}) {
      FOptions.WrapStyle = style;
      FOptions.WordWrap = wordWrap;
      FOptions.Kinsoku = true;
      doc->SetOptions(FOptions);
      doc->PageCount();
      for (const std::string& line : lines) {
        for (const int tabWidth : {1, 4, 64}) {
          SCOPED_TRACE(testing::Message() << "style " << int(style) << " wordWrap " << wordWrap << " tab "
                                          << tabWidth << ": " << line);
          const TLineText eager(Cp932ToQString(line), tabWidth);
          const TLineText lazy(Cp932ToQString(line), tabWidth, 0);
          TRowBreaker a(*doc, dc, eager);
          TRowBreaker b(*doc, dc, lazy);
          int rows = 0;
          while (!a.Done()) {
            ASSERT_FALSE(b.Done());
            const TRow x = a.Next();
            const TRow y = b.Next();
            EXPECT_EQ(std::tie(x.Index, x.Offset, x.Draw, x.Advance, x.Indent),
                      std::tie(y.Index, y.Offset, y.Draw, y.Advance, y.Indent));
            EXPECT_EQ(eager.View(x.Offset, x.Draw).left(x.Draw).toString(),
                      lazy.View(y.Offset, y.Draw).left(y.Draw).toString());
            ++rows;
          }
          EXPECT_TRUE(b.Done());
          EXPECT_EQ(rows, doc->CountRows(dc, lazy));
        }
      }
    }
  }
}

// 34 MB of tabs at a tab width of 64 stand for more than 2^31 blanks: the text after
// them prints, on the row after the blanks that word wrap swallows at the break, and
// continuation rows under so many leading blanks start at the left edge.
TEST_F(RowWalkTest, TextAfterARunOfTabsBeyondTwoGigabytesPrints) {
  const std::int64_t tabs = (std::int64_t{1} << 31) / 64 + 1000;
  const QString path = File("tabs.txt", std::string(static_cast<std::size_t>(tabs), '\t') + "END\nnext\n");
  FOptions.TabWidth = 64;
  for (const TWrapStyle style : {wsLeft, wsAlignPrev}) {
    SCOPED_TRACE(int(style));
    FOptions.WrapStyle = style;
    auto doc = Doc({path});
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(Layout(*doc, 0, 1), std::make_pair(0, 2));
    EXPECT_EQ(Layout(*doc, 0, 2), std::make_pair(2, 1));
    TRecordingCanvas canvas;
    doc->DrawPage(1, canvas);
    const auto texts = canvas.OpsOf(TCanvasOp::opText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].Text, QString(19, u' '));
    EXPECT_EQ(texts[1].Text, "END");
    EXPECT_EQ(texts[1].X1, 0);
    EXPECT_EQ(texts[1].Y1, 10);
    EXPECT_EQ(texts[2].Text, "next");
  }
}

// Drawing does not measure again a line that the layout found to be one row holding
// all of its text: only rows of lines that wrap (or that swallow blanks at their
// break) are measured when a page is drawn, and every row draws what was laid out.
TEST_F(RowWalkTest, DrawingMeasuresOnlyTheRowsOfLinesThatDoNotFitWhole) {
  // 20 columns a row, 10 rows a page: seven lines of one row, a line of 19 drawn
  // bytes whose trailing blanks the break swallows, and a line of three rows.
  std::string text;
  for (int k = 1; k <= 7; ++k)
    text += "line " + std::to_string(k) + "\n";
  text += "abc" + std::string(30, ' ') + "\n";
  text += std::string(50, 'w') + "\n";
  auto doc = Doc({File("rows.txt", text)});
  ASSERT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(Layout(*doc, 0, 8), std::make_pair(7, 1));
  EXPECT_EQ(Layout(*doc, 0, 9), std::make_pair(8, 3));
  TFakeDeviceContext& dc = FPrinter->Dc();

  TRecordingCanvas first;
  long before = dc.MeasureCalls;
  doc->DrawPage(1, first);
  EXPECT_EQ(dc.MeasureCalls - before, 3) << "the blank-swallowing line and two rows of the wrapped one";
  const auto texts = first.OpsOf(TCanvasOp::opText);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0].Text, "line 1");
  EXPECT_EQ(texts[6].Text, "line 7");
  EXPECT_EQ(texts[7].Text, "abc" + QString(16, u' '));
  EXPECT_EQ(texts[8].Text, QString(20, u'w'));
  EXPECT_EQ(texts[9].Text, QString(20, u'w'));

  TRecordingCanvas second;
  before = dc.MeasureCalls;
  doc->DrawPage(2, second);
  EXPECT_EQ(dc.MeasureCalls - before, 1);
  ASSERT_EQ(second.OpsOf(TCanvasOp::opText).size(), 1u);
  EXPECT_EQ(second.OpsOf(TCanvasOp::opText)[0].Text, QString(10, u'w'));
}
