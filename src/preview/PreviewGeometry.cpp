/*
 * Works out page sizes, origins and scroll positions from the values passed in, keeping no state
 * of its own. The two methods that deal with a zoom rate share ShownZoomRate, so the size drawn
 * and the rate reported start from the same number. ScrollStep alone can act on the outside,
 * through its navigate callback.
 */
#include "preview/PreviewGeometry.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// a * b / c rounded, with 0 for an empty divisor (a printer that reports nothing).
int SafeMulDiv(int a, int b, int c) {
  return c == 0 ? 0 : MulDiv(a, b, c);
}

} // namespace

int ShownZoomRate(int zoomRate) {
  return std::max(zoomRate, 1);
}

QSize TPreviewMetrics::PageSize(TZoomType zoomType, int zoomRate, QSize client) const {
  const int cw = client.width();
  const int ch = client.height();
  // Fitting both axes comes down to fitting the one that runs out first. A 2100 x 2970 sheet
  // (ratio 0.71) in an 800 x 600 client (1.33) takes the height and shows as 424 x 600. With an
  // unknown sheet size or no client height the width is taken.
  if (zoomType == ztFitBoth) {
    const bool wider = PhysicalWidth > 0 && PhysicalHeight > 0 && ch > 0 &&
                       static_cast<double>(cw) / ch > static_cast<double>(PhysicalWidth) / PhysicalHeight;
    zoomType = wider ? ztFitHeight : ztFitWidth;
  }
  switch (zoomType) {
  case ztFitWidth:
    return {cw, SafeMulDiv(PhysicalHeight, cw, PhysicalWidth)};
  case ztFitHeight:
    return {SafeMulDiv(PhysicalWidth, ch, PhysicalHeight), ch};
  default: {
    const int rate = ShownZoomRate(zoomRate);
    // 64-bit products: a 1200 dpi sheet at a large rate overflows 32 bits.
    const long long sx = static_cast<long long>(ScreenPpi) * rate;
    const long long sy = sx;
    const auto scale = [](int size, long long num, long long den) {
      if (den == 0) return 0;
      const long long p = static_cast<long long>(size) * num;
      // Half the divisor is added to round to the nearest pixel: 4800 printer pixels at 600 dpi,
      // shown at 50 % on 96 ppi, give 4800 * 4800 / 60000 = 384.
      return static_cast<int>((p + den / 2) / den);
    };
    return {scale(PageWidth, sx, static_cast<long long>(LogPixelsX) * 100),
            scale(PageHeight, sy, static_cast<long long>(LogPixelsY) * 100)};
  }
  }
}

int TPreviewMetrics::CurrentZoomRate(TZoomType zoomType, int zoomRate, QSize client) const {
  if (zoomType == ztNormal) return ShownZoomRate(zoomRate);
  if (PageWidth <= 0 || PageHeight <= 0 || ScreenPpi <= 0) return 0;
  const double rx =
      (static_cast<double>(client.width()) / PageWidth) * (static_cast<double>(LogPixelsX) / ScreenPpi);
  const double ry =
      (static_cast<double>(client.height()) / PageHeight) * (static_cast<double>(LogPixelsY) / ScreenPpi);
  double r = rx;
  if (zoomType == ztFitHeight)
    r = ry;
  else if (zoomType == ztFitBoth)
    r = std::min(rx, ry);
  return static_cast<int>(std::trunc(100 * r));
}

// A page of 100 in a client of 105 gives -(-5 / 2) = 2, leaving 3 pixels on the far side.
int PageOrigin(int pageSize, int clientSize, int scrollPos) {
  // C++ division truncates toward zero: the odd pixel lies right or below.
  if (clientSize >= pageSize) return -((pageSize - clientSize) / 2);
  return -scrollPos;
}

TScrollBarsShown ScrollBarsShown(TZoomType zoomType) {
  return {zoomType != ztFitWidth && zoomType != ztFitBoth, zoomType != ztFitHeight && zoomType != ztFitBoth};
}

TScrollResult ScrollStep(TScrollState s, int code, int thumbPos, int line, bool vertical,
                         const std::function<bool(int code)>& navigate) {
  if (s.Page < line) s.Page = line;
  // An inverted range becomes an empty one, because std::clamp below requires Min <= MaxPos.
  if (s.MaxPos < s.Min) s.MaxPos = s.Min;
  const int old = s.Pos;
  // 64-bit steps: a position near the ends of int plus a page must not wrap.
  long long pos = old;
  switch (code) {
  case SB_LINEUP:
    pos = static_cast<long long>(old) - line;
    break;
  case SB_LINEDOWN:
    pos = static_cast<long long>(old) + line;
    break;
  case SB_PAGEUP:
    pos = static_cast<long long>(old) - s.Page;
    break;
  case SB_PAGEDOWN:
    pos = static_cast<long long>(old) + s.Page;
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    pos = thumbPos;
    break;
  case SB_TOP:
    pos = s.Min;
    break;
  case SB_BOTTOM:
    pos = s.MaxPos;
    break;
  default:
    break;
  }
  TScrollResult r;
  if (vertical && code != SB_THUMBPOSITION && code != SB_THUMBTRACK && navigate) {
    // Only a step that starts at the end turns the page. With MaxPos 500 and Page 100, a page down
    // from 480 stops at 500, and the next one asks navigate. If that refuses, the clamp below
    // keeps the position at the end.
    if (pos < old && old <= s.Min) {
      r.Moved = navigate(SB_PAGEUP);
      if (r.Moved) pos = s.MaxPos; // the bottom of the previous page
    } else if (pos > old && old >= s.MaxPos) {
      r.Moved = navigate(SB_PAGEDOWN);
      if (r.Moved) pos = s.Min; // the top of the next page
    }
  }
  r.Pos = static_cast<int>(std::clamp<long long>(pos, s.Min, s.MaxPos));
  return r;
}
