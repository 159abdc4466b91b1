#include "highlight/HighlightStyle.h"

THighlightStyle HighlightStyleOf(THighlightKind kind, THighlightMode mode) {
  THighlightStyle style;
  if (mode == hmOff) return style;
  // The faces are the same in both modes, so a listing breaks its rows alike in
  // colour and in black and white; colour only adds ink.
  style.Bold = kind == hkKeyword || kind == hkPreproc || kind == hkAdded || kind == hkHunk;
  style.Italic = kind == hkComment || kind == hkRemoved || kind == hkHunk;
  if (mode != hmColor) {
    // Strings and variables, which colour tells from code by their ink alone.
    style.Underline = kind == hkString || kind == hkVariable;
    return style;
  }
  switch (kind) {
  case hkKeyword:
    style.Color = QColor(0x00, 0x00, 0x8B);
    break; // dark blue
  case hkType:
    style.Color = QColor(0x5B, 0x1A, 0x8A);
    break; // dark violet
  case hkComment:
    style.Color = QColor(0x2E, 0x6B, 0x30);
    break; // dark green
  case hkString:
    style.Color = QColor(0xA3, 0x15, 0x15);
    break; // dark red
  case hkNumber:
    style.Color = QColor(0x8B, 0x45, 0x13);
    break; // brown
  case hkPreproc:
    style.Color = QColor(0x00, 0x5F, 0x6A);
    break; // dark teal
  case hkVariable:
    style.Color = QColor(0x8B, 0x1A, 0x5B);
    break; // dark rose
  case hkAdded:
    style.Color = QColor(0x0B, 0x6E, 0x1E);
    break; // dark green
  case hkRemoved:
    style.Color = QColor(0xB0, 0x10, 0x10);
    break; // dark red
  case hkHunk:
    style.Color = QColor(0x4B, 0x2A, 0x9A);
    break; // dark indigo
  case hkPlain:
    break;
  }
  return style;
}
