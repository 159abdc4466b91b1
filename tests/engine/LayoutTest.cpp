#include "EngineFixture.h"

#include "engine/FileMan.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QGuiApplication>

using Rows = std::pair<int, int>;

class LayoutTest : public EngineTest {};

TEST_F(LayoutTest, FileHeadersNeverStartOnTheLastTwoRowsOfAPage) {
  FOptions.Distribution = dsSingle;
  FOptions.PrintFlags = TPrintFlags{PrintFileHeader};
  // A: header rows 0-1, lines on rows 2-7; the separating row makes 9, and 9 + 2 >= 10.
  auto doc = Doc({Lines("a", 6), Lines("b", 1)});
  EXPECT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(doc->RowsPerPage(), 10);
  EXPECT_EQ(FileRows(*doc, 0), (Rows{0, 7}));
  EXPECT_EQ(FileRows(*doc, 1), (Rows{10, 12}));
  EXPECT_EQ(Layout(*doc, 1, 1), (Rows{12, 1}));

  // A ends on row 4: separating row 5, header on rows 6-7, first line on row 8.
  auto doc2 = Doc({Lines("c", 3), Lines("d", 1)});
  EXPECT_EQ(doc2->PageCount(), 1);
  EXPECT_EQ(FileRows(*doc2, 1), (Rows{6, 8}));
}

TEST_F(LayoutTest, NewPageSeparatorAddsNoBlankPages) {
  FOptions.Distribution = dsPage;
  // A fills page 1 exactly; B starts on row 10, not on row 20.
  auto doc = Doc({Lines("a", 10), Lines("b", 1), Lines("c", 1)});
  EXPECT_EQ(doc->PageCount(), 3);
  EXPECT_EQ(FileRows(*doc, 1), (Rows{10, 10}));
  EXPECT_EQ(FileRows(*doc, 2), (Rows{20, 20}));
  EXPECT_EQ(doc->FirstPageOfFile(2), 3);
  EXPECT_EQ(doc->FileOfPage(2), 1);
}

TEST_F(LayoutTest, SeparatorRowsByDistribution) {
  const struct {
    TDistribution dist;
    int secondStart;
  } cases[] = {{dsPage, 10}, {dsSingle, 4}, {dsDouble, 5}, {dsCont, 3}, {dsSolid, 4}, {dsDotted, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dist));
    FOptions.Distribution = c.dist;
    auto doc = Doc({Lines("a", 3), Lines("b", 2)});
    doc->PageCount();
    EXPECT_EQ(FileRows(*doc, 1).first, c.secondStart);
  }
}

TEST_F(LayoutTest, FormFeedsStartPagesButAFinalOneAddsNoPage) {
  auto doc = Doc({File("ff", "a\nb\fc\n\f"), File("g", "x\fy")});
  FOptions.Distribution = dsCont;
  doc->SetOptions(FOptions);
  EXPECT_EQ(doc->PageCount(), 4);
  EXPECT_EQ(Layout(*doc, 0, 3), (Rows{10, 1})); // "c" opens page 2
  EXPECT_EQ(FileRows(*doc, 1).first, 20);       // the final form feed moved r to page 3
  EXPECT_EQ(Layout(*doc, 1, 2), (Rows{30, 1}));

  FOptions.HandlePageBreak = false;
  auto flat = Doc({File("ff2", "a\nb\fc\n\f")});
  EXPECT_EQ(flat->PageCount(), 1);
  EXPECT_EQ(Layout(*flat, 0, 3), (Rows{2, 1}));
}

TEST_F(LayoutTest, PageLimitKeepsTheFileThatReachesItWhole) {
  FOptions.Distribution = dsCont;
  auto doc = Doc({Lines("a", 25), Lines("b", 10), Lines("c", 5)});
  doc->PageLimit = 3;
  EXPECT_EQ(doc->PageCount(), 3);
  EXPECT_EQ(doc->FileCount(), 2);
  EXPECT_EQ(FileRows(*doc, 1), (Rows{25, 34})); // reaches page 4, stays whole
  TPrintFileInfo info;
  doc->GetFileInfo(1, info);
  EXPECT_EQ(info.FirstPage, 3);
  EXPECT_EQ(info.LastPage, 4);
  EXPECT_EQ(info.LineCount, 10);
  doc->GetFileInfo(2, info);
  EXPECT_TRUE(info.FileName.isEmpty());
}

// A file that a new page would start past the limit is left out with the rest: it
// has no page to show.
TEST_F(LayoutTest, PageLimitDropsAFileThatWouldStartPastIt) {
  FOptions.Distribution = dsPage;
  auto doc = Doc({Lines("a", 5), Lines("b", 5), Lines("c", 5), Lines("d", 5)});
  doc->PageLimit = 2;
  EXPECT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(doc->FileCount(), 2);
  EXPECT_EQ(doc->FirstPageOfFile(1), 2);
}

