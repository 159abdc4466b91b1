#pragma once
// How each kind of highlighted text prints: in black and white, a keyword is bold
// and a comment italic; in colour, a few dark colours that stay legible on paper.

#include "highlight/Highlighter.h"

#include <QColor>

// The "Highlight" setting.
enum THighlightMode : std::uint8_t { hmOff = 0, hmMono = 1, hmColor = 2 };

struct THighlightStyle {
  bool Bold = false;
  bool Italic = false;
  // A mark of black and white only: it changes no advance.
  bool Underline = false;
  QColor Color = Qt::black;
  friend bool operator==(const THighlightStyle&, const THighlightStyle&) = default;
};

THighlightStyle HighlightStyleOf(THighlightKind kind, THighlightMode mode);
