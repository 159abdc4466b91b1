#pragma once
// The canvas that pages are drawn on: the printer's during a print job, a
// recording one for the preview. Coordinates are device pixels; text is Unicode,
// drawn with its top-left corner at the given point.

#include "platform/Font.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QStringView>
#include <QTransform>

#include <cstdint>
#include <vector>

enum TPenStyle : std::uint8_t { psSolid = 0, psDot = 1 };
enum TBrushStyle : std::uint8_t { bsSolid = 0, bsClear = 1 };

struct TPen {
  TPenStyle Style = psSolid;
  int Width = 1; // 0: the thinnest line the device draws
  QColor Color = Qt::black;
};

struct TBrush {
  TBrushStyle Style = bsSolid;
  QColor Color = Qt::white;
};

class TCanvas {
public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;

  // Copies the font; its character height is given in device pixels, so a size in
  // points never gets re-resolved against another device's resolution.
  void SetFont(const TFont& font, int pixelHeight) {
    FFont = font;
    FFont.UnicodeForms = font.UnicodeForms || FUnicodeForms;
    FFontHeight = pixelHeight;
    FontChanged();
  }
  // While on, text is drawn in the forms a Unicode text editor shows
  // (TFont::UnicodeForms), whatever font is set, as the device context measures it.
  void SetUnicodeForms(bool on) {
    if (FUnicodeForms == on) return;
    FUnicodeForms = on;
    FFont.UnicodeForms = on;
    if (FFontHeight > 0) FontChanged();
  }
  const TFont& Font() const { return FFont; }
  // While on, each text drawn is a row of a right-to-left line: its runs are put in
  // the visual order of a right-to-left paragraph.
  void SetRightToLeft(bool on) { FRightToLeft = on; }
  bool RightToLeft() const { return FRightToLeft; }
  int FontHeight() const { return FFontHeight; }

  void MoveTo(int x, int y) { FPenPos = QPoint(x, y); }
  QPoint PenPos() const { return FPenPos; }
  // A line with the pen from the pen position to (x, y), which becomes the position.
  virtual void LineTo(int x, int y) = 0;
  // Fills left <= x < right, top <= y < bottom with the brush.
  virtual void FillRect(int left, int top, int right, int bottom) = 0;
  // Outline with the pen, inside with the brush.
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void TextOut(int x, int y, QStringView text) = 0;
  // The identity of the device context the canvas draws on.
  virtual const void* Handle() const { return this; }
  // What is drawn between the two is decoration, not the page's content: a reader
  // that extracts text leaves it out, where the device can say so.
  virtual void BeginArtifact() {}
  virtual void EndArtifact() {}

  // What follows is drawn under t (a page placed on a sheet), applied before the
  // transformation in effect, until PopTransform. Font, pen and brush stay as they are.
  void PushTransform(const QTransform& t) {
    FTransforms.push_back(FTransform);
    FTransform = t * FTransform;
    TransformPushed(t);
  }
  void PopTransform() {
    if (FTransforms.empty()) return;
    FTransform = FTransforms.back();
    FTransforms.pop_back();
    TransformPopped();
  }
  // The transformation from the coordinates drawn in to the canvas's own.
  const QTransform& Transform() const { return FTransform; }

  // What follows is drawn only inside r (in the coordinates drawn in, within any
  // clip in effect) until PopClip: a cluster wider than its row is cut at the row's
  // edge, its text kept.
  void PushClip(const QRect& r) {
    FClips.push_back(FClips.empty() ? r : r & FClips.back());
    ClipPushed(r);
  }
  void PopClip() {
    if (FClips.empty()) return;
    FClips.pop_back();
    ClipPopped();
  }
  // The clip in effect; null when none is.
  const QRect* Clip() const { return FClips.empty() ? nullptr : &FClips.back(); }

protected:
  virtual void FontChanged() {}
  virtual void TransformPushed(const QTransform& t) { (void)t; }
  virtual void TransformPopped() {}
  virtual void ClipPushed(const QRect& r) { (void)r; }
  virtual void ClipPopped() {}
  QPoint FPenPos;

private:
  TFont FFont;
  int FFontHeight = 0;
  bool FUnicodeForms = false;
  bool FRightToLeft = false;
  QTransform FTransform;
  std::vector<QTransform> FTransforms;
  std::vector<QRect> FClips;
};
