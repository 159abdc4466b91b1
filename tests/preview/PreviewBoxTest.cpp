/*
 * Drives a real TPreviewBox with keys, scroll bar actions, mouse and wheel events, and checks
 * where the view ends up and which page requests it makes. The fixture plays the owner: the box
 * calls OnNavigate with a scroll code, the handler logs it, changes the page number if it can and
 * answers whether it did. FAsked therefore holds what the box asked for and FPage what came of it,
 * and many tests compare both. Expected pixel positions are derived from the bars, the style and
 * the screen's ppi, because these differ between platforms.
 */
#include "preview/PreviewBox.h"

#include "platform/Canvas.h"
#include "support/FakePrinter.h"

#include "TestUtil.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// A box over a 600 dpi A4 fake printer, showing one of FPageCount pages; the owner
// turns pages as the preview window does and logs every request.
class PreviewBoxTest : public testing::Test {
protected:
  PreviewBoxTest() : FPrinter(std::make_unique<TFakePrinter>(600)) {
    FBox.resize(400, 300);
    FBox.OnNavigate = [this](TPreviewBox& box, int code) {
      // Logged before the decision, so a refused request shows in FAsked as well.
      FAsked.push_back(code);
      int next = FPage;
      if (code == SB_PAGEUP)
        next = FPage - 1;
      else if (code == SB_PAGEDOWN)
        next = FPage + 1;
      else if (code == SB_TOP)
        next = 1;
      else if (code == SB_BOTTOM)
        next = FPageCount;
      // False tells the box that the page did not change. From page 1, SB_PAGEUP gives 0 and is
      // refused; a code not handled above leaves next equal to FPage and is refused too.
      if (next < 1 || next > FPageCount || next == FPage) return false;
      FPage = next;
      // Runs inside the callback, so the box has been updated before it gets true back.
      box.UpdatePage();
      return true;
    };
    // Child widgets report isVisible() as false until their window is shown, so the checks on the
    // bars depend on this.
    FBox.show();
  }

