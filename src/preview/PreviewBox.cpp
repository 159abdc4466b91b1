#include "preview/PreviewBox.h"

#include "platform/Printer.h"
#include "printer/QtCanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

TPreviewBox::TPreviewBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Outside the sheet the box shows its parent's background.
  viewport()->setBackgroundRole(QPalette::Window);
  // Every step of the bars goes through DoScroll, so that their arrows and
  // troughs turn the page as the keys do; thumb drags stay with the bar.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { BarAction(0, action); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { BarAction(1, action); });
  UpdateScrollBars();
}

void TPreviewBox::SetZoomType(TZoomType zoomType) {
  FZoomType = zoomType;
  UpdateScrollBars();
  viewport()->update();
}

void TPreviewBox::SetZoomRate(int zoomRate) {
  FZoomRate = zoomRate;
  if (FZoomType == ztNormal) {
    UpdateScrollBars();
    viewport()->update();
  }
}

void TPreviewBox::SetNormalZoom(int zoomRate) {
  FZoomType = ztNormal;
  FZoomRate = zoomRate;
  UpdateScrollBars();
  viewport()->update();
}

void TPreviewBox::SetSheetTurned(bool turned) {
  if (turned == FSheetTurned) return;
  FSheetTurned = turned;
  UpdateScrollBars();
  viewport()->update();
}

int TPreviewBox::PrinterCaps(int index) const {
  TPrinter* printer = Printer();
  if (!printer) return 0;
  if (FSheetTurned) {
    // Each cap and its counterpart on the other axis.
    static constexpr std::pair<int, int> Turned[] = {{PHYSICALWIDTH, PHYSICALHEIGHT},
                                                     {HORZRES, VERTRES},
                                                     {HORZSIZE, VERTSIZE},
                                                     {LOGPIXELSX, LOGPIXELSY},
                                                     {PHYSICALOFFSETX, PHYSICALOFFSETY}};
    for (const auto& [a, b] : Turned) {
      if (index == a || index == b) {
        index = index == a ? b : a;
        break;
      }
    }
  }
  return printer->Handle().GetDeviceCaps(index);
}

TPreviewMetrics TPreviewBox::Metrics() const {
  TPreviewMetrics m;
  m.PhysicalWidth = PrinterCaps(PHYSICALWIDTH);
  m.PhysicalHeight = PrinterCaps(PHYSICALHEIGHT);
  m.PageWidth = PrinterCaps(HORZRES);
  m.PageHeight = PrinterCaps(VERTRES);
  m.LogPixelsX = PrinterCaps(LOGPIXELSX);
  m.LogPixelsY = PrinterCaps(LOGPIXELSY);
  m.ScreenPpi = logicalDpiY();
  return m;
}

QSize TPreviewBox::GetPageSize() const {
  return Metrics().PageSize(FZoomType, FZoomRate, viewport()->size());
}

int TPreviewBox::CurrentZoomRate() const {
  return Metrics().CurrentZoomRate(FZoomType, FZoomRate, viewport()->size());
}

QPoint TPreviewBox::PageOrigin() const {
  const QSize page = GetPageSize();
  const QSize client = viewport()->size();
  return {::PageOrigin(page.width(), client.width(), horizontalScrollBar()->value()),
          ::PageOrigin(page.height(), client.height(), verticalScrollBar()->value())};
}

namespace {

// Records each page placed on the sheet into a picture of its own, and what comes
// after it into the next.
template <typename TPiece> class TPieceCanvas : public TQtCanvas {
public:
  TPieceCanvas(QPainter& painter, std::vector<TPiece>& pieces)
      : TQtCanvas(painter), FPainter(painter), FPieces(pieces) {}

protected:
  void TransformPushed(const QTransform&) override { NextPiece(); }
  void TransformPopped() override { NextPiece(); }

private:
  void NextPiece() {
    FPainter.end();
    FPieces.push_back({Transform(), std::make_unique<QPicture>()});
    FPainter.begin(FPieces.back().Picture.get());
    PainterRestarted();
  }

  QPainter& FPainter;
  std::vector<TPiece>& FPieces;
};

} // namespace

