#pragma once
// Text as the device contexts measure it and the canvases draw it, in the faces of
// a font's rule (FontFaces). Both device contexts measure through here, so that
// the screen, a queue and the PDF writer break every row alike.
//
// Text of Latin, Greek, Cyrillic and Japanese keeps its glyph per character: the
// width is the sum of the advances a device caches per code point, added in
// floating point and rounded once. Text that needs shaping or reordering
// (NeedsShapingOrBidi) is put in visual order by the bidirectional algorithm (a
// left-to-right paragraph: a text printer's rows start at the left), cut into runs
// of one script and one face (a cluster takes the face that has all of it), and
// shaped with HarfBuzz; its width is the sum of the shaped advances.

#include "platform/Codepage.h"
#include "platform/DeviceContext.h"
#include "text/TextOffset.h"
#include "text/TextShaper.h"

#include <QSize>
#include <QStringView>

#include <cstdint>
#include <vector>

class TFontFaces;

// One glyph of a shaped row.
struct TRowGlyph {
  std::uint32_t Glyph = 0; // in the face
  int Face = 0;            // in the rule
  bool Missing = false;    // no face has the cluster: face 0's empty box
  double X = 0;            // where the glyph is drawn, from the row's left edge, offset included
  double Y = 0;            // above the baseline
  double Advance = 0;      // how far it moves the pen
  // The UTF-16 units of the row that the glyph's cluster draws.
  TTextOffset Cluster = 0;
  TTextOffset ClusterEnd = 0;
  // The cluster's glyphs are its characters' own glyphs, one each, in their order:
  // Char is the glyph's character. Otherwise the first glyph of the cluster (in
  // visual order) stands for all of its text, the others for nothing.
  bool Nominal = false;
  bool First = false;
  char32_t Char = 0;
  bool RightToLeft = false; // the glyph belongs to a right-to-left run
};

struct TShapedRow {
  std::vector<TRowGlyph> Glyphs; // in visual order, left to right
  double Width = 0;              // in pixels, unrounded
};

namespace ShapedText {

// The row shaped and in visual order at pixelHeight pixels per em. A tab is one
// blank, as everywhere. Rows shaped since the last ForgetLaidOutRows are kept,
// within a bounded number of bytes, so that the drawing finds what the layout
// shaped. A row of a right-to-left line is ordered in a right-to-left paragraph.
TShapedRow Shape(TFontFaces& rule, int pixelHeight, QStringView row, bool rightToLeft = false);

// How far the ink of the row's glyphs reaches above and below the baseline, in
// pixels, when the row needs shaping; nothing otherwise.
TRowInk Ink(TFontFaces& rule, int pixelHeight, QStringView row);

// Drops the rows kept: a new layout shapes its own.
void ForgetLaidOutRows();

// How many rows this thread has shaped with HarfBuzz, rows found kept not counted.
std::uint64_t ShapedRows();
// And how many UTF-16 units those rows held.
std::uint64_t ShapedUnits();

// The longest prefix of s that ends between clusters (those of HarfBuzz and the
// grapheme clusters) and that fits maxExtent, measured both inside s and alone (as
// the row will be drawn).
int Fit(TFontFaces& rule, int pixelHeight, QStringView s, int maxExtent);

// A glyph's advance in pixels at a pixel height, from font units: the unhinted
// advance of the font engine (its linear advance in 16.16, truncated to 26.6).
double Advance(std::int32_t units, int upem, int pixelHeight);

// The width of s: per code point through advance(c) as long as no character needs
// shaping, otherwise shaped.
template <class F> QSize Extent(TFontFaces& rule, int pixelHeight, int height, QStringView s, F&& advance) {
  const auto* p = reinterpret_cast<const char16_t*>(s.data());
  const auto n = static_cast<std::size_t>(s.size());
  qreal width = 0;
  for (std::size_t pos = 0; pos < n;) {
    int len = 1;
    const char32_t c = CodePointAt(p, n, pos, len);
    if (NeedsShapingOrBidi(c)) return {qRound(Shape(rule, pixelHeight, s).Width), height};
    width += advance(c);
    pos += static_cast<std::size_t>(len);
  }
  return {qRound(width), height};
}

// The number of UTF-16 units of the longest prefix of s that fits maxExtent, per
// code point as long as the characters measured need no shaping.
template <class F> int Fit(TFontFaces& rule, int pixelHeight, QStringView s, int maxExtent, F&& advance) {
  const auto* p = reinterpret_cast<const char16_t*>(s.data());
  const auto n = static_cast<std::size_t>(s.size());
  qreal width = 0;
  int fit = 0;
  // Rounded as the extent is, so that a prefix fits exactly when its extent does:
  // for a width w >= 0, qRound(w) > maxExtent just when w + 0.5 reaches the next
  // integer, which keeps the rounding off the sum's own chain.
  const double beyond = static_cast<double>(maxExtent) + 1.0;
  for (std::size_t pos = 0; pos < n;) {
    int len = 1;
    const char32_t c = CodePointAt(p, n, pos, len);
    if (NeedsShapingOrBidi(c)) return Fit(rule, pixelHeight, s, maxExtent);
    width += advance(c);
    if (width + 0.5 >= beyond) break;
    pos += static_cast<std::size_t>(len);
    fit = static_cast<int>(pos);
  }
  return fit;
}

} // namespace ShapedText
