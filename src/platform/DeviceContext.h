#pragma once
// The device context that the engine measures on: device caps by their GDI index
// names, the selected font, text metrics and extents of text.

#include "platform/Font.h"

#include <QSize>
#include <QStringView>

#include <optional>

enum TDeviceCap : int {
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113,
};

struct TRowInk {
  int Above = 0;
  int Below = 0;
  friend bool operator==(const TRowInk&, const TRowInk&) = default;
};

struct TTextMetric {
  int tmHeight = 0; // ascent + descent
  int tmAscent = 0;
  int tmDescent = 0;
  int tmExternalLeading = 0;
};

class TDeviceContext {
public:
  virtual ~TDeviceContext() = default;

  virtual int GetDeviceCaps(int index) const = 0;

  // Makes the font current; its character height in pixels is
  // MulDiv(Size, LOGPIXELSY, 72). Returns the font that was current before (none
  // when the context had none of ours).
  virtual std::optional<TFont> SelectFont(const TFont& font) = 0;
  // Forgets the current font (the state before the first SelectFont).
  virtual void DeselectFont() = 0;
  virtual std::optional<TFont> CurrentFont() const = 0;

  virtual TTextMetric GetTextMetrics() const = 0;
  // Width and height of the text in the current font.
  virtual QSize GetTextExtent(QStringView s) const = 0;
  // The number of UTF-16 units of the longest prefix of whole characters (a
  // surrogate pair is never split) whose width is at most maxExtent; false when
  // nothing can be measured (no font).
  virtual bool GetTextFit(QStringView s, int maxExtent, int& fit) const = 0;
  // How far the ink of a row's shaped glyphs (a Tibetan stack, Myanmar vowels,
  // marks stacked on marks) reaches above and below the baseline, in whole pixels;
  // nothing for a row that keeps its glyph per character, whose ink the font's own
  // ascent and descent hold.
  virtual TRowInk GetRowInk(QStringView row) const {
    (void)row;
    return {};
  }

  // While on, text is measured in the forms a Unicode text editor shows
  // (TFont::UnicodeForms), whatever font is selected; the selected font stays the
  // one given. A mode of the measuring, not a font choice, so that the styles a
  // line selects for its runs keep it.
  void SetUnicodeForms(bool on) const {
    if (FUnicodeForms == on) return;
    FUnicodeForms = on;
    UnicodeFormsChanged();
  }
  bool UnicodeForms() const { return FUnicodeForms; }

protected:
  virtual void UnicodeFormsChanged() const {}
  // The font as measured: the one selected, in the forms of the mode.
  TFont Measured(const TFont& font) const {
    TFont f = font;
    f.UnicodeForms = f.UnicodeForms || FUnicodeForms;
    return f;
  }

private:
  mutable bool FUnicodeForms = false;
};
