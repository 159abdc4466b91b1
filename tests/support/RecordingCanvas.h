#pragma once
// A canvas that keeps a list of what was drawn where, for tests and for
// inspecting a page without a device.

#include "platform/Canvas.h"

#include <QString>

#include <string>
#include <vector>

struct TCanvasOp {
  enum TKind { opLine, opFill, opRect, opText } Kind;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0; // Text: X1, Y1 only
  QString Text;
  TPen Pen;
  TBrush Brush;
  TFont Font;
  int FontHeight = 0;
  QTransform Transform; // in effect when it was drawn; the coordinates are before it
  QRect Clip;           // in effect when it was drawn; null when none was
};

class TRecordingCanvas : public TCanvas {
public:
  std::vector<TCanvasOp> Ops;

  void LineTo(int x, int y) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, QStringView text) override;

  // The texts drawn, in drawing order.
  std::vector<QString> Texts() const;
  std::vector<TCanvasOp> OpsOf(TCanvasOp::TKind kind) const;

private:
  TCanvasOp Make(TCanvasOp::TKind kind) const;
  void RecordBox(TCanvasOp::TKind kind, int left, int top, int right, int bottom);
};
