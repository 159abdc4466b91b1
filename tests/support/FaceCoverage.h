#pragma once
// Whether the fonts this machine has can draw a text: tests of scripts skip, with
// the reason, where no installed face has their letters.

#include "platform/Font.h"
#include "text/FontFaces.h"

#include <QString>

// True when some face of the font's rule draws every character (blanks and
// controls need none).
inline bool Covered(const QString& text, const TFont& font = DefaultPrintFont()) {
  TFontFaces& faces = TFontFaces::For(font);
  for (const char32_t c : text.toUcs4())
    if (c > 0x20 && faces.Missing(c)) return false;
  return true;
}