const QPicture& TPreviewBox::Page() const {
  static const QPicture none;
  return FPieces.empty() ? none : *FPieces.front().Picture;
}

QByteArray TPreviewBox::PageData() const {
  QByteArray data;
  for (const TPiece& piece : FPieces)
    data.append(piece.Picture->data(), piece.Picture->size());
  return data;
}

void TPreviewBox::UpdatePage() {
  if (!OnDraw) return;
  const int pw = PrinterCaps(PHYSICALWIDTH);
  const int ph = PrinterCaps(PHYSICALHEIGHT);
  FPieces.clear();
  FPieces.push_back({QTransform(), std::make_unique<QPicture>()});
  {
    // The painter closes the recording also when the handler throws.
    QPainter painter(FPieces.front().Picture.get());
    TPieceCanvas<TPiece> canvas(painter, FPieces);
    OnDraw(*this, canvas);
  }
  FPieces.front().Picture->setBoundingRect(QRect(0, 0, pw, ph));
  viewport()->update();
}

void TPreviewBox::PaintSheet(QPainter& painter) const {
  painter.save();
  // Coordinates relative to the printable area land on the physical sheet.
  painter.translate(PrinterCaps(PHYSICALOFFSETX), PrinterCaps(PHYSICALOFFSETY));
  for (const TPiece& piece : FPieces) {
    painter.save();
    // A picture records only what differs from a new painter's state: it is
    // replayed from that state, not from the paper's brush.
    painter.setPen(QPen());
    painter.setBrush(QBrush());
    painter.setWorldTransform(piece.Transform, true);
    painter.drawPicture(0, 0, *piece.Picture);
    painter.restore();
  }
  painter.restore();
}

qreal TPreviewBox::SheetScale() const {
  const int pw = PrinterCaps(PHYSICALWIDTH);
  const int ph = PrinterCaps(PHYSICALHEIGHT);
  const QSize page = GetPageSize();
  if (pw <= 0 || ph <= 0 || page.isEmpty()) return 0;
  // The sheet keeps its aspect ratio: equal scale on both axes, the smaller one.
  return std::min(static_cast<qreal>(page.width()) / pw, static_cast<qreal>(page.height()) / ph);
}

void TPreviewBox::RevealSheetRect(const QRect& sheetRect) {
  const qreal scale = SheetScale();
  if (scale <= 0 || sheetRect.isEmpty()) return;
  const auto reveal = [](QScrollBar* bar, qreal start, qreal end, int client) {
    const int from = static_cast<int>(std::floor(start));
    const int to = static_cast<int>(std::ceil(end));
    const int pos = bar->value();
    int target = pos;
    if (to - from <= client) {
      if (from < pos)
        target = from;
      else if (to > pos + client)
        target = to - client;
    } else if (pos < from || pos + client > to) {
      target = from;
    }
    target = std::clamp(target, bar->minimum(), std::max(bar->minimum(), bar->maximum()));
    if (target != pos) bar->setValue(target);
  };
  const QSize client = viewport()->size();
  reveal(horizontalScrollBar(), sheetRect.left() * scale, (sheetRect.right() + 1) * scale, client.width());
  reveal(verticalScrollBar(), sheetRect.top() * scale, (sheetRect.bottom() + 1) * scale, client.height());
}

QRectF TPreviewBox::VisibleSheetRect() const {
  const qreal scale = SheetScale();
  if (scale <= 0) return {};
  const QRectF sheet(0, 0, PrinterCaps(PHYSICALWIDTH), PrinterCaps(PHYSICALHEIGHT));
  const QRectF client(-QPointF(PageOrigin()) / scale, QSizeF(viewport()->size()) / scale);
  return client.intersected(sheet);
}

void TPreviewBox::ResetScrollPos() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

