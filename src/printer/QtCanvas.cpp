#include "printer/QtCanvas.h"

#include "platform/Codepage.h"
#include "platform/DeviceContext.h"
#include "text/FontFaces.h"
#include "text/ShapedText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <optional>

#include <QScopeGuard>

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
    FFaces = &TFontFaces::For(Font());
    // A bold or an italic that the face lacks is drawn by hand, never by the font
    // engine's own synthesis, which differs from the PDF writer's.
    const TFontFaceFile& own = FFaces->Face(0);
    const bool boldByHand = (Font().Style & fsBold) && own.Weight < FC_WEIGHT_DEMIBOLD;
    FShear = (Font().Style & fsItalic) && own.Slant == FC_SLANT_ROMAN ? SyntheticObliqueShear : 0;
    FDrawnFont = Font();
    if (boldByHand) FDrawnFont.Style &= ~fsBold;
    if (FShear > 0) FDrawnFont.Style &= ~fsItalic;
    FQFont = FFaces->QtFont(0, FDrawnFont, FontHeight());
    FFaceFonts.clear();
    FRawFonts.clear();
    const QFontMetricsF metrics(FQFont, FPainter.device());
    FAscent = metrics.ascent();
    FBoldShift = boldByHand ? std::max<qreal>(1.0, metrics.lineWidth()) / 2 : 0;
    FResolvedFont = Font();
    FResolvedHeight = FontHeight();
    FResolved = true;
  }
  FPainter.setFont(FQFont);
  FPainterFace = 0;
  if (FHandle) FHandle->SelectFont(Font());
}

void TQtCanvas::PainterRestarted() {
  FPainterTransforms.clear();
  if (!FResolved) return;
  FPainter.setFont(FQFont);
  FPainterFace = 0;
}

void TQtCanvas::TransformPushed(const QTransform& t) {
  FPainterTransforms.push_back(FPainter.worldTransform());
  FPainter.setWorldTransform(t, true);
}

void TQtCanvas::TransformPopped() {
  if (FPainterTransforms.empty()) return;
  FPainter.setWorldTransform(FPainterTransforms.back());
  FPainterTransforms.pop_back();
}

void TQtCanvas::ClipPushed(const QRect& r) {
  FPainterClips.emplace_back(FPainter.hasClipping(), FPainter.clipPath());
  FPainter.setClipRect(r, FPainter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TQtCanvas::ClipPopped() {
  if (FPainterClips.empty()) return;
  const auto [had, path] = FPainterClips.back();
  FPainterClips.pop_back();
  if (had)
    FPainter.setClipPath(path);
  else
    FPainter.setClipping(false);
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

const QFont& TQtCanvas::FaceFont(int key) {
  if (key == 0) return FQFont;
  if (FFaceFonts.size() <= static_cast<std::size_t>(key))
    FFaceFonts.resize(static_cast<std::size_t>(key) + 1);
  auto& f = FFaceFonts[static_cast<std::size_t>(key)];
  if (!f) f = std::make_unique<QFont>(FFaces->QtFontOf(key, FDrawnFont, FontHeight()));
  return *f;
}

const QRawFont& TQtCanvas::RawFont(int key) {
  if (FRawFonts.size() <= static_cast<std::size_t>(key)) FRawFonts.resize(static_cast<std::size_t>(key) + 1);
  auto& f = FRawFonts[static_cast<std::size_t>(key)];
  if (!f) f = std::make_unique<QRawFont>(QRawFont::fromFont(FaceFont(key)));
  return *f;
}

void TQtCanvas::ShapedTextOut(qreal left, qreal baseline, QStringView text) {
  // The glyphs HarfBuzz gave, from the very files the rule names, where the
  // measuring put them: the preview shows what the PDF writer draws.
  const TShapedRow row = ShapedText::Shape(*FFaces, FontHeight(), text, RightToLeft());
  const TFont& f = Font();
  for (std::size_t i = 0; i < row.Glyphs.size();) {
    const int key = row.Glyphs[i].Face << 1 | int(row.Glyphs[i].Missing);
    std::size_t end = i + 1;
    while (end < row.Glyphs.size() && (row.Glyphs[end].Face << 1 | int(row.Glyphs[end].Missing)) == key)
      ++end;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(end - i));
    positions.reserve(static_cast<qsizetype>(end - i));
    for (std::size_t k = i; k < end; ++k) {
      glyphs.append(row.Glyphs[k].Glyph);
      positions.append(QPointF(row.Glyphs[k].X, -row.Glyphs[k].Y));
    }
    QGlyphRun run;
    run.setRawFont(RawFont(key));
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setUnderline((f.Style & fsUnderline) != 0);
    run.setStrikeOut((f.Style & fsStrikeOut) != 0);
    FPainter.drawGlyphRun(QPointF(left, baseline), run);
    if (FBoldShift > 0) FPainter.drawGlyphRun(QPointF(left - FBoldShift, baseline), run);
    i = end;
  }
}

void TQtCanvas::TextOut(int x, int y, QStringView text) {
  if (text.empty()) return;
  if (!FFaces) FontChanged();
  FPainter.setPen(QPen(Font().Color));
  // The slant about the row's baseline.
  std::optional<QTransform> upright;
  if (FShear > 0) {
    upright = FPainter.worldTransform();
    FPainter.setWorldTransform(QTransform(1, 0, -FShear, 1, FShear * (y + FAscent), 0), true);
  }
  const auto restore = qScopeGuard([&] {
    if (upright) FPainter.setWorldTransform(*upright);
  });
  if (RightToLeft() || NeedsShaping(text) || NeedsBidi(text)) {
    ShapedTextOut(x, y + FAscent, text);
    return;
  }
  // A tab that was not expanded is drawn as the one blank it was measured as, not
  // moved on to a tab stop of Qt's.
  QString s = text.toString();
  s.replace(QLatin1Char('\t'), QLatin1Char(' '));
  const auto* units = reinterpret_cast<const char16_t*>(s.constData());
  const auto n = static_cast<std::size_t>(s.size());
  auto lookup = [&](qsizetype at, int& len) {
    return FFaces->Lookup(CodePointAt(units, n, static_cast<std::size_t>(at), len));
  };
  // Runs of one face each, every face drawn as itself, where the measuring put it;
  // characters no face has show the empty box of the font's own face.
  qreal left = x;
  const qreal baseline = y + FAscent;
  for (qsizetype start = 0; start < s.size();) {
    int len = 1;
    const int key = lookup(start, len);
    qsizetype end = start + len;
    while (end < s.size() && lookup(end, len) == key)
      end += len;
    const QFont& font = FaceFont(key);
    if (key != FPainterFace) {
      FPainter.setFont(font);
      FPainterFace = key;
    }
    if (start == 0 && end == s.size()) {
      FPainter.drawText(QPointF(left, baseline), s);
      if (FBoldShift > 0) FPainter.drawText(QPointF(left - FBoldShift, baseline), s);
      break;
    }
    const QString run = s.mid(start, end - start);
    FPainter.drawText(QPointF(left, baseline), run);
    if (FBoldShift > 0) FPainter.drawText(QPointF(left - FBoldShift, baseline), run);
    left += QFontMetricsF(font, FPainter.device()).horizontalAdvance(run);
    start = end;
  }
}
