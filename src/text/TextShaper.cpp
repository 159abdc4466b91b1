#include "text/TextShaper.h"

#include <QChar>

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

struct TRange {
  char32_t First, Last;
};

// Blocks of the scripts whose text a glyph per character cannot print: they join,
// reorder, stack or combine their letters. Sorted.
constexpr TRange ComplexBlocks[] = {
    {0x0590, 0x08FF},   // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic, Arabic extensions
    {0x0900, 0x0DFF},   // Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada, Malayalam, Sinhala
    {0x0E00, 0x0FFF},   // Thai, Lao, Tibetan
    {0x1000, 0x109F},   // Myanmar
    {0x1100, 0x11FF},   // Hangul conjoining jamo: they make syllables
    {0x1700, 0x18AF},   // Philippine scripts, Khmer, Mongolian
    {0x1900, 0x1AAF},   // Limbu, Tai Le, New Tai Lue, Khmer symbols, Buginese, Tai Tham
    {0x1B00, 0x1C4F},   // Balinese, Sundanese, Batak, Lepcha
    {0x1CD0, 0x1CFF},   // Vedic extensions
    {0x200C, 0x200D},   // zero-width non-joiner and joiner
    {0xA800, 0xA82F},   // Syloti Nagri
    {0xA840, 0xA8FF},   // Phags-pa, Saurashtra, Devanagari extended
    {0xA900, 0xA95F},   // Kayah Li, Rejang
    {0xA960, 0xA97F},   // Hangul jamo extended A
    {0xA980, 0xAAFF},   // Javanese, Myanmar extended, Cham, Tai Viet, Meetei Mayek extensions
    {0xABC0, 0xABFF},   // Meetei Mayek
    {0xD7B0, 0xD7FF},   // Hangul jamo extended B
    {0xFB1D, 0xFDFF},   // Hebrew and Arabic presentation forms
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFE70, 0xFEFE},   // Arabic presentation forms B
    {0x10800, 0x10FFF}, // right-to-left scripts of the first supplementary blocks
    {0x11000, 0x11FFF}, // Brahmi and the later Indic scripts
    {0x16F00, 0x16F9F}, // Miao
    {0x1E800, 0x1EFFF}, // Mende Kikakui, Adlam, Arabic mathematical symbols
    {0x1F3FB, 0x1F3FF}, // emoji skin tones
    {0xE0100, 0xE01EF}, // variation selectors supplement
};

bool InComplexBlock(char32_t c) {
  const auto it = std::upper_bound(std::begin(ComplexBlocks), std::end(ComplexBlocks), c,
                                   [](char32_t v, const TRange& r) { return v < r.First; });
  return it != std::begin(ComplexBlocks) && c <= std::prev(it)->Last;
}

// Blocks whose letters are right to left, and the controls that open right-to-left
// text. Sorted.
constexpr TRange RtlBlocks[] = {
    {0x0590, 0x08FF},   // Hebrew to the Arabic extensions
    {0x200F, 0x200F},   // right-to-left mark
    {0x202B, 0x202B},   // right-to-left embedding
    {0x202E, 0x202E},   // right-to-left override
    {0x2067, 0x2067},   // right-to-left isolate
    {0xFB1D, 0xFDFF},   // Hebrew and Arabic presentation forms
    {0xFE70, 0xFEFE},   // Arabic presentation forms B
    {0x10800, 0x10FFF}, // right-to-left scripts of the supplementary blocks
};

bool InRtlBlock(char32_t c) {
  if (c >= 0x1E800 && c <= 0x1EFFF) return true; // Mende Kikakui, Adlam, Arabic mathematical
  const auto it = std::upper_bound(std::begin(RtlBlocks), std::end(RtlBlocks), c,
                                   [](char32_t v, const TRange& r) { return v < r.First; });
  return it != std::begin(RtlBlocks) && c <= std::prev(it)->Last;
}

// The code point at i, and how many units it takes; an unpaired surrogate stands
// for itself.
char32_t CodePointAt(QStringView text, qsizetype i, int& units) {
  const char16_t u = text[i].unicode();
  units = 1;
  if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
    units = 2;
    return QChar::surrogateToUcs4(u, text[i + 1].unicode());
  }
  return u;
}

} // namespace

