/*
 * Gathers the glyphs drawn with a face under two-byte ids and writes them out as a composite PDF
 * font. The font table keeps one entry per face and fixes its resource and object numbers at once,
 * so that pages can refer to a font before it is written. Handing out ids and recording what they
 * stand for fills the tables indexed or keyed by id: glyph, character, cluster text and width.
 * Write turns these into a subset program, a width array, a map back to text and, without CFF, a
 * map from id to glyph. It takes the tables as they stand, so it has to come after the last text.
 */
#include "pdf/PdfEmbeddedFont.h"

#include "pdf/PdfFont.h"
#include "pdf/PdfWriter.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// The number of values a two-byte code can have; tables of this size can be indexed by a char16_t
// without a range check.
constexpr std::size_t CidCount = 65536;

// Appends exactly six characters, brackets included, and drops the bits above the low sixteen.
// Callers that join several units cut the brackets off by position, so the length must stay fixed.
void Hex4(std::string& out, unsigned v) {
  static const char hex[] = "0123456789ABCDEF";
  out.push_back('<');
  for (int shift = 12; shift >= 0; shift -= 4)
    out.push_back(hex[(v >> shift) & 0xF]);
  out.push_back('>');
}

// The character as UTF-16, in hexadecimal: a surrogate pair beyond the BMP.
void HexUtf16(std::string& out, char32_t u) {
  if (u < 0x10000) {
    Hex4(out, u);
    return;
  }
  std::string high;
  std::string low;
  Hex4(high, 0xD800 + ((u - 0x10000) >> 10));
  Hex4(low, 0xDC00 + ((u - 0x10000) & 0x3FF));
  // Joins the two halves inside one pair of brackets: U+1F600 gives <D83D> and <DE00>, of which
  // "<D83D" and "DE00>" are kept, so <D83DDE00>.
  out.append(high, 0, 5).append(low, 1, 5);
}

// A face's length in font units as thousandths of the em.
double PerMille(int units, int upem) {
  return static_cast<double>(units) * 1000.0 / upem;
}

} // namespace

// FUsed is kept apart from FGlyphOf because 0 is a glyph number too: an unused id and one that
// draws glyph 0 look the same in FGlyphOf.
TPdfEmbeddedFont::TPdfEmbeddedFont(const TPdfFace& face, int resourceNumber, int objectNumber)
    : FFace(face), FResource(resourceNumber), FObject(objectNumber), FUsed(CidCount, false),
      FGlyphOf(CidCount, 0), FUnicodeOf(CidCount, 0) {}

double TPdfEmbeddedFont::Width(std::uint32_t glyph) const {
  return FFace.PdfWidth(glyph);
}

// A width recorded for a shaped cluster goes before the face's own width of the glyph.
double TPdfEmbeddedFont::CidWidth(char16_t cid) const {
  const auto it = FWidthOf.find(cid);
  return it != FWidthOf.end() ? it->second : Width(FGlyphOf[cid]);
}

