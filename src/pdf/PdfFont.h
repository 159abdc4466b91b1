#pragma once
// Fonts of the PDF writer. A face is one font file as fontconfig finds it, read with
// HarfBuzz: its character map, its advances and its vertical metrics, scaled to a
// pixel height with the fixed-point rounding of FreeType, which is what Qt measures
// with. A font set is a font of the options at one pixel height: the face the name
// resolves to, and the faces that supply what it lacks, so that every character
// has one face, one glyph and one advance, for measuring and for drawing alike.

#include "platform/Font.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TFontFace;

class TPdfFace {
public:
  // Reads the face; throws EPrinter when the file cannot be read as a font.
  TPdfFace(QByteArray file, int index);
  ~TPdfFace();
  TPdfFace(const TPdfFace&) = delete;
  TPdfFace& operator=(const TPdfFace&) = delete;

  const QByteArray& File() const { return FFile; }
  int Index() const { return FIndex; }
  // The PostScript name, with only the characters a PDF name keeps.
  const QByteArray& PostScriptName() const { return FPsName; }
  int UnitsPerEm() const { return FUpem; }
  // CFF outlines (an OpenType font of PostScript glyphs) rather than TrueType ones.
  bool Cff() const { return FCff; }

  // The advance of a glyph in thousandths of the em, as the file writes it.
  double PdfWidth(std::uint32_t glyph) const;
  // The glyph of a character, 0 when the face has none.
  std::uint32_t Glyph(char32_t c) const;
  // The advance of a glyph in font units.
  int Advance(std::uint32_t glyph) const;
  // In font units, as Qt reads them (ascender up, descender as a positive depth).
  int Ascender() const { return FAscender; }
  int Descender() const { return FDescender; }
  int LineGap() const { return FLineGap; }
  bool FixedPitch() const { return FFixedPitch; }
  int ItalicAngle() const { return FItalicAngle; }
  std::array<int, 4> BBox() const { return FBBox; }
  int CapHeight() const { return FCapHeight; }
  int UnderlinePosition() const { return FUnderlinePos; }
  int UnderlineThickness() const { return FUnderlineSize; }
  int StrikeoutPosition() const { return FStrikeoutPos; }
  int StrikeoutThickness() const { return FStrikeoutSize; }

  // A font file of just these glyphs (and the empty glyph), with each old glyph's
  // new number in newGlyphs (indexed by old glyph); with retainGlyphs every glyph
  // keeps its number. Empty on failure.
  QByteArray Subset(const std::vector<std::uint32_t>& glyphs, std::vector<std::uint32_t>& newGlyphs,
                    bool retainGlyphs = false) const;

  // FreeType's 26.6 value of a length in font units at a pixel height.
  static std::int64_t Scale26_6(int units, int upem, int pixelHeight);
  // A glyph's advance in 26.6 at a pixel height, as the font engine gives an
  // unhinted advance: through the 16.16 linear advance, truncated.
  std::int64_t Advance26_6(std::uint32_t glyph, int pixelHeight) const;
  // Ascent, descent and leading in 26.6 at a pixel height, from the tables Qt
  // reads them from: OS/2 (typographic or Windows metrics) over hhea.
  void HeightMetrics(int pixelHeight, std::int64_t& ascent, std::int64_t& descent,
                     std::int64_t& leading) const;

private:
  QByteArray FFile;
  int FIndex;
  std::shared_ptr<const TFontFace> FFace; // shared with shaping and measuring
  QByteArray FPsName;
  int FUpem = 1000;
  bool FCff = false;
  int FAscender = 0;
  int FDescender = 0;
  int FLineGap = 0;
  bool FFixedPitch = false;
  int FItalicAngle = 0;
  std::array<int, 4> FBBox{};
  int FCapHeight = 0;
  int FUnderlinePos = 0;
  int FUnderlineSize = 0;
  int FStrikeoutPos = 0;
  int FStrikeoutSize = 0;
};

// One character as a font set draws it.
struct TPdfGlyph {
  float Advance = 0;       // pixels, as the layout adds them up
  double FileAdvance = 0;  // pixels, as a reader adds up the width the file gives
  std::uint32_t Glyph = 0; // in the face
  char16_t Cid = 0;        // the PDF's character id: the code point, or the glyph of a CFF face
                           // (0 beyond the BMP in a TrueType face: the embedded font gives one)
  char32_t Unicode = 0;    // the character
  std::uint8_t Face = 0;   // index into the set's faces
};

