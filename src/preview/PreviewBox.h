#pragma once
// The box that shows one page of the document on screen. The page is drawn once,
// through OnDraw in printer pixels, into a picture; every paint replays that
// picture at the chosen zoom, so zooming, resizing and scrolling never lay text
// out again. The box scrolls by keys, scroll bars, wheel and mouse drag, and asks
// its owner through OnNavigate to turn the page when the user scrolls on past
// the top or the bottom.

#include "preview/PreviewGeometry.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPicture>

#include <functional>
#include <memory>
#include <vector>

class TCanvas;

class TPreviewBox : public QAbstractScrollArea {
  Q_OBJECT

public:
  // Draws one page on the canvas in printer pixels, (0, 0) at the top-left corner
  // of the printable area.
  using TPreviewDrawProc = std::function<void(TPreviewBox& sender, TCanvas& canvas)>;
  // Turns the page: SB_PAGEUP the previous, SB_PAGEDOWN the next, SB_TOP the
  // first, SB_BOTTOM the last. Returns true when the page changed.
  using TPreviewNavigateProc = std::function<bool(TPreviewBox& sender, int scrollCode)>;

  explicit TPreviewBox(QWidget* parent = nullptr);

  TPreviewDrawProc OnDraw;
  TPreviewNavigateProc OnNavigate;

  QColor PaperColor() const { return FPaperColor; }
  // Only stores the colour; the next paint uses it.
  void SetPaperColor(const QColor& color) { FPaperColor = color; }

  TZoomType ZoomType() const { return FZoomType; }
  void SetZoomType(TZoomType zoomType);
  int ZoomRate() const { return FZoomRate; }
  // Shows at once only under ztNormal.
  void SetZoomRate(int zoomRate);
  void SetNormalZoom(int zoomRate);
  // The rate in percent actually shown.
  int CurrentZoomRate() const;

  // Records the page anew through OnDraw and repaints; the owner calls it whenever
  // the page to show changes. Without a handler the previous picture stays. An
  // exception from the handler passes on after the recording is closed.
  void UpdatePage();
  void ResetScrollPos();

  // The sheet is the printer's paper turned to its other orientation (two pages
  // side by side): its caps are the paper's with their axes swapped.
  void SetSheetTurned(bool turned);
  bool SheetTurned() const { return FSheetTurned; }
  // A device cap of the current printer's sheet; 0 without a printer.
  int PrinterCaps(int index) const;
  TPreviewMetrics Metrics() const;
  // The sheet's size on screen for the current zoom and client area.
  QSize GetPageSize() const;
  // The page's top-left corner in client pixels.
  QPoint PageOrigin() const;
  // The recorded page in printer pixels from the printable area's corner: the
  // part drawn without a placement (all of it with one page to a sheet).
  const QPicture& Page() const;
  // Every part of the recorded sheet, for telling two recordings apart.
  QByteArray PageData() const;
  // Replays the recorded sheet on a painter in sheet coordinates (printer pixels
  // from the sheet's corner).
  void PaintSheet(QPainter& painter) const;

  // Scrolls the least that brings the part of the sheet (printer pixels from its
  // corner) into view; along an axis where it is larger than the client area, its
  // start comes into view unless the view already lies inside it.
  void RevealSheetRect(const QRect& sheetRect);
  // The part of the sheet in view, in the same coordinates.
  QRectF VisibleSheetRect() const;

  // One scroll step on a bar (0 horizontal, 1 vertical) with a scroll-bar code;
  // returns true when the page was turned.
  bool DoScroll(int bar, int code, int thumbPos = 0);
  // Moves the sheet with the pointer, stopping at the ends; never turns the page.
  void DragBy(int dx, int dy);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void UpdateScrollBars();
  bool DoNavigate(int code);
  void BarAction(int bar, int action);
  int LineStep() const;
  // Screen pixels per printer pixel of the sheet at the current zoom; 0 without one.
  qreal SheetScale() const;

  // The recording in parts: what is drawn without a placement, and each page placed
  // on the sheet with its transformation, in drawing order. A picture never holds a
  // transformation of its own: replayed under the box's zoom, a recorded one would
  // not compose with it.
  struct TPiece {
    QTransform Transform;
    std::unique_ptr<QPicture> Picture;
  };
  std::vector<TPiece> FPieces;
  bool FSheetTurned = false;
  TZoomType FZoomType = ztNormal;
  int FZoomRate = 100;
  QColor FPaperColor = QColor(255, 255, 255);
  int FUpdateCount = 0;
  int FDragX = 0;
  int FDragY = 0;
  // Wheel turns smaller than a notch, kept until they add up to one.
  int FWheelX = 0;
  int FWheelY = 0;
};
