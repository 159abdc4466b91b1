#pragma once
// Shaping and ordering of the scripts that a glyph per character cannot print.
//
// Arabic, Hebrew, the Indic scripts, Thai and the rest are drawn as shaped runs:
// HarfBuzz turns a run of text in one face into glyphs with their advances and
// the character each comes from (its cluster). A row with right-to-left text is
// put in visual order by the Unicode bidirectional algorithm (FriBidi). Text of
// the other scripts needs neither: NeedsShaping and NeedsBidi say so quickly, so
// that such text keeps its glyph per character and costs nothing extra.
//
// Layout measures with kerning off, so shaping leaves kerning out as well.

#include "text/FontFace.h"
#include "text/TextOffset.h"

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// True when some character of text needs shaping: a character of a complex script
// (Arabic, Hebrew, Syriac, Thaana, N'Ko, the Indic scripts, Thai, Lao, Tibetan,
// Myanmar, Khmer, Mongolian and their kin), conjoining Hangul jamo, a combining
// mark, a zero-width joiner or non-joiner, a variation selector or an emoji skin
// tone. Text of Latin, Greek, Cyrillic, CJK and kana letters without marks does not.
bool NeedsShaping(QStringView text);

// Default ignorable characters (the soft hyphen, bidi controls, joiners, variation
// selectors, tags): they take no room and draw nothing, whatever glyph a face has
// for them. Shaping hides them, so every text that holds one is shaped.
inline bool IsDefaultIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
         (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// True when the character makes its text need shaping or the bidirectional
// algorithm: NeedsShaping or NeedsBidi of text holding it. Cheap for the
// characters of Latin, Greek, Cyrillic and Japanese text, so that a measuring
// loop can ask it of every character.
bool NeedsShapingOrBidiSlow(char32_t c);
inline bool NeedsShapingOrBidi(char32_t c) {
  if (c < 0x0300) return c == 0x00AD;
  // CJK punctuation, kana (but for the combining tone and sound marks), CJK
  // ideographs, Hangul syllables and the full-width forms.
  if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFFEF))
    return (c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A;
  // Greek and Cyrillic letters, but for the Cyrillic combining marks.
  if (c >= 0x0370 && c < 0x0530) return c >= 0x0483 && c <= 0x0489;
  return NeedsShapingOrBidiSlow(c);
}

enum class TTextDirection { Auto, LeftToRight, RightToLeft };

struct TShapeOptions {
  // Auto: guessed from the text's script (right to left for Arabic and Hebrew).
  // Give the run's direction from the bidirectional levels when there is one, so
  // that neutrals (brackets, digits) follow it and brackets mirror.
  TTextDirection Direction = TTextDirection::Auto;
  // An ISO 15924 tag ("Arab", "Deva"); empty: guessed from the text.
  QByteArray Script;
  // A BCP 47 language ("ar", "hi"); empty: the process's own.
  QByteArray Language;
  // Layout measures without kerning; only a caller that does not lay out wants it.
  bool Kerning = false;
};

struct TShapedGlyph {
  std::uint32_t Glyph = 0;  // 0: the face has no glyph for this cluster
  TTextOffset Cluster = 0;  // UTF-16 offset, in the text given, of the first character it draws
  std::int32_t AdvanceUnits = 0;          // in font units
  std::int32_t XOffsetUnits = 0;          // in font units, to the right
  std::int32_t YOffsetUnits = 0;          // in font units, upwards
  double Advance = 0, XOffset = 0, YOffset = 0; // the same in pixels
};

struct TShapedRun {
  // In visual order, left to right: a right-to-left run starts with its last
  // character, its clusters falling.
  std::vector<TShapedGlyph> Glyphs;
  bool RightToLeft = false;
  double Width = 0;             // the sum of the advances, in pixels
  std::int64_t WidthUnits = 0;  // the same in font units
  // True when some glyph is 0: a character the face lacks.
  bool HasMissing() const;
};

// Shapes text[start, start + length) in face at pixelSize pixels per em; the text
// around the run is context only (Arabic joins across it). Clusters are offsets
// into text. A face that is not valid gives an empty run.
TShapedRun Shape(const TFontFace& face, double pixelSize, QStringView text, TTextOffset start,
                 TTextOffset length, const TShapeOptions& options = {});
inline TShapedRun Shape(const TFontFace& face, double pixelSize, QStringView text,
                        const TShapeOptions& options = {}) {
  return Shape(face, pixelSize, text, 0, text.size(), options);
}

// A run of one direction in a row, in UTF-16 offsets of the text given.
struct TBidiRun {
  TTextOffset Start = 0;
  TTextOffset Length = 0;
  int Level = 0; // odd: right to left
  bool RightToLeft() const { return (Level & 1) != 0; }
  TTextDirection Direction() const {
    return RightToLeft() ? TTextDirection::RightToLeft : TTextDirection::LeftToRight;
  }
  friend bool operator==(const TBidiRun&, const TBidiRun&) = default;
};

// True when text holds a character that is right to left (Hebrew, Arabic and the
// like, Arabic-Indic digits) or a control that opens a right-to-left embedding,
// override or isolate: without one, every row is a single left-to-right run.
bool NeedsBidi(QStringView text);

// The direction of a line as a paragraph: that of its first strong character (a
// letter of a left-to-right or a right-to-left script), skipping what isolates
// enclose; left to right when it has none.
TTextDirection ParagraphDirection(QStringView line);

// The bidirectional levels of one line (a paragraph: a text printer's lines are
// left to right, a right-to-left line inside keeps its order), resolved once; the
// rows it is broken into are then put in visual order one by one.
class TBidiParagraph {
public:
  explicit TBidiParagraph(QStringView line, TTextDirection direction = TTextDirection::LeftToRight);
  // False when the whole line is left to right (the fast path: nothing resolved).
  bool Mixed() const { return !FLevels.empty(); }
  // The runs of line[start, start + length) in visual order, left to right. White
  // space at the row's end takes the paragraph's level.
  std::vector<TBidiRun> VisualRuns(TTextOffset start, TTextOffset length) const;
  // The resolved level of the UTF-16 unit at i.
  int Level(TTextOffset i) const;

private:
  TTextOffset FSize;
  int FBaseLevel = 0;
  std::vector<std::uint8_t> FLevels;    // per UTF-16 unit; empty when all are at level 0
  std::vector<std::uint8_t> FTrailable; // per UTF-16 unit: white space, isolates, controls
};

// The runs of one row on its own, in visual order.
std::vector<TBidiRun> VisualRuns(QStringView row,
                                 TTextDirection direction = TTextDirection::LeftToRight);