void TPreviewBox::UpdateScrollBars() {
  if (FUpdateCount > 0) return;
  const TScrollBarsShown shown = ScrollBarsShown(FZoomType);
  {
    // Showing or hiding a bar resizes the client area, which comes back here; the
    // counter makes that inner call return at once.
    ++FUpdateCount;
    struct TDone {
      int& Count;
      ~TDone() { --Count; }
    } done{FUpdateCount};
    setHorizontalScrollBarPolicy(shown.Horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(shown.Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
  const QSize page = GetPageSize();
  const QSize client = viewport()->size();
  const int line = LineStep();
  const auto setBar = [line](QScrollBar* bar, int size, int clientSize, bool shownBar) {
    const int maxPos = size > clientSize ? size - clientSize : 0;
    bar->setRange(0, maxPos);
    bar->setPageStep(std::max(clientSize, 1));
    bar->setSingleStep(line);
    // A shown bar stays visible but disabled when nothing can be scrolled.
    bar->setEnabled(!shownBar || maxPos > 0);
  };
  setBar(horizontalScrollBar(), page.width(), client.width(), shown.Horizontal);
  setBar(verticalScrollBar(), page.height(), client.height(), shown.Vertical);
}

int TPreviewBox::LineStep() const {
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool TPreviewBox::DoNavigate(int code) {
  return OnNavigate ? OnNavigate(*this, code) : false;
}

bool TPreviewBox::DoScroll(int bar, int code, int thumbPos) {
  QScrollBar* sb = bar == 0 ? horizontalScrollBar() : verticalScrollBar();
  const TScrollState state{sb->minimum(), sb->maximum(), sb->pageStep(), sb->value()};
  const TScrollResult r =
      ScrollStep(state, code, thumbPos, LineStep(), bar == 1, [this](int c) { return DoNavigate(c); });
  // After a page turn UpdatePage has repainted the whole box; otherwise moving
  // the bar scrolls the pixels on screen and paints only the uncovered strip.
  if (r.Pos != sb->value()) sb->setValue(r.Pos);
  return r.Moved;
}

void TPreviewBox::BarAction(int bar, int action) {
  int code = -1;
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub:
    code = SB_LINEUP;
    break;
  case QAbstractSlider::SliderSingleStepAdd:
    code = SB_LINEDOWN;
    break;
  case QAbstractSlider::SliderPageStepSub:
    code = SB_PAGEUP;
    break;
  case QAbstractSlider::SliderPageStepAdd:
    code = SB_PAGEDOWN;
    break;
  case QAbstractSlider::SliderToMinimum:
    code = SB_TOP;
    break;
  case QAbstractSlider::SliderToMaximum:
    code = SB_BOTTOM;
    break;
  default:
    return; // thumb drags move the bar as they are
  }
  // The bar has already stepped its slider (clamped at the ends); step from the
  // value it had instead, and let it take the position we arrive at.
  QScrollBar* sb = bar == 0 ? horizontalScrollBar() : verticalScrollBar();
  const TScrollState state{sb->minimum(), sb->maximum(), sb->pageStep(), sb->value()};
  const TScrollResult r =
      ScrollStep(state, code, 0, LineStep(), bar == 1, [this](int c) { return DoNavigate(c); });
  sb->setSliderPosition(r.Pos);
}

void TPreviewBox::scrollContentsBy(int dx, int dy) {
  viewport()->scroll(dx, dy);
}

void TPreviewBox::paintEvent(QPaintEvent*) {
  const int pw = PrinterCaps(PHYSICALWIDTH);
  const int ph = PrinterCaps(PHYSICALHEIGHT);
  const QSize page = GetPageSize();
  if (pw <= 0 || ph <= 0 || page.isEmpty()) return;
  QPainter painter(viewport());
  const QPoint origin = PageOrigin();
  // The sheet keeps its aspect ratio: equal scale on both axes, the smaller one.
  const qreal scale = std::min(static_cast<qreal>(page.width()) / pw, static_cast<qreal>(page.height()) / ph);
  painter.translate(origin);
  painter.scale(scale, scale);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(FPaperColor);
  painter.drawRect(QRectF(-1, -1, pw + 2, ph + 2));
  PaintSheet(painter);
}

void TPreviewBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  viewport()->update();
}

void TPreviewBox::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (mods & Qt::AltModifier) {
    event->ignore();
    return;
  }
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  switch (event->key()) {
  case Qt::Key_Left:
    DoScroll(0, ctrl ? SB_PAGEUP : SB_LINEUP);
    break;
  case Qt::Key_Right:
    DoScroll(0, ctrl ? SB_PAGEDOWN : SB_LINEDOWN);
    break;
  case Qt::Key_Up:
    DoScroll(1, ctrl ? SB_PAGEUP : SB_LINEUP);
    break;
  case Qt::Key_Down:
    DoScroll(1, ctrl ? SB_PAGEDOWN : SB_LINEDOWN);
    break;
  case Qt::Key_PageUp:
    DoScroll(ctrl ? 0 : 1, SB_PAGEUP);
    break;
  case Qt::Key_PageDown:
    DoScroll(ctrl ? 0 : 1, SB_PAGEDOWN);
    break;
  case Qt::Key_Home:
    if (ctrl) DoNavigate(SB_TOP);
    DoScroll(1, SB_TOP);
    break;
  case Qt::Key_End:
    if (ctrl) DoNavigate(SB_BOTTOM);
    DoScroll(1, SB_BOTTOM);
    break;
  case Qt::Key_Space:
    DoScroll(1, ctrl || shift ? SB_PAGEUP : SB_PAGEDOWN);
    break;
  case Qt::Key_Backspace:
    if (!ctrl) DoScroll(1, SB_PAGEUP);
    break;
  default:
    event->ignore();
    return;
  }
  event->accept();
}

void TPreviewBox::mousePressEvent(QMouseEvent* event) {
  if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  FDragX = p.x();
  FDragY = p.y();
  event->accept();
}

// A second click is just another press: the box knows no double clicks.
void TPreviewBox::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TPreviewBox::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) return;
  const QPoint p = event->position().toPoint();
  DragBy(p.x() - FDragX, p.y() - FDragY);
  FDragX = p.x();
  FDragY = p.y();
  event->accept();
}