TEST_F(LayoutTest, MarginsAreClippedToThePrintableArea) {
  TFakeDeviceContext& dc = FPrinter->Dc();
  dc.SetCaps(PHYSICALOFFSETX, 20);
  dc.SetCaps(PHYSICALOFFSETY, 30);
  dc.SetCaps(HORZRES, dc.GetDeviceCaps(PHYSICALWIDTH) - 40);  // right strip 20
  dc.SetCaps(VERTRES, dc.GetDeviceCaps(PHYSICALHEIGHT) - 60); // bottom strip 30
  for (const TMarginSide side : AllMarginSides)
    FOptions.SetMargin(side, {10, luPoint});
  auto doc = Doc({Lines("a", 1)});
  doc->PageCount();
  EXPECT_EQ(doc->BodyLeft(), 0);
  EXPECT_EQ(doc->BodyTop(), 0);
  EXPECT_EQ(doc->BodyRight(), dc.GetDeviceCaps(HORZRES));
  EXPECT_EQ(doc->BodyBottom(), dc.GetDeviceCaps(VERTRES));

  // Margins beyond the strips are measured from the paper's edges.
  for (const TMarginSide side : AllMarginSides)
    FOptions.SetMargin(side, {50, luPoint});
  doc->SetOptions(FOptions);
  doc->PageCount();
  EXPECT_EQ(doc->BodyLeft(), 30);
  EXPECT_EQ(doc->BodyTop(), 20);
  EXPECT_EQ(doc->BodyRight(), dc.GetDeviceCaps(HORZRES) - 30);
  EXPECT_EQ(doc->BodyBottom(), dc.GetDeviceCaps(VERTRES) - 20);
}

TEST_F(LayoutTest, HeaderAndFooterBandsPushTheBodyInward) {
  FOptions.PrintFlags = TPrintFlags{PrintFileName, PrintPageNumber};
  FOptions.SetMargin(MarginBottom, {0, luPoint});
  TFont big = *FOptions.GetFont(BodyFont);
  big.Size = 20;
  FOptions.SetFont(HeaderFont, &big);
  auto doc = Doc({Lines("a", 1)});
  doc->PageCount();
  EXPECT_EQ(doc->BodyTop(), 6 + 20); // Sep.Header + the header font's line height
  EXPECT_EQ(doc->BodyBottom(), FPrinter->Dc().GetDeviceCaps(VERTRES) - (6 + 10));

  // Roles without a font measure with the body font.
  FOptions.SetFont(HeaderFont, nullptr);
  doc->SetOptions(FOptions);
  doc->PageCount();
  EXPECT_EQ(doc->BodyTop(), 16);
}

TEST_F(LayoutTest, LineNumberColumnFitsTheLargestLineCountOfAllFiles) {
  FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
  auto doc = Doc({Lines("a", 5), Lines("b", 1234)});
  doc->PageCount();
  EXPECT_EQ(doc->LineNumberWidth(), 7 * 5); // "1234 : "
  EXPECT_EQ(doc->BodyWidth(false), 100 - 35);
  EXPECT_EQ(doc->BodyWidth(true), 100);

  TFont big = *FOptions.GetFont(BodyFont);
  big.Size = 20;
  FOptions.SetFont(LineNumberFont, &big);
  doc->SetOptions(FOptions);
  doc->PageCount();
  EXPECT_EQ(doc->LineNumberWidth(), 7 * 10);
}

TEST_F(LayoutTest, EmptyFiles) {
  const QString e1 = File("e1", "");
  const QString e2 = File("e2", "\r\n\n");
  FOptions.Distribution = dsCont;
  EXPECT_EQ(Doc({e1, e2})->PageCount(), 0);
  FOptions.Distribution = dsPage;
  EXPECT_EQ(Doc({e1, e2})->PageCount(), 0);

  // With headers the empty files keep their rows: one page each.
  FOptions.PrintFlags = TPrintFlags{PrintFileHeader, PrintPageNumber, PrintFileName};
  auto doc = Doc({e1, e2});
  EXPECT_EQ(doc->PageCount(), 2);
  TRecordingCanvas canvas;
  doc->DrawPage(2, canvas); // no line anywhere: header and footer only
  EXPECT_EQ(canvas.OpsOf(TCanvasOp::opRect).size(), 0u);
  EXPECT_FALSE(canvas.Texts().empty());
}