// Six letters from a hash of the used ids and their glyphs. The ids are taken in ascending order,
// so the order in which the text used them does not change the tag.
QByteArray TPdfEmbeddedFont::SubsetTag() const {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t cid = 0; cid < CidCount; ++cid) {
    if (!FUsed[cid]) continue;
    for (const std::uint64_t v : {std::uint64_t(cid), std::uint64_t(FGlyphOf[cid])}) {
      h ^= v;
      h *= 1099511628211ull;
    }
  }
  QByteArray tag(6, 'A');
  for (int i = 0; i < 6; ++i) {
    // Base 26 digits, the lowest first: a hash of 27 would give BBAAAA.
    tag[i] = static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

// One group for each run of used ids, as first id and bracketed widths: ids 65, 66 and 70 make a
// group of two at 65 and a group of one at 70. A gap must end the group, since the widths in it
// are numbered by position alone. Ids left out take the default width /DW.
std::string TPdfEmbeddedFont::WidthsArray() const {
  std::string out = "[";
  std::size_t cid = 0;
  while (cid < CidCount) {
    if (!FUsed[cid]) {
      ++cid;
      continue;
    }
    PdfSyntax::Int(out, static_cast<long long>(cid));
    out.push_back('[');
    bool first = true;
    for (; cid < CidCount && FUsed[cid]; ++cid) {
      if (!first) out.push_back(' ');
      first = false;
      PdfSyntax::Num(out, CidWidth(static_cast<char16_t>(cid)));
    }
    out.push_back(']');
  }
  out.push_back(']');
  return out;
}

char16_t TPdfEmbeddedFont::FreeCid() {
  // The surrogate range first, which no character takes; then whatever id is free,
  // from the private use area on (a character that later finds its code point taken
  // gets an id of its own).
  for (std::size_t k = 0; k < CidCount; ++k) {
    // The search goes round the whole range once from FNextFree, which may be 65536 and then wraps
    // to 0. Id 0 is never handed out here. The id found is not marked as used; the caller has to
    // see to that, or a later round can find it again.
    const std::size_t cid = (FNextFree + k) % CidCount;
    if (cid == 0 || FUsed[cid]) continue;
    FNextFree = cid + 1;
    if (cid > 0xDFFF || cid < 0xD800) FPastSurrogates = true;
    return static_cast<char16_t>(cid);
  }
  // All 65,535 ids taken: the last one is shared.
  return static_cast<char16_t>(CidCount - 1);
}

// Keeps one id per character beyond the BMP, so that repeated use does not take up further ids. It
// marks nothing as used.
char16_t TPdfEmbeddedFont::BeyondBmpCid(char32_t unicode) {
  const auto it = FBeyondBmp.find(unicode);
  if (it != FBeyondBmp.end()) return it->second;
  const char16_t cid = FreeCid();
  FBeyondBmp.emplace(unicode, cid);
  return cid;
}

// With CFF the id is the glyph number itself, and width is not looked at. Otherwise glyph, width
// and text together choose the id, so a glyph that stands for different texts in different
// clusters gets an id for each and gives back the right one. A negative width means the face's
// own.
char16_t TPdfEmbeddedFont::ClusterCid(std::uint32_t glyph, const std::u16string& text, double width) {
  if (FFace.Cff()) {
    const auto cid = static_cast<char16_t>(glyph);
    // The first use of a glyph settles its entry; a later cluster with another text gets the same
    // id and leaves the text as it is.
    if (!FUsed[cid]) {
      Use(cid, glyph, 0);
      FTextOf.emplace(cid, text);
    }
    return cid;
  }
  std::u16string key;
  key.reserve(text.size() + 2);
  key.push_back(static_cast<char16_t>(glyph >> 16));
  key.push_back(static_cast<char16_t>(glyph & 0xFFFF));
  // The width as the file writes it, to a thousandth of its unit.
  const long long thousandths = width < 0 ? -1 : std::llround(width * 1000);
  // Four units for the width after two for the glyph: 512.5 becomes 512500, or 0000 0000 0007
  // D1F4. This head has a fixed length, so the text behind it cannot be confused with it.
  for (int shift = 48; shift >= 0; shift -= 16)
    key.push_back(static_cast<char16_t>((static_cast<unsigned long long>(thousandths) >> shift) & 0xFFFF));
  key.append(text);
  const auto it = FClusterCids.find(key);
  if (it != FClusterCids.end()) return it->second;
  const char16_t cid = FreeCid();
  Use(cid, glyph, 0);
  // The rounded value is stored, not the one passed in, so that widths sharing a key also share
  // what is written.
  if (width >= 0) FWidthOf.emplace(cid, static_cast<double>(thousandths) / 1000.0);
  FTextOf.emplace(cid, text);
  FClusterCids.emplace(std::move(key), cid);
  return cid;
}

std::string TPdfEmbeddedFont::ToUnicodeCMap() const {
  // Runs of consecutive ids for consecutive characters; a range may cross a change
  // of the first byte neither in its ids nor in its characters, and a block holds at
  // most a hundred of them. A control character drawn as a box gives itself back
  // (a glyph without an entry reads as a replacement character or ends the
  // reader's text); NUL and the empty glyph give nothing back.
  struct TRun {
    unsigned First, Last, Unicode;
  };
  std::vector<TRun> runs;
  for (unsigned cid = 0; cid < CidCount; ++cid) {
    if (!FUsed[cid]) continue;
    if (FTextOf.count(static_cast<char16_t>(cid))) continue;
    const unsigned u = FUnicodeOf[cid];
    if (u == 0 || (FFace.Cff() && cid == 0)) continue;
    // Ids 0041 to 0043 for A to C become the single run <0041> <0043> <0041>. A character beyond
    // the BMP gets a run of its own.
    if (!runs.empty() && u < 0x10000 && runs.back().Unicode < 0x10000 && runs.back().Last + 1 == cid &&
        (cid & 0xFF) != 0 && runs.back().Unicode + (cid - runs.back().First) == u && (u & 0xFF) != 0)
      runs.back().Last = cid;
    else
      runs.push_back({cid, cid, u});
  }
  std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t i = 0; i < runs.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, runs.size() - i);
    PdfSyntax::Int(out, static_cast<long long>(n));
    out.append(" beginbfrange\n");
    for (std::size_t k = i; k < i + n; ++k) {
      Hex4(out, runs[k].First);
      out.push_back(' ');
      Hex4(out, runs[k].Last);
      out.push_back(' ');
      HexUtf16(out, runs[k].Unicode);
      out.push_back('\n');
    }
    out.append("endbfrange\n");
  }
  // The glyphs of shaped clusters, each with its text; a glyph that stands for no
  // text of its own (a further glyph of a cluster) has no entry.
  std::vector<std::pair<unsigned, const std::u16string*>> texts;
  for (const auto& [cid, text] : FTextOf)
    if (!text.empty() && !(FFace.Cff() && cid == 0)) texts.emplace_back(cid, &text);
  // Fixes the order of the entries by id, whatever order FTextOf yields them in.
  std::sort(texts.begin(), texts.end());
  for (std::size_t i = 0; i < texts.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, texts.size() - i);
    PdfSyntax::Int(out, static_cast<long long>(n));
    out.append(" beginbfchar\n");
    for (std::size_t k = i; k < i + n; ++k) {
      Hex4(out, texts[k].first);
      out.append(" <");
      // The units of a text stand in one hexadecimal string: "fi" is written as <00660069>.
      for (const char16_t u : *texts[k].second) {
        std::string unit;
        Hex4(unit, u);
        out.append(unit, 1, 4);
      }
      out.append(">\n");
    }
    out.append("endbfchar\n");
  }
  out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
  return out;
}