  QScrollBar& VBar() { return *FBox.verticalScrollBar(); }
  QScrollBar& HBar() { return *FBox.horizontalScrollBar(); }
  // One line step in pixels as the tests expect it. It is read from the style because the extent
  // of a scroll bar varies with it.
  int Line() { return FBox.style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

  // Declared before FBox, so the printer exists when the box is built and is destroyed after it.
  TScopedPrinter FPrinter;
  TPreviewBox FBox;
  int FPageCount = 3;
  int FPage = 1;
  std::vector<int> FAsked;
};

TEST_F(PreviewBoxTest, ScrollBarsFollowTheZoomType) {
  struct TCase {
    TZoomType Type;
    bool Horizontal, Vertical;
  };
  // A fitted direction has no bar. ztNormal must stay last, as the checks after the loop rely on
  // the box being left at 100 %.
  for (const TCase& c : {TCase{ztFitWidth, false, true}, TCase{ztFitHeight, true, false},
                         TCase{ztFitBoth, false, false}, TCase{ztNormal, true, true}}) {
    SCOPED_TRACE(int(c.Type));
    FBox.SetZoomType(c.Type);
    EXPECT_EQ(HBar().isVisible(), c.Horizontal);
    EXPECT_EQ(VBar().isVisible(), c.Vertical);
  }
  // At 100 % the page is larger than the box: both bars scroll over what is hidden.
  const QSize page = FBox.GetPageSize();
  const QSize client = FBox.viewport()->size();
  EXPECT_TRUE(HBar().isEnabled());
  // At the maximum the page's far edge meets the edge of the client area. At 96 ppi the page is
  // 794 pixels wide, so a client width of 380 would give a maximum of 414.
  EXPECT_EQ(HBar().maximum(), page.width() - client.width());
  EXPECT_EQ(VBar().maximum(), page.height() - client.height());
  EXPECT_EQ(VBar().pageStep(), client.height());
  // A page that fits keeps both bars, disabled.
  FBox.SetNormalZoom(10);
  EXPECT_TRUE(HBar().isVisible());
  EXPECT_TRUE(VBar().isVisible());
  EXPECT_FALSE(HBar().isEnabled());
  EXPECT_FALSE(VBar().isEnabled());
}

TEST_F(PreviewBoxTest, FittedZoomsUseTheClientAreaLeftByTheBars) {
  FBox.SetZoomType(ztFitWidth);
  // Only the vertical bar takes room, so the page is as wide as what is left.
  EXPECT_EQ(FBox.GetPageSize().width(), FBox.viewport()->width());
  EXPECT_EQ(FBox.viewport()->width(), FBox.width() - VBar().width());
  FBox.SetZoomType(ztFitBoth);
  EXPECT_EQ(FBox.viewport()->size(), FBox.size());
  // 400 x 300 is wider than A4: the height fits; 300 / 7016 * 600 / ppi.
  EXPECT_EQ(FBox.GetPageSize().height(), 300);
  const int ppi = FBox.logicalDpiY();
  // 7016 is the sheet's height in printer pixels at 600 dpi. At 96 ppi the formula gives 26.7,
  // which the cast cuts to 26: the rate is truncated, not rounded.
  EXPECT_EQ(FBox.CurrentZoomRate(), int(100.0 * 300 / 7016 * 600 / ppi));
}

TEST_F(PreviewBoxTest, ZoomRateWaitsForNormalZoom) {
  FBox.SetZoomType(ztFitWidth);
  const QSize fitted = FBox.GetPageSize();
  // The rate is only remembered while a fitted type is active; it takes effect at the change to
  // ztNormal below.
  FBox.SetZoomRate(50);
  EXPECT_EQ(FBox.GetPageSize(), fitted);
  EXPECT_FALSE(HBar().isVisible());
  FBox.SetZoomType(ztNormal);
  EXPECT_EQ(FBox.CurrentZoomRate(), 50);
  const int ppi = FBox.logicalDpiY();
  // 60000 is 600 dpi times 100 percent. At 96 ppi and 50 % the sheet of 4961 x 7016 printer pixels
  // becomes 397 x 561.
  EXPECT_EQ(FBox.GetPageSize(), QSize(qRound(4961.0 * ppi * 50 / 60000), qRound(7016.0 * ppi * 50 / 60000)));
}

TEST_F(PreviewBoxTest, ASmallPageIsCentred) {
  FBox.SetNormalZoom(10);
  const QSize page = FBox.GetPageSize();
  const QSize client = FBox.viewport()->size();
  // The centring formula holds only while the page is smaller than the client area, so the test
  // stops here if it is not.
  ASSERT_LT(page.width(), client.width());
  EXPECT_EQ(FBox.PageOrigin(),
            QPoint((client.width() - page.width()) / 2, (client.height() - page.height()) / 2));
}

TEST_F(PreviewBoxTest, PageDownAtTheBottomShowsTheNextPageFromItsTop) {
  QTest::keyClick(&FBox, Qt::Key_End);
  EXPECT_EQ(VBar().value(), VBar().maximum());
  EXPECT_TRUE(FAsked.empty()); // End scrolls, it never turns
  // The view is already at the maximum, so this key has nothing left to scroll and becomes a
  // request.
  QTest::keyClick(&FBox, Qt::Key_PageDown);
  EXPECT_EQ(FPage, 2);
  EXPECT_EQ(FAsked, std::vector<int>{SB_PAGEDOWN});
  EXPECT_EQ(VBar().value(), 0);
}

TEST_F(PreviewBoxTest, PageUpAtTheTopShowsThePreviousPageFromItsBottom) {
  // Sets only the owner's page number. The view is still at the top, so the first PageUp asks for
  // a turn at once.
  FPage = 2;
  QTest::keyClick(&FBox, Qt::Key_PageUp);
  EXPECT_EQ(FPage, 1);
  EXPECT_EQ(VBar().value(), VBar().maximum());
  // Without this the check above would also pass with an empty range, where top and bottom are
  // both 0.
  EXPECT_GT(VBar().maximum(), 0);
}

TEST_F(PreviewBoxTest, OnTheFirstPageUpAtTheTopStaysPut) {
  // A sideways position other than 0 shows that a refused turn does not reset the horizontal bar.
  HBar().setValue(40);
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp}) {
    FAsked.clear();
    QTest::keyClick(&FBox, key);
    // The box asks even on the first page; it is the owner that refuses, by returning false.
    EXPECT_EQ(FAsked, std::vector<int>{SB_PAGEUP});
    EXPECT_EQ(FPage, 1);
    EXPECT_EQ(VBar().value(), 0);
    EXPECT_EQ(HBar().value(), 40);
  }
}

