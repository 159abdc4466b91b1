/*
 * Answers layout questions by arithmetic, without a real device. The selected font and the
 * vertical resolution give a character height, the height gives the two cell widths, and CharWidth
 * picks one of them, or zero, for a code point. Both text measurements add up these widths in one
 * shared loop, so an extent and a fit agree on the same string.
 */
#include "support/FakeDeviceContext.h"

#include "platform/Codepage.h"
#include "platform/SysUtils.h"

#include <optional>

TFakeDeviceContext::TFakeDeviceContext(int dpi) {
  // A4: 210 x 297 mm.
  const int w = MulDiv(2100, dpi, 254);
  // Both sides are in tenths of a millimetre, 254 to the inch, so at 254 dpi the sheet is 2100 by
  // 2970 pixels.
  const int h = MulDiv(2970, dpi, 254);
  FCaps = {{HORZSIZE, 210},      {VERTSIZE, 297},     {HORZRES, w},       {VERTRES, h},
           {LOGPIXELSX, dpi},    {LOGPIXELSY, dpi},   {PHYSICALWIDTH, w}, {PHYSICALHEIGHT, h},
           {PHYSICALOFFSETX, 0}, {PHYSICALOFFSETY, 0}};
}

int TFakeDeviceContext::GetDeviceCaps(int index) const {
  auto it = FCaps.find(index);
  return it == FCaps.end() ? 0 : it->second;
}

std::optional<TFont> TFakeDeviceContext::SelectFont(const TFont& font) {
  std::optional<TFont> old = FFont;
  FFont = font;
  return old;
}

int TFakeDeviceContext::CharHeight() const {
  if (FixedHeight > 0) return FixedHeight;
  return FFont ? FFont->PixelHeight(GetDeviceCaps(LOGPIXELSY)) : 0;
}

int TFakeDeviceContext::SingleWidth() const {
  return FixedSingleWidth > 0 ? FixedSingleWidth : CharHeight() / 2;
}

int TFakeDeviceContext::DoubleWidth() const {
  // Built on the halved width, not on the height, so two single cells fill one double cell even at
  // odd heights: 25 gives 12 and 24.
  return FixedDoubleWidth > 0 ? FixedDoubleWidth : 2 * SingleWidth();
}

TTextMetric TFakeDeviceContext::GetTextMetrics() const {
  TTextMetric tm;
  tm.tmHeight = CharHeight();
  tm.tmAscent = tm.tmHeight * 4 / 5;
  // The remainder, so that ascent and descent add up to the height despite the division: 83 splits
  // into 66 and 17.
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmExternalLeading = ExternalLeading;
  return tm;
}

int TFakeDeviceContext::CharWidth(char32_t c) const {
  if (UnicodeForms() && (CharFlags(c) & cfGreekCyrillic)) return SingleWidth();
  switch (CharColumns(c)) {
  case 0:
    return 0;
  case 2:
    return DoubleWidth();
  default:
    return SingleWidth();
  }
}

namespace {

// The width of the leading characters of s that fit within maxExtent (of all of
// them without a limit), and in fit the UTF-16 units they take.
int LeadingWidth(const TFakeDeviceContext& dc, QStringView s, std::optional<int> maxExtent, int& fit) {
  const auto* text = reinterpret_cast<const char16_t*>(s.data());
  const auto n = static_cast<std::size_t>(s.size());
  int width = 0;
  fit = 0;
  for (std::size_t pos = 0; pos < n;) {
    int len = 1;
    const int next = width + dc.CharWidth(CodePointAt(text, n, pos, len));
    // Stops before adding, so a character that would cross the limit is left out whole: with
    // widths of 10 and a limit of 25, two fit.
    if (maxExtent && next > *maxExtent) break;
    width = next;
    pos += static_cast<std::size_t>(len);
    fit = static_cast<int>(pos);
  }
  return width;
}

} // namespace

QSize TFakeDeviceContext::GetTextExtent(QStringView s) const {
  ++MeasureCalls;
  int fit = 0;
  return {LeadingWidth(*this, s, std::nullopt, fit), CharHeight()};
}

bool TFakeDeviceContext::GetTextFit(QStringView s, int maxExtent, int& fit) const {
  ++MeasureCalls;
  MeasuredUnits += s.size();
  fit = 0;
  if (!FFont && FixedHeight <= 0) return false;
  LeadingWidth(*this, s, maxExtent, fit);
  return true;
}
