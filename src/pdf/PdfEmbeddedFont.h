#pragma once
// One face as the PDF embeds it: a Type0 font with Identity-H over a CIDFontType2
// (TrueType outlines) or a CIDFontType0 (CFF outlines, the OpenType font as
// FontFile3). In a TrueType face character ids are the characters' code points, so
// that two characters sharing a glyph (U+FF5E and U+301C in many Japanese faces)
// stay apart for search and copy: the CIDToGIDMap sends both to the one glyph, and
// ToUnicode gives each its own character back. A CFF font takes no such map: its
// character ids are its glyph numbers, which the subset keeps, and a glyph shared
// by two characters gives the first of them back. The face is subset to the
// glyphs the document used.

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TPdfFace;
class TPdfWriter;

class TPdfEmbeddedFont {
public:
  TPdfEmbeddedFont(const TPdfFace& face, int resourceNumber, int objectNumber);

  const TPdfFace& Face() const { return FFace; }
  // "F1", "F2", ...: the font's name in the pages' resources.
  int ResourceNumber() const { return FResource; }
  // The Type0 font object the pages refer to.
  int ObjectNumber() const { return FObject; }

  // Records a character drawn with a glyph of the face.
  void Use(char16_t cid, std::uint32_t glyph, char32_t unicode) {
    if (!FUsed[cid]) {
      FUsed[cid] = true;
      FGlyphOf[cid] = glyph;
      FUnicodeOf[cid] = unicode;
      ++FCount;
    }
  }
  // The character id of a character beyond the BMP in a TrueType face, whose code
  // point does not fit an id: one of the ids of the surrogate range, which no
  // character of the BMP takes.
  char16_t BeyondBmpCid(char32_t unicode);
  // The character id of a character drawn with its own glyph in a TrueType face:
  // its code point where that id is free for it, otherwise one of the ids given out
  // as BeyondBmpCid gives them.
  char16_t CharCid(char32_t unicode, std::uint32_t glyph) {
    if (unicode < 0x10000 && (unicode < 0xD800 || unicode > 0xDFFF) &&
        (!FPastSurrogates || !FUsed[unicode] ||
         (FGlyphOf[unicode] == glyph && FUnicodeOf[unicode] == unicode)))
      return static_cast<char16_t>(unicode);
    return BeyondBmpCid(unicode);
  }
  // The character id of a glyph that shaping made for a cluster of characters, or
  // that draws a part of one (a ligature, a joined Arabic form, a conjunct, a vowel
  // sign put before its consonant): one id for each glyph and text, which ToUnicode
  // gives back as the text (nothing, for the further glyphs of a cluster). A CFF
  // face has one id per glyph, its number, and keeps the first text it was drawn for.
  // A width of 0 or more gives the id a width of its own (in thousandths of the
  // font size) in place of the glyph's, for a reader that places text by widths.
  char16_t ClusterCid(std::uint32_t glyph, const std::u16string& text, double width = -1);
  // The width of an id in the W array, in thousandths of the font size.
  double CidWidth(char16_t cid) const;
  // Ids have been given out among the code points: a character must ask CharCid.
  bool PastSurrogates() const { return FPastSurrogates; }
  // The width the W array gives the character, in thousandths of the font size:
  // the glyph's advance in font units, rounded to what the file says.
  double Width(std::uint32_t glyph) const;

  // Writes the font's objects: its subset, descriptor, widths, glyph map and
  // Unicode map.
  void Write(TPdfWriter& writer) const;

  // The subset tag, six capital letters derived from the characters used, so that
  // the same document gives the same file.
  QByteArray SubsetTag() const;

  // Pieces of the objects, for tests.
  std::string WidthsArray() const;
  std::string ToUnicodeCMap() const;

private:
  const TPdfFace& FFace;
  int FResource;
  int FObject;
  std::vector<std::uint8_t> FUsed; // bytes, not bits: looked at for every glyph drawn
  std::vector<std::uint32_t> FGlyphOf;
  std::vector<char32_t> FUnicodeOf;
  std::unordered_map<char32_t, char16_t> FBeyondBmp;
  std::unordered_map<std::u16string, char16_t> FClusterCids; // by glyph (two units) and text
  std::unordered_map<char16_t, std::u16string> FTextOf;      // the ids of shaped clusters
  std::unordered_map<char16_t, double> FWidthOf;             // ids with a width of their own
  char16_t FreeCid();
  std::size_t FNextFree = 0xD800;
  // Ids have been given out beyond the surrogate range, among code points.
  bool FPastSurrogates = false;
  int FCount = 0;
};

// The fonts of a document: each face gets its resource name and its object number
// when a page first draws with it, and is written out at the end of the document,
// when every glyph it needs is known.
class TPdfFontTable {
public:
  explicit TPdfFontTable(TPdfWriter& writer) : FWriter(writer) {}

  TPdfEmbeddedFont& Embed(const TPdfFace& face);
  // The font dictionary that every page's resources share: "<</F1 7 0 R ...>>".
  std::string ResourceDict() const;
  void WriteAll() const;
  const std::vector<std::unique_ptr<TPdfEmbeddedFont>>& Fonts() const { return FFonts; }

private:
  TPdfWriter& FWriter;
  std::vector<std::unique_ptr<TPdfEmbeddedFont>> FFonts;
};
