#include "platform/QtCanvas.h"

#include "platform/Codepage.h"
#include "platform/DeviceContext.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

QPen ToQPen(const TPen& pen) {
  QPen p(pen.Color);
  p.setWidth(pen.Width);
  p.setCosmetic(pen.Width == 0);
  p.setStyle(pen.Style == psDot ? Qt::DotLine : Qt::SolidLine);
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

} // namespace

TQtCanvas::TQtCanvas(QPainter& painter, TDeviceContext* handle) : FPainter(painter), FHandle(handle) {}

const void* TQtCanvas::Handle() const {
  return FHandle ? static_cast<const void*>(FHandle) : this;
}

void TQtCanvas::FontChanged() {
  // Roles switch fonts for every numbered row, mostly back to the same font: resolve
  // it only when it really changes.
  if (!FResolved || Font() != FResolvedFont || FontHeight() != FResolvedHeight) {
    FQFont = Font().ToQFont(FontHeight());
    FAscent = QFontMetricsF(FQFont, FPainter.device()).ascent();
    FResolvedFont = Font();
    FResolvedHeight = FontHeight();
    FResolved = true;
  }
  FPainter.setFont(FQFont);
  if (FHandle) FHandle->SelectFont(Font());
}

void TQtCanvas::LineTo(int x, int y) {
  FPainter.setPen(ToQPen(Pen));
  FPainter.drawLine(FPenPos, QPoint(x, y));
  FPenPos = QPoint(x, y);
}

void TQtCanvas::FillRect(int left, int top, int right, int bottom) {
  if (Brush.Style == bsClear) return;
  // In floating point: the corners may be any ints, their differences too.
  FPainter.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), Brush.Color);
}

void TQtCanvas::Rectangle(int left, int top, int right, int bottom) {
  FPainter.setPen(ToQPen(Pen));
  FPainter.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(Brush.Color));
  // The outline lies inside the rectangle, as the platform draws it.
  const qreal w = Pen.Width;
  FPainter.drawRect(
      QRectF(QPointF(left + w / 2, top + w / 2), QPointF(qreal(right) - w / 2, qreal(bottom) - w / 2)));
}

void TQtCanvas::TextOut(int x, int y, std::string_view text) {
  if (text.empty()) return;
  FPainter.setPen(QPen(Font().Color));
  // A tab that was not expanded is drawn as the one blank it was measured as, not
  // moved on to a tab stop of Qt's.
  FPainter.drawText(QPointF(x, y + FAscent),
                    Cp932ToQString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
}
