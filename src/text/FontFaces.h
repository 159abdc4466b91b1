#pragma once
// Which font file draws which character. One rule serves measuring, the screen,
// a queue and the PDF writer, so that they cannot disagree on a row: a character
// is drawn by the font's own face when that face has it, otherwise by the first
// face in fontconfig's order for the font that has it and that the PDF writer can
// embed (TrueType or CFF outlines). Faces the writer cannot embed (bitmap-only
// faces such as colour emoji, Type 1 files) never draw, not even as the font's own
// face: another face stands in for them everywhere, and FontSubstitute names it.
// Qt is then told which face draws each run of text, so that it never picks a
// fallback of its own for a character that a face of the rule has. (Qt's merging
// of faces stays on: without it Qt synthesises no italic.)

#include "platform/Font.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TFontFace;

// The slant of a face drawn italic that has no italic of its own, the same on every
// device: x grows by this much per unit of height above the baseline.
inline constexpr double SyntheticObliqueShear = 0.3;

struct TFontFaceFile {
  QByteArray File;
  int Index = 0;
  QString Family;       // the name Qt draws it by, with its foundry where Qt needs that
  QStringList Families; // every name fontconfig gives it
  QString Foundry;
  int Weight = 80; // fontconfig's scale
  int Slant = 0;
};

class TFontFaces {
public:
  // The rule of a font of the options: its name, bold, italic and fixed pitch (size
  // and the other styles play no part). Made on first use and kept for the process.
  // Throws EPrinter when no face at all can draw the font.
  static TFontFaces& For(const TFont& font);

  ~TFontFaces();
  TFontFaces(const TFontFaces&) = delete;
  TFontFaces& operator=(const TFontFaces&) = delete;

  // Face 0 is the font's own; the fallbacks follow in the order first needed.
  const TFontFaceFile& Face(int i) const { return FFaces[static_cast<std::size_t>(i)].File; }
  int Count() const { return static_cast<int>(FFaces.size()); }

  // The face that draws c. Control characters and characters that no face has
  // stay with face 0, which shows its empty box for them: Missing(c).
  int FaceOf(char32_t c) { return Lookup(c) >> 1; }
  bool Missing(char32_t c) { return (Lookup(c) & 1) != 0; }
  // Both at once: the face shifted left by one, the lowest bit set when missing.
  int Lookup(char32_t c);
  // The same for a cluster that shapes as one (a base with its marks, a sequence
  // joined by a zero-width joiner): the face of its base when that face has every
  // character of it, otherwise the first face that has them all, otherwise the
  // base's. Characters that never show (joiners, variation selectors) need no
  // glyph of their own.
  int ClusterLookup(QStringView cluster);

  // Face i, read for shaping.
  const TFontFace& ShapeFace(int i);

  // The family the font's name resolves to on this system, substitutions included.
  const QString& ResolvedFamily() const { return FResolved; }
  // True when face 0 is not of that family, because no face of it can be embedded.
  bool Substituted() const { return FSubstituted; }
  // True when no installed face has the font's name as a family: it resolved to an
  // alias of the name, or to fontconfig's choice for names it does not know.
  bool NotInstalled() const { return FNotInstalled; }

  // A font whose own face is face i; alone, Qt merges no other face into it (for
  // the empty box of a missing character, where Qt would look for a face of its
  // own choosing).
  QFont QtFont(int face, const TFont& font, int pixelHeight, bool alone = false) const;
  // The font that draws the characters of one Lookup result.
  QFont QtFontOf(int key, const TFont& font, int pixelHeight) const {
    return QtFont(key >> 1, font, pixelHeight, (key & 1) != 0);
  }

  // Ascent plus descent of face 0 per em, as Qt reads them: a character cell of
  // h pixels holds an em of h / CellPerEm().
  double CellPerEm() const { return FCellPerEm; }

private:
  TFontFaces(const TFont& font);
  struct TCandidate;
  struct TFace {
    TFontFaceFile File;
    std::shared_ptr<void> Charset; // FcCharSet
  };
  bool Embeddable(TCandidate& candidate);
  int AddFace(const TCandidate& candidate);

  QString FResolved;
  bool FUnicodeForms = false;
  bool FSubstituted = false;
  bool FNotInstalled = false;
  double FCellPerEm = 1.0;
  std::vector<TCandidate> FCandidates; // fontconfig's order for the font
  std::vector<TFace> FFaces;
  std::vector<std::int16_t> FBmp; // Lookup by BMP code point; -1 not yet known
  std::unordered_map<char32_t, int> FOther;
  std::unordered_map<std::u16string, int> FClusters;
  std::vector<std::shared_ptr<const TFontFace>> FShapeFaces;
};

// The message that names the face a font prints in instead of its own, which cannot
// be embedded; an empty string when it prints in its own.
QString FontSubstitute(const TFont& font);

// The message that names the face a font prints in because no face of its name is
// installed (as the print settings dialog shows it); an empty string when one is.
QString FontNotInstalled(const TFont& font);