bool NeedsShaping(QStringView text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const char16_t u = text[i].unicode();
    // Below the combining diacritical marks: Latin letters, digits, punctuation;
    // kana (but for the combining sound marks), CJK ideographs, Hangul syllables and
    // the full-width forms have no marks either.
    if (u < 0x0300 || (u >= 0x3030 && u <= 0x3098) || (u >= 0x309B && u <= 0x9FFF) ||
        (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xFF00 && u <= 0xFFEF)) {
      ++i;
      continue;
    }
    int units = 1;
    const char32_t c = CodePointAt(text, i, units);
    if (InComplexBlock(c) || QChar::isMark(c)) return true;
    i += units;
  }
  return false;
}

bool NeedsShapingOrBidiSlow(char32_t c) {
  return InComplexBlock(c) || QChar::isMark(c) || InRtlBlock(c) || IsDefaultIgnorable(c);
}

bool NeedsBidi(QStringView text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const char16_t u = text[i].unicode();
    // Before Hebrew, and from the Indic scripts to the general punctuation, or from
    // there to the Hebrew presentation forms, nothing is right to left.
    if (u < 0x0590 || (u >= 0x0900 && u < 0x200F) || (u >= 0x2070 && u < 0xD800) ||
        (u >= 0xE000 && u < 0xFB1D)) {
      ++i;
      continue;
    }
    int units = 1;
    const char32_t c = CodePointAt(text, i, units);
    if (InRtlBlock(c)) return true;
    i += units;
  }
  return false;
}

TTextDirection ParagraphDirection(QStringView line) {
  if (!NeedsBidi(line)) return TTextDirection::LeftToRight;
  int isolates = 0;
  for (qsizetype i = 0; i < line.size();) {
    int units = 1;
    const char32_t c = CodePointAt(line, i, units);
    i += units;
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    if (type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI) {
      ++isolates;
    } else if (type == FRIBIDI_TYPE_PDI) {
      if (isolates > 0) --isolates;
    } else if (isolates == 0) {
      if (type == FRIBIDI_TYPE_LTR) return TTextDirection::LeftToRight;
      if (type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL) return TTextDirection::RightToLeft;
    }
  }
  return TTextDirection::LeftToRight;
}

// ---------------------------------------------------------------------------
// Shaping

bool TShapedRun::HasMissing() const {
  return std::any_of(Glyphs.begin(), Glyphs.end(), [](const TShapedGlyph& g) { return g.Glyph == 0; });
}

TShapedRun Shape(const TFontFace& face, double pixelSize, QStringView text, qsizetype start, qsizetype length,
                 const TShapeOptions& options) {
  TShapedRun run;
  start = std::clamp<qsizetype>(start, 0, text.size());
  length = std::clamp<qsizetype>(length, 0, text.size() - start);
  if (!face.IsValid() || length == 0) return run;

  // One buffer per thread, emptied for each run.
  struct TBuffer {
    hb_buffer_t* B = hb_buffer_create();
    ~TBuffer() { hb_buffer_destroy(B); }
  };
  thread_local TBuffer buffer;
  hb_buffer_t* b = buffer.B;
  hb_buffer_reset(b);
  hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  hb_buffer_add_utf16(b, reinterpret_cast<const std::uint16_t*>(text.utf16()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(length));
  if (options.Direction != TTextDirection::Auto)
    hb_buffer_set_direction(b, options.Direction == TTextDirection::RightToLeft ? HB_DIRECTION_RTL
                                                                                : HB_DIRECTION_LTR);
  if (options.Script.size() == 4)
    hb_buffer_set_script(b, hb_script_from_string(options.Script.constData(), 4));
  if (!options.Language.isEmpty())
    hb_buffer_set_language(b, hb_language_from_string(options.Language.constData(),
                                                      static_cast<int>(options.Language.size())));
  hb_buffer_guess_segment_properties(b);
  run.RightToLeft = hb_buffer_get_direction(b) == HB_DIRECTION_RTL;

  // Layout measures without kerning; the drawing must agree with it.
  const hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), options.Kerning ? 1u : 0u,
                                    HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
  hb_shape(face.HbFont(), b, features, 1);

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &count);
  const double scale = pixelSize / face.UnitsPerEm();
  run.Glyphs.resize(count);
  // HarfBuzz gives a right-to-left run in visual order already.
  for (unsigned i = 0; i < count; ++i) {
    TShapedGlyph& g = run.Glyphs[i];
    g.Glyph = info[i].codepoint;
    g.Cluster = static_cast<qsizetype>(info[i].cluster);
    g.AdvanceUnits = pos[i].x_advance;
    g.XOffsetUnits = pos[i].x_offset;
    g.YOffsetUnits = pos[i].y_offset;
    g.Advance = g.AdvanceUnits * scale;
    g.XOffset = g.XOffsetUnits * scale;
    g.YOffset = g.YOffsetUnits * scale;
    run.WidthUnits += g.AdvanceUnits;
  }
  run.Width = static_cast<double>(run.WidthUnits) * scale;
  return run;
}