TEST_F(LayoutTest, BodyTooSmallFailsAndRestoresTheCursor) {
  SetBody(100, 0);
  FOptions.SetMargin(MarginBottom, {static_cast<double>(FPrinter->Dc().GetDeviceCaps(VERTRES) - 9), luPoint});
  auto doc = Doc({Lines("a", 3)});
  try {
    doc->PageCount();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Str::BodyTooSmall());
    EXPECT_EQ(e.Message(), QString::fromUtf8("本文を印刷できません。余白を調整してください"));
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_THROW(doc->PageCount(), Exception); // stays out of date and fails again

  // A line-number column as wide as the body leaves no room for text.
  SetBody(30, 10);
  FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
  EXPECT_THROW(Doc({Lines("b", 1000)})->PageCount(), Exception);
}

TEST_F(LayoutTest, LineSpacingAddsToThePitchButNotBelowTheLastRow) {
  FOptions.LineSpace = 50; // 5 pixels
  SetBody(100, 10);        // 100 pixels: (100 + 5) / 15 = 7 rows
  auto doc = Doc({Lines("a", 8)});
  EXPECT_EQ(doc->PageCount(), 2);
  EXPECT_EQ(doc->LinePitch(), 15);
  EXPECT_EQ(doc->RowsPerPage(), 7);
}

TEST_F(LayoutTest, RowsOfWrappedLinesByWrapStyle) {
  const std::string blanks4 = "    ";
  const std::string x47(47, 'x');
  const QString indented = File("i", blanks4 + x47 + "\n" + std::string(50, 'y') + "\n");
  FOptions.WordWrap = false;
  const struct {
    TWrapStyle style;
    int first;
    int second;
  } cases[] = {{wsLeft, 3, 3}, {wsRight, 3, 3}, {wsAlignPrev, 4, 3}, {wsNoWrap, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    FOptions.WrapStyle = c.style;
    auto doc = Doc({indented});
    doc->PageCount();
    // Rows hold 20 bytes; a row that does not end the line holds 19.
    EXPECT_EQ(Layout(*doc, 0, 1).second, c.first);
    EXPECT_EQ(Layout(*doc, 0, 2).second, c.second);
  }
}

TEST_F(LayoutTest, TextIsNeverLostWhenNothingFitsARow) {
  // Leading blanks wider than the body: the continuation starts at the left edge.
  FOptions.WrapStyle = wsAlignPrev;
  auto doc = Doc({File("deep", std::string(30, ' ') + "abc\n")});
  doc->PageCount();
  EXPECT_EQ(Layout(*doc, 0, 1).second, 2);
  TRecordingCanvas canvas;
  doc->DrawPage(1, canvas);
  EXPECT_EQ(canvas.Texts().back(), "abc");
  EXPECT_EQ(canvas.OpsOf(TCanvasOp::opText).back().X1, 0);

  // A body narrower than one character still prints every character, one a row.
  SetBody(8, 10);
  FOptions.WrapStyle = wsLeft;
  auto narrow = Doc({File("n", Sjis("漢字か") + "\n")});
  narrow->PageCount();
  EXPECT_EQ(Layout(*narrow, 0, 1).second, 3);
}

// A character wider than the row takes a row of its own and is cut at the row's
// edge: it is drawn whole under a clip of the text column, so nothing runs off the
// paper, while rows that fit draw without one.
TEST_F(LayoutTest, ACharacterWiderThanTheRowIsCutAtTheRowsEdge) {
  SetBody(8, 10);
  const struct {
    TWrapStyle Wrap;
    std::vector<QString> Clipped;
    std::vector<QString> Plain;
  } cases[] = {
      {wsLeft, {"漢", "字"}, {"a", "b"}},
      {wsNoWrap, {"漢"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Wrap));
    FOptions.WrapStyle = c.Wrap;
    auto doc = Doc({File("n", Sjis("漢字") + "ab\n")});
    doc->PageCount();
    TRecordingCanvas canvas;
    doc->DrawPage(1, canvas);
    std::vector<QString> clipped;
    std::vector<QString> plain;
    for (const TCanvasOp& op : canvas.OpsOf(TCanvasOp::opText)) {
      if (op.Clip.isNull()) {
        if (op.Text.size() == 1) plain.push_back(op.Text);
        continue;
      }
      clipped.push_back(op.Text);
      EXPECT_EQ(op.Clip.left(), 0);
      EXPECT_EQ(op.Clip.right(), 7) << "the column's last pixel";
      EXPECT_LE(op.Clip.top(), op.Y1);
      EXPECT_GE(op.Clip.bottom(), op.Y1 + 10);
    }
    EXPECT_EQ(clipped, c.Clipped);
    EXPECT_EQ(plain, c.Plain);
  }
}
