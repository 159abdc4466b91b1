#include "pdf/PdfDeviceContext.h"

#include "text/TextShaper.h"

#include "platform/Codepage.h"
#include "text/ShapedText.h"

#include <QtMath>

#include <algorithm>

TPdfDeviceContext::TPdfDeviceContext(const QPageLayout& layout, int dpi) : FLayout(layout), FDpi(dpi) {}

TPdfDeviceContext::~TPdfDeviceContext() = default;

int TPdfDeviceContext::GetDeviceCaps(int index) const {
  // As a paged Qt device reports them, so that both PDF printers lay out alike.
  switch (index) {
  case HORZSIZE:
    return qRound(FLayout.paintRect(QPageLayout::Millimeter).width());
  case VERTSIZE:
    return qRound(FLayout.paintRect(QPageLayout::Millimeter).height());
  case HORZRES:
    return FLayout.paintRectPixels(FDpi).width();
  case VERTRES:
    return FLayout.paintRectPixels(FDpi).height();
  case LOGPIXELSX:
  case LOGPIXELSY:
    return FDpi;
  case PHYSICALWIDTH:
    return FLayout.fullRectPixels(FDpi).width();
  case PHYSICALHEIGHT:
    return FLayout.fullRectPixels(FDpi).height();
  case PHYSICALOFFSETX:
    return FLayout.paintRectPixels(FDpi).left();
  case PHYSICALOFFSETY:
    return FLayout.paintRectPixels(FDpi).top();
  default:
    return 0;
  }
}

std::optional<TFont> TPdfDeviceContext::SelectFont(const TFont& font) {
  std::optional<TFont> old = FFont;
  FFont = font;
  // The cached set belongs to the font before; left in place, it would go on measuring the new
  // one.
  FCurrent = nullptr;
  return old;
}

void TPdfDeviceContext::DeselectFont() {
  FFont.reset();
  FCurrent = nullptr;
}

TPdfFontSet& TPdfDeviceContext::FontSet(const TFont& font, int pixelHeight) const {
  if (pixelHeight <= 0) pixelHeight = 1;
  // Sets are held by pointer and stay until the context goes, so a reference given out earlier
  // survives the growth of the vector.
  for (auto& set : FSets)
    if (set->PixelHeight() == pixelHeight && set->Font() == font) return *set;
  FSets.push_back(std::make_unique<TPdfFontSet>(font, pixelHeight, FFaces));
  return *FSets.back();
}

TPdfFontSet* TPdfDeviceContext::Current() const {
  if (FCurrent) return FCurrent;
  if (!FFont) return nullptr;
  return FCurrent = &FontSet(Measured(*FFont), FFont->PixelHeight(FDpi));
}

TTextMetric TPdfDeviceContext::GetTextMetrics() const {
  TTextMetric tm;
  if (TPdfFontSet* set = Current()) {
    // The height is the sum of the rounded parts, not the rounded sum: 10.4 and 3.4 give 10 + 3 =
    // 13, where 13.8 would give 14.
    tm.tmAscent = qRound(set->Ascent());
    tm.tmDescent = qRound(set->Descent());
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmExternalLeading = std::max(0, qRound(set->Leading()));
  }
  return tm;
}

// Widths add up per character in floating point and are rounded once, and shaped
// text is measured by the same rule, exactly as the Qt device context does, so that
// both agree on every break.
QSize TPdfDeviceContext::GetTextExtent(QStringView s) const {
  TPdfFontSet* set = Current();
  if (!set) return {};
  const int height = GetTextMetrics().tmHeight;
  qreal width = 0;
  for (const QChar ch : s) {
    if (ch.unicode() >= TPdfFontSet::LatinEnd || NeedsShapingOrBidi(ch.unicode()))
      return ShapedText::Extent(set->Rule(), set->PixelHeight(), height, s,
                                [set](char32_t c) { return set->Glyph(c).Advance; });
    width += set->LatinAdvance(ch.unicode());
  }
  return {qRound(width), height};
}

QSize TPdfDeviceContext::GeneralTextExtent(QStringView s) const {
  TPdfFontSet* set = Current();
  if (!set) return {};
  return ShapedText::Extent(set->Rule(), set->PixelHeight(), GetTextMetrics().tmHeight, s,
                            [set](char32_t c) { return set->Glyph(c).Advance; });
}

bool TPdfDeviceContext::GetTextFit(QStringView s, int maxExtent, int& fit) const {
  fit = 0;
  TPdfFontSet* set = Current();
  if (!set) return false;
  const qsizetype n = s.size();
  const char16_t* p = s.utf16();
  // Printable ASCII that fits at its widest advance fits whole (each prefix is narrower): most
  // lines of a program's source or a log are told apart from those that need
  // measuring by one look at their characters.
  char16_t least = 0xFFFF, most = 0;
  for (qsizetype k = 0; k < n; ++k) {
    least = std::min(least, p[k]);
    most = std::max(most, p[k]);
  }
  if (least >= 0x20 && most < 0x7F && static_cast<double>(n) * set->MaxAsciiAdvance() + 1 < maxExtent) {
    fit = static_cast<int>(n);
    return true;
  }
  // The sums and their rounding are those of the general rule, which takes over
  // from the start at the first character beyond Latin text.
  qreal width = 0;
  qsizetype i = 0;
  for (; i < n; ++i) {
    const char16_t c = p[i];
    if (c >= TPdfFontSet::LatinEnd || NeedsShapingOrBidi(c)) {
      fit = ShapedText::Fit(set->Rule(), set->PixelHeight(), s, maxExtent,
                            [set](char32_t u) { return set->Glyph(u).Advance; });
      return true;
    }
    width += set->LatinAdvance(c);
    if (qRound(width) > maxExtent) break;
  }
  fit = static_cast<int>(i);
  return true;
}

TRowInk TPdfDeviceContext::GetRowInk(QStringView row) const {
  TPdfFontSet* set = Current();
  if (!set) return {};
  return ShapedText::Ink(set->Rule(), set->PixelHeight(), row);
}

bool TPdfDeviceContext::GeneralTextFit(QStringView s, int maxExtent, int& fit) const {
  fit = 0;
  TPdfFontSet* set = Current();
  if (!set) return false;
  fit = ShapedText::Fit(set->Rule(), set->PixelHeight(), s, maxExtent,
                        [set](char32_t c) { return set->Glyph(c).Advance; });
  return true;
}