TEST_F(PreviewBoxTest, ThumbTrackingNeverTurnsThePage) {
  VBar().setValue(VBar().maximum());
  // The target lies 100 past the end, where a line or page step would ask for a turn.
  EXPECT_FALSE(FBox.DoScroll(1, SB_THUMBTRACK, VBar().maximum() + 100));
  EXPECT_FALSE(FBox.DoScroll(1, SB_THUMBPOSITION, VBar().maximum() + 100));
  // The bar's own thumb drag, too.
  VBar().setSliderDown(true);
  // SliderMove is the action Qt reports for a thumb drag; triggering it here needs no real mouse.
  VBar().triggerAction(QAbstractSlider::SliderMove);
  VBar().setSliderDown(false);
  VBar().setValue(0);
  EXPECT_FALSE(FBox.DoScroll(1, SB_THUMBTRACK, -100));
  EXPECT_TRUE(FAsked.empty());
  EXPECT_EQ(FPage, 1);
}

TEST_F(PreviewBoxTest, TheBarsArrowsTurnThePageAtTheEnds) {
  VBar().setValue(VBar().maximum());
  // At the maximum this step cannot raise the value, so the turn has to come from the action
  // itself and not from a change of value.
  VBar().triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(FPage, 2);
  EXPECT_EQ(VBar().value(), 0);
  VBar().triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(FPage, 1);
  EXPECT_EQ(VBar().value(), VBar().maximum());
  // Away from the ends the arrow steps a line.
  VBar().setValue(100);
  VBar().triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(VBar().value(), 100 + Line());
}