// ---------------------------------------------------------------------------
// Bidirectional order

TBidiParagraph::TBidiParagraph(QStringView line, TTextDirection direction) : FSize(line.size()) {
  FBaseLevel = direction == TTextDirection::RightToLeft ? 1 : 0;
  // A left-to-right (or undecided) line without right-to-left characters has every
  // character at level 0 (numbers and embeddings stay in order), one run.
  if (direction != TTextDirection::RightToLeft && !NeedsBidi(line)) return;

  // FriBidi works on code points: map them back to UTF-16 units.
  std::vector<FriBidiChar> chars;
  std::vector<qsizetype> unitOf;
  chars.reserve(static_cast<std::size_t>(FSize));
  unitOf.reserve(static_cast<std::size_t>(FSize));
  for (qsizetype i = 0; i < FSize;) {
    int units = 1;
    chars.push_back(CodePointAt(line, i, units));
    unitOf.push_back(i);
    i += units;
  }
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType base = direction == TTextDirection::RightToLeft ? FRIBIDI_PAR_RTL
                        : direction == TTextDirection::LeftToRight ? FRIBIDI_PAR_LTR
                                                                     : FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
    // Out of memory: the line stays in logical order.
    return;
  }
  FBaseLevel = FRIBIDI_IS_RTL(base) ? 1 : 0;
  FLevels.resize(static_cast<std::size_t>(FSize));
  FTrailable.resize(static_cast<std::size_t>(FSize));
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const qsizetype from = unitOf[k];
    const qsizetype to = k + 1 < chars.size() ? unitOf[k + 1] : FSize;
    const bool trailable = FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[k]) || FRIBIDI_IS_ISOLATE(types[k]);
    for (qsizetype i = from; i < to; ++i) {
      FLevels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(levels[k]);
      FTrailable[static_cast<std::size_t>(i)] = trailable ? 1 : 0;
    }
  }
}

int TBidiParagraph::Level(qsizetype i) const {
  if (FLevels.empty() || i < 0 || i >= FSize) return FBaseLevel;
  return FLevels[static_cast<std::size_t>(i)];
}

std::vector<TBidiRun> TBidiParagraph::VisualRuns(qsizetype start, qsizetype length) const {
  start = std::clamp<qsizetype>(start, 0, FSize);
  length = std::clamp<qsizetype>(length, 0, FSize - start);
  std::vector<TBidiRun> runs;
  if (length == 0) return runs;
  if (FLevels.empty()) {
    runs.push_back({start, length, FBaseLevel});
    return runs;
  }

  // White space at the end of the row goes back to the paragraph's level.
  qsizetype end = start + length;
  qsizetype trailing = end;
  while (trailing > start && FTrailable[static_cast<std::size_t>(trailing - 1)]) --trailing;
  auto levelAt = [&](qsizetype i) { return i >= trailing ? FBaseLevel : int(FLevels[static_cast<std::size_t>(i)]); };

  int highest = 0;
  int lowestOdd = 255;
  for (qsizetype i = start; i < end;) {
    const int level = levelAt(i);
    qsizetype j = i + 1;
    while (j < end && levelAt(j) == level) ++j;
    runs.push_back({i, j - i, level});
    highest = std::max(highest, level);
    if (level & 1) lowestOdd = std::min(lowestOdd, level);
    i = j;
  }
  // From the highest level down to the lowest odd one, reverse every sequence of
  // runs at that level or above.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (auto it = runs.begin(); it != runs.end();) {
      if (it->Level < level) {
        ++it;
        continue;
      }
      auto last = it;
      while (last != runs.end() && last->Level >= level) ++last;
      std::reverse(it, last);
      it = last;
    }
  }
  return runs;
}

std::vector<TBidiRun> VisualRuns(QStringView row, TTextDirection direction) {
  return TBidiParagraph(row, direction).VisualRuns(0, row.size());
}
