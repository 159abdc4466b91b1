/*
 * Reads font files into metrics, glyphs and widths, and decides for each character which face
 * draws it and how far it advances. A font set takes its first face from the cache when it is
 * built; a character asked for later passes through Resolve, which gets a face number from the
 * rule, opens that face through SetFace if needed and keeps the finished glyph record. Faces
 * belong to the cache and sets hold plain pointers to them, so the cache must outlive its sets.
 * Subset stands apart from this path and cuts a face down to the glyphs given to it.
 */
#include "pdf/PdfFont.h"

#include "platform/Codepage.h"
#include "platform/FileName.h"
#include "text/FixedPoint.h"
#include "text/FontFace.h"
#include "text/FontFaces.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace {

// Drops every character but ASCII letters, digits, hyphen and underscore, so "Some Font" becomes
// "SomeFont". A name with nothing left becomes "Font", so the result is never empty.
QByteArray PdfNameChars(const QByteArray& name) {
  QByteArray out;
  for (const char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      out.append(c);
  return out.isEmpty() ? QByteArrayLiteral("Font") : out;
}

} // namespace

TPdfFace::TPdfFace(QByteArray file, int index) : FFile(std::move(file)), FIndex(index) {
  // Uses the member, since the parameter was moved from in the initialiser list.
  FFace = TFontFace::Get(FFile, index);
  if (!FFace->IsValid()) throw EPrinter(Format(Str::PdfCannotReadFont(), {DecodeFileName(FFile)}));
  FUpem = FFace->UnitsPerEm();
  FCff = FFace->HasTable(HB_TAG('C', 'F', 'F', ' '));
  hb_face_t* const face = FFace->HbFace();
  hb_font_t* const font = FFace->HbFont();

  // HarfBuzz takes the buffer size in and cuts a longer name to fit; the zeroed buffer reads as an
  // empty name when the face has none.
  char name[128] = {};
  unsigned size = sizeof name;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
  FPsName = PdfNameChars(QByteArray(name));

  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  FAscender = extents.ascender;
  // HarfBuzz gives the descender as a negative height; here it is kept as a positive depth, so
  // -400 becomes 400.
  FDescender = -extents.descender;
  FLineGap = extents.line_gap;
  hb_position_t value = 0;
  // A metric the face lacks leaves its field at 0, which the substitutes below take as missing.
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &value)) FCapHeight = value;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &value)) FUnderlinePos = value;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &value)) FUnderlineSize = value;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, &value)) FStrikeoutPos = value;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, &value)) FStrikeoutSize = value;
  if (FCapHeight == 0) FCapHeight = FAscender;
  // The order matters: the strike-out thickness borrows the underline's, which must already be
  // above zero. An em of 2048 units gives 2048 / 20 = 102.
  if (FUnderlineSize <= 0) FUnderlineSize = std::max(1, FUpem / 20);
  if (FStrikeoutSize <= 0) FStrikeoutSize = FUnderlineSize;
  if (FStrikeoutPos == 0) FStrikeoutPos = FAscender / 3;
  // Positions count upwards from the baseline, so half a depth of 400 gives -200, below it.
  if (FUnderlinePos == 0) FUnderlinePos = -FDescender / 2;

  // The bounding box from the head table (big-endian at offsets 36..43).
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const auto* h = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
  if (h && length >= 44) {
    // Left, bottom, right and top, each a signed 16-bit number: the bytes FF 38 give -200.
    for (int i = 0; i < 4; ++i)
      FBBox[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(h[36 + 2 * i] << 8 | h[37 + 2 * i]);
  } else {
    FBBox = {0, -FDescender, FUpem, FAscender};
  }
  // Gives back the table's reference; the bytes read through h belong to it and must not be used
  // after this.
  hb_blob_destroy(head);
  hb_blob_t* post = hb_face_reference_table(face, HB_TAG('p', 'o', 's', 't'));
  const auto* p = reinterpret_cast<const unsigned char*>(hb_blob_get_data(post, &length));
  if (p && length >= 16) {
    // The angle is a 16.16 number and only its upper half is read, which rounds down: -12.5
    // degrees is stored as FF F3 80 00 and gives -13.
    FItalicAngle = static_cast<std::int16_t>(p[4] << 8 | p[5]);
    FFixedPitch = (p[12] | p[13] | p[14] | p[15]) != 0;
  }
  hb_blob_destroy(post);
}

TPdfFace::~TPdfFace() = default;