void TPdfEmbeddedFont::Write(TPdfWriter& writer) const {
  // The numbers are reserved first because the dictionaries refer to objects that are written
  // after them.
  const int descendant = writer.Reserve();
  const int descriptor = writer.Reserve();
  const int file = writer.Reserve();
  const int toUnicode = writer.Reserve();
  const bool cff = FFace.Cff();
  const int cidToGid = cff ? 0 : writer.Reserve();

  std::vector<std::uint32_t> glyphs;
  for (std::size_t cid = 0; cid < CidCount; ++cid)
    if (FUsed[cid]) glyphs.push_back(FGlyphOf[cid]);
  // Several ids may draw the same glyph, which the subset needs just once.
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  std::vector<std::uint32_t> newGlyphs;
  QByteArray program = FFace.Subset(glyphs, newGlyphs, cff);
  QByteArray tag = SubsetTag();
  if (program.isEmpty()) {
    // The subsetter refused the face: the whole file goes in, glyphs unchanged, and
    // the name carries no subset tag.
    QFile whole(QString::fromLocal8Bit(FFace.File()));
    if (whole.open(QIODevice::ReadOnly)) program = whole.readAll();
    newGlyphs.clear();
    // Builds the table that Subset would have filled, indexed by old glyph number: glyphs 3 and 7
    // give eight entries with 3 and 7 at their own places. The id map below then works the same in
    // both cases.
    for (const std::uint32_t g : glyphs) {
      if (newGlyphs.size() <= g) newGlyphs.resize(g + 1, 0);
      newGlyphs[g] = g;
    }
    tag.clear();
  }
  const std::string baseName =
      (tag.isEmpty() ? std::string() : tag.toStdString() + '+') + FFace.PostScriptName().toStdString();

  std::string s = "<</Type/Font/Subtype/Type0/BaseFont";
  PdfSyntax::Name(s, baseName);
  s.append("/Encoding/Identity-H/DescendantFonts[");
  PdfSyntax::Int(s, descendant);
  s.append(" 0 R]/ToUnicode ");
  PdfSyntax::Int(s, toUnicode);
  s.append(" 0 R>>");
  writer.Object(FObject, s);

  const int upem = FFace.UnitsPerEm();
  s = cff ? "<</Type/Font/Subtype/CIDFontType0/BaseFont" : "<</Type/Font/Subtype/CIDFontType2/BaseFont";
  PdfSyntax::Name(s, baseName);
  s.append("/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ");
  PdfSyntax::Int(s, descriptor);
  s.append(" 0 R/DW ");
  // The advance of glyph 0 serves the ids that have no entry in /W.
  PdfSyntax::Num(s, PerMille(FFace.Advance(0), upem));
  s.append("/W");
  s.append(WidthsArray());
  if (!cff) {
    s.append("/CIDToGIDMap ");
    PdfSyntax::Int(s, cidToGid);
    s.append(" 0 R");
  }
  s.append(">>");
  writer.Object(descendant, s);

  s = "<</Type/FontDescriptor/FontName";
  PdfSyntax::Name(s, baseName);
  // Symbolic (its glyphs lie outside the standard Latin set), fixed pitch when so.
  s.append("/Flags ");
  PdfSyntax::Int(s, 4 | (FFace.FixedPitch() ? 1 : 0));
  s.append("/FontBBox[");
  const auto box = FFace.BBox();
  for (int i = 0; i < 4; ++i) {
    if (i) s.push_back(' ');
    PdfSyntax::Int(s, std::lround(PerMille(box[static_cast<std::size_t>(i)], upem)));
  }
  s.append("]/ItalicAngle ");
  PdfSyntax::Int(s, FFace.ItalicAngle());
  s.append("/Ascent ");
  PdfSyntax::Int(s, std::lround(PerMille(FFace.Ascender(), upem)));
  s.append("/Descent ");
  // A PDF descent is negative below the baseline: a Descender() of 400 at 2000 units per em is
  // written as -200.
  PdfSyntax::Int(s, -std::lround(PerMille(FFace.Descender(), upem)));
  s.append("/CapHeight ");
  PdfSyntax::Int(s, std::lround(PerMille(FFace.CapHeight(), upem)));
  s.append(cff ? "/StemV 80/FontFile3 " : "/StemV 80/FontFile2 ");
  PdfSyntax::Int(s, file);
  s.append(" 0 R>>");
  writer.Object(descriptor, s);

  if (cff) {
    s = "/Subtype/OpenType";
  } else {
    s = "/Length1 ";
    PdfSyntax::Int(s, program.size());
  }
  writer.Stream(file, s, std::string_view(program.constData(), static_cast<std::size_t>(program.size())));

  writer.Stream(toUnicode, "", ToUnicodeCMap());
  // Without a map the reader takes the ids as they are, and no object was reserved for one.
  if (cff) return;

  std::size_t top = 0;
  for (std::size_t cid = 0; cid < CidCount; ++cid)
    if (FUsed[cid]) top = cid;
  // Two bytes per id up to the highest used one: if that is 66, the map has 134 bytes. Unused ids
  // in between stay at glyph 0.
  std::string map(2 * (top + 1), '\0');
  for (std::size_t cid = 0; cid <= top; ++cid) {
    if (!FUsed[cid]) continue;
    const std::uint32_t g = FGlyphOf[cid];
    const std::uint32_t n = g < newGlyphs.size() ? newGlyphs[g] : 0;
    // High byte first: glyph 300 is stored as 01 2C.
    map[2 * cid] = static_cast<char>(n >> 8);
    map[2 * cid + 1] = static_cast<char>(n & 0xFF);
  }
  writer.Stream(cidToGid, "", map);
}

// Faces are told apart by address, so a face must stay where it is while the table is in use. The
// fonts are held by pointer, which keeps returned references valid when the vector grows.
TPdfEmbeddedFont& TPdfFontTable::Embed(const TPdfFace& face) {
  for (auto& font : FFonts)
    if (&font->Face() == &face) return *font;
  FFonts.push_back(
      std::make_unique<TPdfEmbeddedFont>(face, static_cast<int>(FFonts.size()) + 1, FWriter.Reserve()));
  return *FFonts.back();
}

// Needs just the numbers given out by Embed, so it can be built before the fonts are written, but
// it lists no font embedded later.
std::string TPdfFontTable::ResourceDict() const {
  std::string out = "<<";
  for (const auto& font : FFonts) {
    out.append("/F");
    PdfSyntax::Int(out, font->ResourceNumber());
    out.push_back(' ');
    PdfSyntax::Int(out, font->ObjectNumber());
    out.append(" 0 R");
  }
  out.append(">>");
  return out;
}

// Writes the object behind each number that Embed reserved; to be called once, when no more text
// will be drawn.
void TPdfFontTable::WriteAll() const {
  for (const auto& font : FFonts)
    font->Write(FWriter);
}