// Every face the writer has opened, by file: a document of four font roles shares
// one face among them.
class TPdfFaceCache {
public:
  // The face of a file, opened on first use.
  TPdfFace& Get(const QByteArray& file, int index);
  const std::vector<std::unique_ptr<TPdfFace>>& Faces() const { return FFaces; }

private:
  std::vector<std::unique_ptr<TPdfFace>> FFaces;
};

class TFontFaces;

class TPdfFontSet {
public:
  // The font's faces as the rule of FontFaces gives them, the one rule that Qt
  // measures and draws with too.
  TPdfFontSet(const TFont& font, int pixelHeight, TPdfFaceCache& faces);

  const TFont& Font() const { return FFont; }
  int PixelHeight() const { return FPixelHeight; }
  // The rule that gives every character and cluster its face.
  TFontFaces& Rule() const { return FRule; }
  // The set's index of a face of the rule.
  std::size_t SetFace(int ruleFace);
  // The faces, the resolved one first; a glyph's Face indexes this.
  TPdfFace& Face(int i) const { return *FFaces[static_cast<std::size_t>(i)]; }
  int FaceCount() const { return static_cast<int>(FFaces.size()); }

  // How the font set draws the character.
  const TPdfGlyph& Glyph(char32_t c) {
    if (c < 0x10000 && FKnown[c]) return FGlyphs[c];
    return Resolve(c);
  }
  // The advance of a character below LatinEnd, none of which needs shaping: what a
  // row of Latin text is measured with, one lookup a character.
  static constexpr char16_t LatinEnd = 0x0300;
  float LatinAdvance(char16_t c) {
    float& a = FLatinAdvances[c];
    if (a < 0) a = Glyph(c).Advance;
    return a;
  }
  // The widest advance of the printable ASCII characters (0x20 to 0x7E).
  float MaxAsciiAdvance() {
    if (FMaxAsciiAdvance < 0) {
      FMaxAsciiAdvance = 0;
      for (char16_t c = 0x20; c < 0x7F; ++c)
        FMaxAsciiAdvance = std::max(FMaxAsciiAdvance, LatinAdvance(c));
    }
    return FMaxAsciiAdvance;
  }

  // Metrics of the resolved face in pixels, unrounded (26.6 as float).
  double Ascent() const { return FAscent; }
  double Descent() const { return FDescent; }
  double Leading() const { return FLeading; }
  // The thickness of underline and strike-out rules, and the underline's distance
  // below the baseline, in pixels.
  double LineThickness() const { return FLineThickness; }
  double UnderlineOffset() const { return FUnderlineOffset; }
  // Drawn by the writer, since the faces have no such style of their own.
  bool SyntheticBold() const { return FSyntheticBold; }
  bool SyntheticItalic() const { return FSyntheticItalic; }

private:
  const TPdfGlyph& Resolve(char32_t c);

  TFont FFont;
  int FPixelHeight;
  TPdfFaceCache& FCache;
  TFontFaces& FRule;
  std::vector<TPdfFace*> FFaces;
  std::vector<int> FSetFaceOf; // by the rule's face index; -1 not yet opened
  double FAscent = 0;
  double FDescent = 0;
  double FLeading = 0;
  double FLineThickness = 1;
  double FUnderlineOffset = 0;
  bool FSyntheticBold = false;
  bool FSyntheticItalic = false;
  // By code point in the BMP, and for the characters beyond it.
  std::vector<TPdfGlyph> FGlyphs;
  std::vector<std::uint8_t> FKnown; // bytes, not bits: looked at for every character
  std::unordered_map<char32_t, TPdfGlyph> FBeyondBmp;
  std::array<float, LatinEnd> FLatinAdvances = MakeUnknownAdvances();
  float FMaxAsciiAdvance = -1;
  static std::array<float, LatinEnd> MakeUnknownAdvances() {
    std::array<float, LatinEnd> a;
    a.fill(-1);
    return a;
  }
};
