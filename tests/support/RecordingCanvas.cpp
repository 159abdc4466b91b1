/*
 * Turns each drawing call into an entry appended to Ops, so the list keeps the drawing order. Make
 * copies the canvas state of that moment into the entry, and later changes of pen, font or clip
 * leave earlier entries as they were.
 */
#include "support/RecordingCanvas.h"

TCanvasOp TRecordingCanvas::Make(TCanvasOp::TKind kind) const {
  TCanvasOp op{kind};
  op.Pen = Pen;
  op.Brush = Brush;
  op.Font = Font();
  op.FontHeight = FontHeight();
  op.Transform = Transform();
  if (const QRect* clip = Clip()) op.Clip = *clip;
  return op;
}

void TRecordingCanvas::LineTo(int x, int y) {
  TCanvasOp op = Make(TCanvasOp::opLine);
  op.X1 = FPenPos.x();
  op.Y1 = FPenPos.y();
  op.X2 = x;
  op.Y2 = y;
  Ops.push_back(op);
  // The end becomes the next start: LineTo(5, 0) and then LineTo(5, 9) records the second line
  // from 5, 0.
  FPenPos = QPoint(x, y);
}

void TRecordingCanvas::FillRect(int left, int top, int right, int bottom) {
  RecordBox(TCanvasOp::opFill, left, top, right, bottom);
}

void TRecordingCanvas::Rectangle(int left, int top, int right, int bottom) {
  RecordBox(TCanvasOp::opRect, left, top, right, bottom);
}

void TRecordingCanvas::RecordBox(TCanvasOp::TKind kind, int left, int top, int right, int bottom) {
  TCanvasOp op = Make(kind);
  op.X1 = left;
  op.Y1 = top;
  op.X2 = right;
  op.Y2 = bottom;
  Ops.push_back(op);
}

void TRecordingCanvas::TextOut(int x, int y, QStringView text) {
  TCanvasOp op = Make(TCanvasOp::opText);
  op.X1 = x;
  op.Y1 = y;
  // Copied, since the view's characters may be gone by the time Ops is read.
  op.Text = text.toString();
  Ops.push_back(op);
}

std::vector<QString> TRecordingCanvas::Texts() const {
  std::vector<QString> texts;
  for (const TCanvasOp& op : Ops)
    if (op.Kind == TCanvasOp::opText) texts.push_back(op.Text);
  return texts;
}

std::vector<TCanvasOp> TRecordingCanvas::OpsOf(TCanvasOp::TKind kind) const {
  std::vector<TCanvasOp> ops;
  for (const TCanvasOp& op : Ops)
    if (op.Kind == kind) ops.push_back(op);
  return ops;
}