// Looks the character up in the character map alone, without shaping. Glyph 0 is the empty box, so
// a missing character still has something to draw and measure.
std::uint32_t TPdfFace::Glyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(FFace->HbFont(), c, &glyph) ? glyph : 0;
}

int TPdfFace::Advance(std::uint32_t glyph) const {
  return hb_font_get_glyph_h_advance(FFace->HbFont(), glyph);
}

// Makes a 16.16 scale from the pixel height in 26.6, then multiplies by it. With 2048 units to the
// em at 16 pixels the scale is 32768 (one half), so 1024 units give 512, which is 8 pixels.
std::int64_t TPdfFace::Scale26_6(int units, int upem, int pixelHeight) {
  return FtMulFix(units, FtDivFix(static_cast<std::int64_t>(pixelHeight) << 6, upem));
}

// Rounds in millionths of the em before dividing back: an advance of 1139 in an em of 2048 gives
// 556152, then 556.152.
double TPdfFace::PdfWidth(std::uint32_t glyph) const {
  // Three decimals, as numbers are written.
  return static_cast<double>(std::llround(Advance(glyph) * 1000000.0 / FUpem)) / 1000.0;
}

std::int64_t TPdfFace::Advance26_6(std::uint32_t glyph, int pixelHeight) const {
  const std::int64_t scale = FtDivFix(static_cast<std::int64_t>(pixelHeight) << 6, FUpem);
  // The product carries 22 fractional bits; dividing by 64 with rounding leaves 16. For 1139 units
  // of 2048 at 16 pixels this is 583168, or 569.5 in 26.6, and the shift below cuts it to 569
  // where rounding would give 570.
  const std::int64_t linear = (static_cast<std::int64_t>(Advance(glyph)) * scale + 32) / 64; // 16.16
  return linear >> 10;
}

namespace {

// Cuts towards zero and passes through an int, so v has to stay within about 33 million either
// way.
std::int64_t QFixedFromReal(double v) {
  return static_cast<std::int64_t>(static_cast<int>(v * 64.0));
}

// units * pixelHeight / upem in 26.6, with the fixed-point division of Qt.
std::int64_t QtScaled(int units, int pixelHeight, int upem) {
  // For 1000 units at 15 pixels and an em of 2048, a is 960000 and b is 131072; the exact 468.75
  // comes out as 469.
  const std::int64_t a = QFixedFromReal(static_cast<double>(units) * pixelHeight);
  const std::int64_t b = static_cast<std::int64_t>(upem) * 64;
  return (a * 64 + b / 2) / b;
}

int Be16(const unsigned char* p) {
  return static_cast<std::int16_t>(p[0] << 8 | p[1]);
}

unsigned BeU16(const unsigned char* p) {
  return static_cast<unsigned>(p[0] << 8 | p[1]);
}

} // namespace

// Works in three steps, each overwriting the one before: FreeType scaling, then hhea, then OS/2. A
// table that is too short or holds only zeros leaves the earlier values standing.
void TPdfFace::HeightMetrics(int px, std::int64_t& ascent, std::int64_t& descent,
                             std::int64_t& leading) const {
  ascent = Scale26_6(FAscender, FUpem, px);
  descent = Scale26_6(FDescender, FUpem, px);
  // Scales the whole line height once and takes the rest as leading, so that the three parts add
  // up to the scaled total despite rounding.
  leading = Scale26_6(FAscender + FDescender + FLineGap, FUpem, px) - ascent - descent;
  const auto table = [this](hb_tag_t tag) { return FFace->Table(tag); };
  // Faces with bitmaps of their own keep the scaled metrics.
  for (const hb_tag_t tag :
       {HB_TAG('E', 'B', 'L', 'C'), HB_TAG('C', 'B', 'L', 'C'), HB_TAG('s', 'b', 'i', 'x')})
    if (!table(tag).isEmpty()) return;
  const QByteArray hhea = table(HB_TAG('h', 'h', 'e', 'a'));
  if (hhea.size() >= 10) {
    const auto* h = reinterpret_cast<const unsigned char*>(hhea.constData());
    const int a = Be16(h + 4), d = Be16(h + 6), gap = Be16(h + 8);
    if (a != 0 || d != 0) {
      ascent = QtScaled(a, px, FUpem);
      // The sign is turned after scaling on purpose. Division cuts towards zero, so -468.75 with
      // the half added becomes -468 and the descent 468; turning d first would give 469.
      descent = -QtScaled(d, px, FUpem);
      leading = QtScaled(gap, px, FUpem);
    }
  }
  const QByteArray os2 = table(HB_TAG('O', 'S', '/', '2'));
  // 78 bytes reach to the end of the Windows descent, the last field read here.
  if (os2.size() >= 78) {
    const auto* o = reinterpret_cast<const unsigned char*>(os2.constData());
    constexpr unsigned UseTypoMetrics = 0x80;
    const unsigned fsSelection = BeU16(o + 62);
    const int typoAscent = Be16(o + 68), typoDescent = Be16(o + 70), typoGap = Be16(o + 72);
    // The Windows metrics are unsigned, and the descent is already a positive depth, so it is not
    // negated below.
    const int winAscent = static_cast<int>(BeU16(o + 74)), winDescent = static_cast<int>(BeU16(o + 76));
    // With this bit set the Windows metrics are not tried, even when the typographic ones are both
    // zero; the values from before then stay.
    if (fsSelection & UseTypoMetrics) {
      if (typoAscent != 0 || typoDescent != 0) {
        ascent = QtScaled(typoAscent, px, FUpem);
        descent = -QtScaled(typoDescent, px, FUpem);
        leading = QtScaled(typoGap, px, FUpem);
      }
    } else if (winAscent != 0 || winDescent != 0) {
      // The leading stays the line gap of hhea, as Qt keeps it.
      ascent = QtScaled(winAscent, px, FUpem);
      descent = QtScaled(winDescent, px, FUpem);
    }
  }
}