TEST_F(PreviewBoxTest, CtrlEndShowsTheBottomOfTheLastPage) {
  QTest::keyClick(&FBox, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(FAsked, std::vector<int>{SB_BOTTOM});
  EXPECT_EQ(FPage, FPageCount);
  EXPECT_EQ(VBar().value(), VBar().maximum());
  QTest::keyClick(&FBox, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(FPage, 1);
  EXPECT_EQ(VBar().value(), 0);
  // On the last page already, the request is made and the view still scrolls.
  FPage = FPageCount;
  FAsked.clear();
  // The view was left at the top by Ctrl+Home, so reaching the maximum proves a scroll although
  // the handler returns false.
  QTest::keyClick(&FBox, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(FAsked, std::vector<int>{SB_BOTTOM});
  EXPECT_EQ(VBar().value(), VBar().maximum());
}

TEST_F(PreviewBoxTest, KeyTable) {
  // At 96 ppi the page becomes about 3175 x 4490 pixels, so a page step either way from 1000 stays
  // inside the range.
  FBox.SetNormalZoom(400); // room to scroll both ways from the middle
  const int line = Line();
  const int hPage = HBar().pageStep();
  const int vPage = VBar().pageStep();
  struct TCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int Dx, Dy;
  };
  const int vMax = VBar().maximum();
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  // Dx and Dy are offsets from the start position 1000: Home's -1000 lands on 0 and End's vMax -
  // 1000 on the maximum. Control makes the arrows step a page and turns PageUp and PageDown
  // sideways. Rows with 0, 0 are combinations that must not scroll.
  const std::vector<TCase> cases = {
      {Qt::Key_Left, none, -line, 0},
      {Qt::Key_Left, Qt::ControlModifier, -hPage, 0},
      {Qt::Key_Right, none, line, 0},
      {Qt::Key_Right, Qt::ControlModifier, hPage, 0},
      {Qt::Key_Up, none, 0, -line},
      {Qt::Key_Up, Qt::ControlModifier, 0, -vPage},
      {Qt::Key_Down, none, 0, line},
      {Qt::Key_Down, Qt::ControlModifier, 0, vPage},
      {Qt::Key_PageUp, none, 0, -vPage},
      {Qt::Key_PageUp, Qt::ControlModifier, -hPage, 0},
      {Qt::Key_PageDown, none, 0, vPage},
      {Qt::Key_PageDown, Qt::ControlModifier, hPage, 0},
      {Qt::Key_PageDown, Qt::ShiftModifier, 0, vPage},
      {Qt::Key_Home, none, 0, -1000},
      {Qt::Key_End, none, 0, vMax - 1000},
      {Qt::Key_Space, none, 0, vPage},
      {Qt::Key_Space, Qt::ShiftModifier, 0, -vPage},
      {Qt::Key_Space, Qt::ControlModifier, 0, -vPage},
      {Qt::Key_Backspace, none, 0, -vPage},
      {Qt::Key_Backspace, Qt::ControlModifier, 0, 0},
      {Qt::Key_Down, Qt::AltModifier, 0, 0},
      {Qt::Key_Space, Qt::AltModifier, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << QKeySequence(c.Key | c.Mods).toString().toStdString());
    // Every row starts from the same place, so no case depends on the one before it.
    HBar().setValue(1000);
    VBar().setValue(1000);
    QTest::keyClick(&FBox, c.Key, c.Mods);
    EXPECT_EQ(HBar().value(), 1000 + c.Dx);
    EXPECT_EQ(VBar().value(), 1000 + c.Dy);
  }
  EXPECT_TRUE(FAsked.empty());
  EXPECT_EQ(FPage, 1);
}

// Follows Qt's convention: a move carries NoButton as its button and the held ones in buttons,
// while a release names the left button but no longer lists it as held. sendEvent delivers at
// once, so the caller can check the result straight away.
void SendMouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

TEST_F(PreviewBoxTest, DraggingMovesTheSheetWithThePointerAndNeverTurns) {
  QWidget& vp = *FBox.viewport();
  HBar().setValue(100);
  VBar().setValue(100);
  SendMouse(vp, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, {160, 120}, Qt::LeftButton);
  // The bars move against the pointer: 40 pixels to the left raises 100 to 140, and 30 upwards
  // raises the vertical bar to 130.
  EXPECT_EQ(HBar().value(), 140);
  EXPECT_EQ(VBar().value(), 130);
  // Past the top of the range the sheet stops; the page stays.
  SendMouse(vp, QEvent::MouseMove, {160, 290}, Qt::LeftButton);
  // The pointer is now 140 below the press point, which would give 100 - 140 = -40; the range
  // stops it at 0.
  EXPECT_EQ(VBar().value(), 0);
  SendMouse(vp, QEvent::MouseButtonRelease, {160, 290}, Qt::NoButton);
  // Moves without a button do nothing.
  SendMouse(vp, QEvent::MouseMove, {10, 10}, Qt::NoButton);
  EXPECT_EQ(HBar().value(), 140);
  EXPECT_TRUE(FAsked.empty());
}

TEST_F(PreviewBoxTest, TheWheelScrollsLikeTheArrowKeys) {
  const int lines = QApplication::wheelScrollLines();
  QWidget& vp = *FBox.viewport();
  const auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The delta is passed as the angle delta, where 120 is one notch; the pixel delta stays empty.
    QWheelEvent e(QPointF(50, 50), vp.mapToGlobal(QPointF(50, 50)), QPoint(), delta, Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&vp, &e);
  };
  wheel({0, -120});
  EXPECT_EQ(VBar().value(), lines * Line());
  // Half notches add up.
  wheel({0, 60});
  // The first half notch must not move the view, but the box has to keep it, or the second half
  // would not complete the step back to 0.
  EXPECT_EQ(VBar().value(), lines * Line());
  wheel({0, 60});
  EXPECT_EQ(VBar().value(), 0);
  // At the bottom a notch turns the page once and shows its top.
  VBar().setValue(VBar().maximum());
  wheel({0, -120});
  // A notch is worth several lines, yet only one request may come of it, and the remaining lines
  // must not scroll the new page.
  EXPECT_EQ(FAsked, std::vector<int>{SB_PAGEDOWN});
  EXPECT_EQ(FPage, 2);
  EXPECT_EQ(VBar().value(), 0);
  // Shift turns the wheel sideways.
  wheel({0, -120}, Qt::ShiftModifier);
  EXPECT_EQ(HBar().value(), lines * Line());
}

// The page is recorded once in printer pixels and replayed at the zoom: a black
// inch drawn at the printable area's corner lands where the sheet's scale puts it.
TEST_F(PreviewBoxTest, RecordedPageIsReplayedAtTheZoom) {
  auto& dc = static_cast<TFakePrinter&>(FPrinter.Get()).Dc();
  // 600 printer pixels are one inch at 600 dpi. The square drawn at 0, 0 therefore covers 600 to
  // 1200 on the sheet in both directions, which is why 900 is probed as black and 300 and 1500 as
  // white.
  dc.SetCaps(PHYSICALOFFSETX, 600);
  dc.SetCaps(PHYSICALOFFSETY, 600);
  int draws = 0;
  FBox.OnDraw = [&](TPreviewBox&, TCanvas& canvas) {
    ++draws;
    canvas.Brush.Color = Qt::black;
    canvas.FillRect(0, 0, 600, 600);
  };
  FBox.SetZoomType(ztFitBoth);
  FBox.UpdatePage();
  EXPECT_EQ(draws, 1);
  for (TZoomType type : {ztFitBoth, ztFitWidth}) {
    FBox.SetZoomType(type);
    const QImage shot = FBox.viewport()->grab().toImage();
    const QPoint o = FBox.PageOrigin();
    // Screen pixels per printer pixel, 4961 being the sheet's width. With a page 212 pixels wide,
    // sheet position 900 lies 38 pixels from the page's origin.
    const double scale = double(FBox.GetPageSize().width()) / 4961;
    const auto at = [&](double x, double y) {
      return shot.pixelColor(o + QPoint(qRound(x * scale), qRound(y * scale)));
    };
    SCOPED_TRACE(int(type));
    EXPECT_EQ(at(900, 900), QColor(Qt::black)); // inside the inch, after the offset
    EXPECT_EQ(at(300, 300), QColor(Qt::white)); // the unprintable strip: paper
    EXPECT_EQ(at(1500, 1500), QColor(Qt::white));
  }
  // Zooming replays; it never draws again.
  EXPECT_EQ(draws, 1);
}

TEST_F(PreviewBoxTest, WithoutAHandlerThePreviousPictureStays) {
  FBox.OnDraw = [](TPreviewBox&, TCanvas& canvas) { canvas.FillRect(0, 0, 100, 100); };
  FBox.UpdatePage();
  // This constructor copies the bytes, so the comparison does not depend on the box's own buffer
  // after the second UpdatePage.
  const QByteArray before(FBox.Page().data(), FBox.Page().size());
  FBox.OnDraw = nullptr;
  FBox.UpdatePage();
  EXPECT_EQ(QByteArray(FBox.Page().data(), FBox.Page().size()), before);
}

TEST_F(PreviewBoxTest, AFailingDrawPassesOnAndTheBoxRecordsAgain) {
  FBox.OnDraw = [](TPreviewBox&, TCanvas&) { throw std::runtime_error("broken"); };
  EXPECT_THROW(FBox.UpdatePage(), std::runtime_error);
  int draws = 0;
  FBox.OnDraw = [&](TPreviewBox&, TCanvas& canvas) {
    ++draws;
    canvas.FillRect(0, 0, 100, 100);
  };
  // The failed recording must leave nothing behind that keeps the next one from starting and
  // finishing.
  FBox.UpdatePage();
  EXPECT_EQ(draws, 1);
  EXPECT_FALSE(FBox.Page().isNull());
}

// Does not use the fixture, which would put a 600 dpi printer in place.
TEST(PreviewBoxNoPrinterTest, WithoutAPrinterTheBoxShowsNothingAndDoesNotFail) {
  TScopedPrinter none(nullptr);
  TPreviewBox box;
  box.resize(300, 200);
  box.show();
  for (TZoomType type : {ztNormal, ztFitWidth, ztFitHeight, ztFitBoth}) {
    box.SetZoomType(type);
    EXPECT_GE(box.CurrentZoomRate(), 0);
    // Grabbing forces a paint, so painting without a printer is exercised for each zoom type.
    box.viewport()->grab();
  }
  // No OnNavigate is set on this box, so the key must also cope with there being no owner to ask.
  QTest::keyClick(&box, Qt::Key_PageDown);
}

} // namespace

namespace {

// With the whole page in view every step down is past the bottom: each one turns.
TEST_F(PreviewBoxTest, InFitBothEveryStepTurnsThePage) {
  FBox.SetZoomType(ztFitBoth);
  QTest::keyClick(&FBox, Qt::Key_PageDown);
  QTest::keyClick(&FBox, Qt::Key_Down);
  EXPECT_EQ(FPage, 3);
  QTest::keyClick(&FBox, Qt::Key_Space);
  EXPECT_EQ(FPage, 3); // no page after the last
  QTest::keyClick(&FBox, Qt::Key_Backspace);
  EXPECT_EQ(FPage, 2);
  // The pages run 1, 2, 3, then a refused step at 3, then back to 2. The refused one is logged
  // too, hence four requests for three turns.
  EXPECT_EQ(FAsked, (std::vector<int>{SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEUP}));
  // Sideways steps never turn.
  QTest::keyClick(&FBox, Qt::Key_Right);
  QTest::keyClick(&FBox, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(FPage, 2);
}

} // namespace