void TPreviewBox::DragBy(int dx, int dy) {
  const auto drag = [](QScrollBar* sb, int delta) {
    const int maxPos = std::max(sb->maximum(), sb->minimum());
    const long long target = static_cast<long long>(sb->value()) - delta;
    const int pos = static_cast<int>(std::clamp<long long>(target, sb->minimum(), maxPos));
    // Setting the bar scrolls the pixels on screen.
    if (pos != sb->value()) sb->setValue(pos);
  };
  drag(horizontalScrollBar(), dx);
  drag(verticalScrollBar(), dy);
}

void TPreviewBox::wheelEvent(QWheelEvent* event) {
  // Ctrl with the wheel is left to the owner (a zoom, say).
  if (event->modifiers() & Qt::ControlModifier) {
    event->ignore();
    return;
  }
  QPoint delta = event->angleDelta();
  if (event->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y(), delta.x());
  FWheelX += delta.x();
  FWheelY += delta.y();
  constexpr int notch = QWheelEvent::DefaultDeltasPerStep;
  const int lines = std::max(QApplication::wheelScrollLines(), 1);
  // A notch scrolls like that many arrow keys; a page turn ends the notch's steps.
  const auto roll = [&](int bar, int& accumulated) {
    while (accumulated >= notch || accumulated <= -notch) {
      const int code = accumulated > 0 ? SB_LINEUP : SB_LINEDOWN;
      accumulated += accumulated > 0 ? -notch : notch;
      for (int i = 0; i < lines; ++i)
        if (DoScroll(bar, code)) break;
    }
  };
  roll(1, FWheelY);
  roll(0, FWheelX);
  event->accept();
}