// Both results are empty when HarfBuzz cannot make the input, the plan or the subset, so callers
// must check the data before using the map.
QByteArray TPdfFace::Subset(const std::vector<std::uint32_t>& glyphs, std::vector<std::uint32_t>& newGlyphs,
                            bool retainGlyphs) const {
  newGlyphs.clear();
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return {};
  hb_set_t* set = hb_subset_input_glyph_set(input);
  hb_set_add(set, 0);
  for (const std::uint32_t g : glyphs)
    hb_set_add(set, g);
  // Text is never shaped in the PDF: no layout tables, no glyphs that only a
  // substitution reaches, no hinting (the viewer's rasteriser does without).
  hb_set_clear(hb_subset_input_set(input, HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
        HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'), HB_TAG('V', 'O', 'R', 'G'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('g', 'a', 's', 'p'),
        HB_TAG('h', 'd', 'm', 'x'), HB_TAG('L', 'T', 'S', 'H'), HB_TAG('V', 'D', 'M', 'X')})
    hb_set_add(drop, tag);
  // The empty box of a character no face has (a control character) is drawn too.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                                       (retainGlyphs ? HB_SUBSET_FLAGS_RETAIN_GIDS : 0u));
  QByteArray data;
  if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(FFace->HbFace(), input)) {
    // The map belongs to the plan, so it is read before the plan is destroyed.
    const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
    if (hb_face_t* subset = hb_subset_plan_execute_or_fail(plan)) {
      hb_blob_t* blob = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* bytes = hb_blob_get_data(blob, &length);
      // Copies the bytes, since the blob that owns them is released next.
      if (bytes && length > 0) data = QByteArray(bytes, static_cast<qsizetype>(length));
      hb_blob_destroy(blob);
      hb_face_destroy(subset);
      std::uint32_t top = 0;
      for (const std::uint32_t g : glyphs)
        top = std::max(top, g);
      // Sized by the highest glyph asked for: glyphs 3 and 40 make 41 entries, and those not asked
      // for stay 0.
      newGlyphs.assign(static_cast<std::size_t>(top) + 1, 0);
      for (const std::uint32_t g : glyphs) {
        const hb_codepoint_t n = hb_map_get(map, g);
        newGlyphs[g] = n == HB_MAP_VALUE_INVALID ? 0 : n;
      }
    }
    hb_subset_plan_destroy(plan);
  }
  hb_subset_input_destroy(input);
  return data;
}

// Faces are held by pointer, so references handed out stay valid as the list grows. A face whose
// constructor throws is not added, and the next call tries the file again.
TPdfFace& TPdfFaceCache::Get(const QByteArray& file, int index) {
  for (auto& face : FFaces)
    if (face->File() == file && face->Index() == index) return *face;
  FFaces.push_back(std::make_unique<TPdfFace>(file, index));
  return *FFaces.back();
}

