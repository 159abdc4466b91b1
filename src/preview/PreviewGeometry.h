#pragma once
// The arithmetic of the preview box, free of widgets: how large the page shows
// for a zoom, where it sits in the client area, which scroll bars show, and where
// a scroll step leads.

#include <QSize>

#include <cstdint>
#include <functional>

enum TZoomType : std::uint8_t { ztNormal = 0, ztFitWidth = 1, ztFitHeight = 2, ztFitBoth = 3 };

// The printer's metrics the preview measures against, in printer pixels, and the
// screen's logical resolution.
struct TPreviewMetrics {
  int PhysicalWidth = 0; // the whole sheet
  int PhysicalHeight = 0;
  int PageWidth = 0; // the printable area
  int PageHeight = 0;
  int LogPixelsX = 0; // the printer's resolution
  int LogPixelsY = 0;
  int ScreenPpi = 96;

  // The sheet's display size in screen pixels for the zoom in a client area.
  QSize PageSize(TZoomType zoomType, int zoomRate, QSize client) const;
  // The rate in percent the zoom actually shows.
  int CurrentZoomRate(TZoomType zoomType, int zoomRate, QSize client) const;
};

// A rate below 1 % shows as 1 %: nothing limits the stored rate, and a page of no
// size (or a mirrored one) helps nobody.
int ShownZoomRate(int zoomRate);

// The page's origin on one axis: centred when the client area holds the whole page
// (an odd pixel goes to the right or bottom), else scrolled.
int PageOrigin(int pageSize, int clientSize, int scrollPos);

struct TScrollBarsShown {
  bool Horizontal = true;
  bool Vertical = true;
};
// A fitted axis needs no scroll bar.
TScrollBarsShown ScrollBarsShown(TZoomType zoomType);

// The scroll-bar codes, by their values: the page-turning requests use the same.
enum TScrollCode : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
};

// One scroll bar's state: positions run from Min to MaxPos, Page is the visible length.
struct TScrollState {
  int Min = 0;
  int MaxPos = 0;
  int Page = 0;
  int Pos = 0;
};

struct TScrollResult {
  int Pos = 0;        // the new position, within Min..MaxPos
  bool Moved = false; // a page was turned
};

// Where a scroll code leads on a bar. line: the length of a line step. navigate
// (vertical bar only, may be empty) is asked to turn the page when a step goes on
// past the top or the bottom; thumb drags never turn the page.
TScrollResult ScrollStep(TScrollState state, int code, int thumbPos, int line, bool vertical,
                         const std::function<bool(int code)>& navigate);
