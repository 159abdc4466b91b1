// A right-to-left line (by its first strong character, or by the options) is drawn
// against its column's right edge, every row of it, and marked right to left for
// the canvas, which puts each row in that paragraph's visual order; a left-to-right
// line stays at the left edge. On the fake device Hebrew letters are single-byte
// wide (5 pixels), the body 100 pixels.
#include "EngineFixture.h"
#include "support/RecordingCanvas.h"

namespace {

class ParagraphDirectionTest : public EngineTest {
protected:
  // The text ops of page 1 and the canvas's direction when each was drawn.
  std::vector<std::pair<TCanvasOp, bool>> Drawn(TPrintDocument& doc) {
    struct TCanvas : TRecordingCanvas {
      std::vector<bool> Directions;
      void TextOut(int x, int y, QStringView text) override {
        Directions.push_back(RightToLeft());
        TRecordingCanvas::TextOut(x, y, text);
      }
    } canvas;
    doc.DrawPage(1, canvas);
    std::vector<std::pair<TCanvasOp, bool>> drawn;
    std::size_t k = 0;
    for (const TCanvasOp& op : canvas.Ops)
      if (op.Kind == TCanvasOp::opText) drawn.emplace_back(op, canvas.Directions[k++]);
    return drawn;
  }
};

TEST_F(ParagraphDirectionTest, RightToLeftLinesStandAtTheRightEdge) {
  // Six letters and a full stop: 35 pixels. Twenty-three letters: a row of twenty
  // and one of three.
  const std::string text = "(שלום.)\nabc שלום\nאבגדהוזחטיכלמנסעפצקרשתא\n";
  struct TCase {
    TParagraphDirection option;
    std::vector<std::pair<int, bool>> rows; // left edge, right to left
  } cases[] = {
      {pdAuto, {{65, true}, {0, false}, {0, true}, {85, true}}},
      {pdLeftToRight, {{0, false}, {0, false}, {0, false}, {0, false}}},
      {pdRightToLeft, {{65, true}, {60, true}, {0, true}, {85, true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.option);
    FOptions.ParagraphDirection = c.option;
    auto doc = Doc({File("he.txt", text)});
    std::vector<std::pair<int, bool>> rows;
    for (const auto& [op, rightToLeft] : Drawn(*doc))
      rows.emplace_back(op.X1, rightToLeft);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(ParagraphDirectionTest, LineNumbersStayLeftAndLeftToRight) {
  FOptions.PrintFlags = TPrintFlags{PrintLineNumber};
  auto doc = Doc({File("he.txt", "שלום\n")});
  const auto drawn = Drawn(*doc);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].first.X1, 0);
  EXPECT_FALSE(drawn[0].second);
  EXPECT_TRUE(drawn[1].second);
  EXPECT_EQ(drawn[1].first.X1 + 4 * 5, doc->Geometry().ColumnRight(0));
}

} // namespace