TPdfFontSet::TPdfFontSet(const TFont& font, int pixelHeight, TPdfFaceCache& faces)
    : FFont(font), FPixelHeight(pixelHeight > 0 ? pixelHeight : 1), FCache(faces),
      FRule(TFontFaces::For(font)) {
  const TFontFaceFile& own = FRule.Face(0);
  // Bold is imitated only when the face found is lighter than demibold, so a bold face is not
  // thickened twice; the slant below follows the same idea.
  FSyntheticBold = (font.Style & fsBold) && own.Weight < FC_WEIGHT_DEMIBOLD;
  FSyntheticItalic = (font.Style & fsItalic) && own.Slant == FC_SLANT_ROMAN;
  FFaces.push_back(&FCache.Get(own.File, own.Index));
  FSetFaceOf.assign(1, 0);

  std::int64_t ascent = 0, descent = 0, leading = 0;
  FFaces.front()->HeightMetrics(FPixelHeight, ascent, descent, leading);
  FAscent = static_cast<double>(ascent) / 64.0;
  FDescent = static_cast<double>(descent) / 64.0;
  FLeading = static_cast<double>(leading) / 64.0;
  const TPdfFace& face = *FFaces.front();
  // A rule is at least one pixel thick, however small the font.
  FLineThickness = std::max(1.0, static_cast<double>(TPdfFace::Scale26_6(face.UnderlineThickness(),
                                                                         face.UnitsPerEm(), FPixelHeight)) /
                                     64.0);
  FUnderlineOffset =
      static_cast<double>(TPdfFace::Scale26_6(-face.UnderlinePosition(), face.UnitsPerEm(), FPixelHeight)) /
      64.0;
  // One slot for each BMP code point, never resized later, so references to these glyphs stay
  // valid. A slot means something only once FKnown is set for it.
  FGlyphs.resize(65536);
  FKnown.assign(65536, false);
}

// Turns the rule's face number into the set's own, given out in order of first use. If rule face 5
// is the first needed after the own face, the table grows to six entries, with -1 for 1 to 4, and
// 5 becomes set face 1.
std::size_t TPdfFontSet::SetFace(int ruleFace) {
  if (FSetFaceOf.size() <= static_cast<std::size_t>(ruleFace))
    FSetFaceOf.resize(static_cast<std::size_t>(ruleFace) + 1, -1);
  int& index = FSetFaceOf[static_cast<std::size_t>(ruleFace)];
  if (index < 0) {
    const TFontFaceFile& file = FRule.Face(ruleFace);
    TPdfFace* face = nullptr;
    try {
      face = &FCache.Get(file.File, file.Index);
    } catch (const EPrinter&) {
      // Remembering 0 also keeps the file from being tried again for each character.
      index = 0; // a file that went bad since the rule read it: the own face's box
      return 0;
    }
    const auto it = std::find(FFaces.begin(), FFaces.end(), face);
    // Taken before the push, which invalidates the iterator: for a new face the distance equals
    // the old size, the very index it is about to get. Two rule entries for one cached face share
    // an index.
    index = static_cast<int>(it - FFaces.begin());
    if (it == FFaces.end()) FFaces.push_back(face);
  }
  return static_cast<std::size_t>(index);
}

const TPdfGlyph& TPdfFontSet::Resolve(char32_t code) {
  if (code >= 0x10000) {
    const auto it = FBeyondBmp.find(code);
    if (it != FBeyondBmp.end()) return it->second;
  }
  // A tab that was not expanded is one blank, as it is measured everywhere.
  const char32_t c = code == U'\t' ? U' ' : code;
  TPdfGlyph g;
  // This may add to FFaces, so the face is fetched only afterwards.
  const std::size_t faceIndex = SetFace(FRule.FaceOf(c));
  const TPdfFace& face = *FFaces[faceIndex];
  const std::uint32_t glyph = face.Glyph(c);
  g.Unicode = c;
  // The glyphs of a CFF face are addressed by their numbers, which the subset keeps.
  g.Cid = face.Cff() ? static_cast<char16_t>(glyph) : c < 0x10000 ? static_cast<char16_t>(c) : 0;
  g.Face = static_cast<std::uint8_t>(faceIndex);
  g.Glyph = glyph;
  g.Advance = static_cast<float>(static_cast<double>(face.Advance26_6(glyph, FPixelHeight)) / 64.0);
  // Differs slightly from Advance, which is cut to 1/64 pixel: 1139 units of 2048 at 20 pixels
  // give 11.109 there and 11.123 here.
  g.FileAdvance = face.PdfWidth(glyph) * FPixelHeight / 1000.0;
  if (code >= 0x10000) return FBeyondBmp.emplace(code, g).first->second;
  // Filed under the code asked for, not the one drawn, so a tab is found at once next time.
  FGlyphs[code] = g;
  FKnown[code] = true;
  return FGlyphs[code];
}
