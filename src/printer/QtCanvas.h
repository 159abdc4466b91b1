#pragma once
// A canvas over a QPainter: on the printer during a print job, or on a QPicture
// that records a page for the preview.

#include "platform/Canvas.h"

#include <QFont>
#include <QPainterPath>
#include <QRawFont>

#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QRawFont;
class TDeviceContext;
class TFontFaces;

class TQtCanvas : public TCanvas {
public:
  // handle: the device context the painter draws on, when it is one the engine
  // also measures on (the printer's); the canvas then keeps its font selected there.
  explicit TQtCanvas(QPainter& painter, TDeviceContext* handle = nullptr);

  void LineTo(int x, int y) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, QStringView text) override;
  const void* Handle() const override;

protected:
  void FontChanged() override;
  void TransformPushed(const QTransform& t) override;
  void TransformPopped() override;
  void ClipPushed(const QRect& r) override;
  void ClipPopped() override;
  // The painter was begun anew (on another device): it holds none of our state.
  void PainterRestarted();

private:
  // The font of a TFontFaces::Lookup key.
  const QFont& FaceFont(int key);
  // The same as a raw font, for glyphs placed by the shaping.
  const QRawFont& RawFont(int key);
  // Draws a row that needs shaping or reordering, the baseline's left end given.
  void ShapedTextOut(qreal left, qreal baseline, QStringView text);

  QPainter& FPainter;
  TDeviceContext* FHandle;
  std::vector<QTransform> FPainterTransforms; // the painter's own, under each pushed one
  QFont FQFont;                               // the font's own face
  TFontFaces* FFaces = nullptr;
  // The painter's own clip (whether it had one, and which), under each pushed one.
  std::vector<std::pair<bool, QPainterPath>> FPainterClips;
  std::vector<std::unique_ptr<QFont>> FFaceFonts; // by TFontFaces::Lookup, made on first use
  std::vector<std::unique_ptr<QRawFont>> FRawFonts;
  int FPainterFace = 0; // the Lookup key of the font the painter holds
  qreal FAscent = 0;
  // A bold font whose face has no bold of its own is drawn twice, the second time
  // this far to the left, as the PDF writer draws it.
  qreal FBoldShift = 0;
  // An italic font whose face has no italic of its own is drawn upright under this
  // slant, as the PDF writer draws it.
  qreal FShear = 0;
  TFont FDrawnFont; // the font less the styles drawn by hand
  bool FResolved = false;
  TFont FResolvedFont;
  int FResolvedHeight = 0;
};
