#include "text/FontFaces.h"

#include "platform/Codepage.h"
#include "platform/SysUtils.h"
#include "text/FontFace.h"
#include "text/TextShaper.h"
#include "res/Strings.h"

#include <QFontInfo>

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

struct TFontFaces::TCandidate {
  TFontFaceFile File;
  std::shared_ptr<void> Charset;
  std::optional<bool> CanEmbed;
};

namespace {

// Characters whose form a Unicode text differs in from Japanese text: those of
// ambiguous East Asian width, and U+005C, which Japanese faces draw as a yen sign.
bool NeedsUnicodeForm(char32_t c) {
  return c == u'\\' ||
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH) == U_EA_AMBIGUOUS;
}

// Whether the face's form of c is narrow: less than three quarters of the face's
// full width (that of its kana or ideographs). A face without those has narrow
// forms only.
bool NarrowAt(const TFontFace& face, char32_t c) {
  if (!face.IsValid()) return false;
  std::uint32_t full = face.Glyph(0x3042);
  if (full == 0) full = face.Glyph(0x4E00);
  if (full == 0) return true;
  const std::uint32_t glyph = face.Glyph(c);
  return glyph != 0 && 4 * static_cast<std::int64_t>(hb_font_get_glyph_h_advance(face.HbFont(), glyph)) <
                           3 * static_cast<std::int64_t>(hb_font_get_glyph_h_advance(face.HbFont(), full));
}

// The contours and segments of a glyph's outline.
std::pair<int, int> OutlineSize(const TFontFace& face, std::uint32_t glyph) {
  struct TCount {
    int Contours = 0;
    int Segments = 0;
  } count;
  static hb_draw_funcs_t* const funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f,
        [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float, float, void*) {
          ++static_cast<TCount*>(d)->Contours;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f,
        [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float, float, void*) {
          ++static_cast<TCount*>(d)->Segments;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float, float, float, float, void*) {
          ++static_cast<TCount*>(d)->Segments;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float, float, float, float, float, float, void*) {
          ++static_cast<TCount*>(d)->Segments;
        },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  hb_font_get_glyph_shape(face.HbFont(), glyph, funcs, &count);
  return {count.Contours, count.Segments};
}

// Whether the face draws U+005C as a backslash, not as the yen sign of a Japanese
// face: a backslash is a slash mirrored, an outline as simple as the face's own
// slash, where a yen sign takes several times its segments.
bool DrawsBackslash(const TFontFace& face) {
  if (!face.IsValid()) return false;
  const std::uint32_t backslash = face.Glyph(u'\\');
  if (backslash == 0) return false;
  const auto [contours, segments] = OutlineSize(face, backslash);
  const std::uint32_t slash = face.Glyph(u'/');
  const auto [slashContours, slashSegments] = slash ? OutlineSize(face, slash) : std::pair<int, int>{1, 4};
  return contours > 0 && contours == slashContours && segments <= slashSegments + 4;
}

std::shared_ptr<void> KeepCharset(FcCharSet* charset) {
  if (!charset) return {};
  return std::shared_ptr<void>(FcCharSetCopy(charset),
                               [](void* c) { FcCharSetDestroy(static_cast<FcCharSet*>(c)); });
}

bool Has(const std::shared_ptr<void>& charset, char32_t c) {
  return charset && FcCharSetHasChar(static_cast<FcCharSet*>(charset.get()), c);
}

// Default ignorable characters that shaping hides: a face needs no glyph for them.
bool IsInvisible(char32_t c) {
  return IsDefaultIgnorable(c);
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

int Be16(const unsigned char* p) {
  return static_cast<std::int16_t>(p[0] << 8 | p[1]);
}

// Ascent plus descent in font units per em, from the tables Qt reads them from.
double CellPerEmOf(const TFontFaceFile& file) {
  const std::shared_ptr<const TFontFace> face = TFontFace::Get(file.File, file.Index);
  if (!face->Readable()) return 1.0;
  const int upem = static_cast<int>(hb_face_get_upem(face->HbFace()));
  if (upem <= 0) return 1.0;
  int cell = 0;
  const QByteArray hhea = face->Table(HB_TAG('h', 'h', 'e', 'a'));
  if (hhea.size() >= 10) {
    const auto* h = reinterpret_cast<const unsigned char*>(hhea.constData());
    cell = Be16(h + 4) - Be16(h + 6);
  }
  const QByteArray os2 = face->Table(HB_TAG('O', 'S', '/', '2'));
  if (os2.size() >= 78) {
    const auto* o = reinterpret_cast<const unsigned char*>(os2.constData());
    const unsigned fsSelection = static_cast<unsigned>(o[62] << 8 | o[63]);
    const int typoAscent = Be16(o + 68), typoDescent = Be16(o + 70);
    const int winAscent = o[74] << 8 | o[75], winDescent = o[76] << 8 | o[77];
    if (fsSelection & 0x80) {
      if (typoAscent != 0 || typoDescent != 0) cell = typoAscent - typoDescent;
    } else if (winAscent != 0 || winDescent != 0) {
      cell = winAscent + winDescent;
    }
  }
  return cell > 0 ? static_cast<double>(cell) / upem : 1.0;
}

std::uint32_t BigEndian(const char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

// Whether every glyph of a TrueType face lies inside its glyph table: a file cut
// short, or a table shorter than its locations say, draws those glyphs as nothing.
bool GlyphsReadable(const TFontFace& face) {
  hb_face_t* hb = face.HbFace();
  if (!face.HasTable(HB_TAG('g', 'l', 'y', 'f'))) return true;
  const QByteArray head = face.Table(HB_TAG('h', 'e', 'a', 'd'));
  const QByteArray loca = face.Table(HB_TAG('l', 'o', 'c', 'a'));
  if (head.size() < 54) return false;
  const bool wide = BigEndian(head.constData() + 50, 2) != 0;
  const qsizetype glyphs = hb_face_get_glyph_count(hb);
  const int entry = wide ? 4 : 2;
  if (loca.size() < (glyphs + 1) * entry) return false;
  std::uint64_t end = 0;
  for (qsizetype i = 0; i <= glyphs; ++i)
    end = std::max<std::uint64_t>(end, std::uint64_t{BigEndian(loca.constData() + i * entry, entry)} *
                                           (wide ? 1 : 2));
  hb_blob_t* glyf = hb_face_reference_table(hb, HB_TAG('g', 'l', 'y', 'f'));
  const unsigned int glyfLength = hb_blob_get_length(glyf);
  hb_blob_destroy(glyf);
  return end <= glyfLength;
}

// Whether the face's character map gives glyphs for the characters fontconfig
// lists for it: one that maps nothing, or maps them to glyphs the face does not
// have, prints empty boxes for everything.
bool CharacterMapUsable(const TFontFace& face, FcCharSet* charset) {
  hb_set_t* mapped = hb_set_create();
  hb_face_collect_unicodes(face.HbFace(), mapped);
  const unsigned int count = hb_set_get_population(mapped);
  hb_set_destroy(mapped);
  if (count == 0) return false;
  if (!charset) return true;
  const unsigned int glyphs = hb_face_get_glyph_count(face.HbFace());
  int asked = 0;
  int failed = 0;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 page = FcCharSetFirstPage(charset, map, &next); page != FC_CHARSET_DONE && asked < 256;
       page = FcCharSetNextPage(charset, map, &next)) {
    for (int i = 0; i < FC_CHARSET_MAP_SIZE && asked < 256; ++i)
      for (int bit = 0; bit < 32 && asked < 256; ++bit) {
        if (!(map[i] & (FcChar32{1} << bit))) continue;
        const std::uint32_t glyph =
            face.Glyph(page + static_cast<FcChar32>(i) * 32 + static_cast<FcChar32>(bit));
        ++asked;
        if (glyph == 0 || glyph >= glyphs) ++failed;
      }
  }
  return failed * 2 <= asked;
}

FcPattern* FontPattern(const QString& family, const TFont& font) {
  FcPattern* pattern = FcPatternCreate();
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (font.Style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (font.Style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// Families that stand for a kind of face, never for one: a name the user gives as
// such asks for whatever face fontconfig prefers for it.
bool IsGenericFamily(const QString& family) {
  static const QStringList generic = {"serif",   "sans-serif", "sans",      "monospace", "mono",
                                      "cursive", "fantasy",    "system-ui", "emoji",     "math"};
  return generic.contains(family, Qt::CaseInsensitive);
}

// Whether an installed face has the name among its families (fontconfig compares
// them without regard to case and blanks).
bool FamilyInstalled(const QString& name) {
  FcPattern* pattern = FcPatternCreate();
  const QByteArray utf8 = name.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool installed = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return installed;
}

} // namespace

TFontFaces& TFontFaces::For(const TFont& font) {
  // Fonts of one name share the rule; the map lives as long as the process, as
  // fontconfig's configuration does.
  static std::map<std::tuple<QString, bool, bool, int, bool>, std::unique_ptr<TFontFaces>> rules;
  const auto key = std::make_tuple(font.Name, (font.Style & fsBold) != 0, (font.Style & fsItalic) != 0,
                                   int(font.Pitch == fpFixed), font.UnicodeForms);
  auto it = rules.find(key);
  if (it == rules.end()) it = rules.emplace(key, std::unique_ptr<TFontFaces>(new TFontFaces(font))).first;
  return *it->second;
}

TFontFaces::TFontFaces(const TFont& font) : FUnicodeForms(font.UnicodeForms), FBmp(0x10000, -1) {
  FcInit();
  TFont plain = font;
  plain.Style &= fsBold | fsItalic;
  // The family Qt resolves the name to, its substitutions included; Qt adds the
  // foundry ("Nimbus Mono PS [urw]") where files of two foundries share a family.
  FResolved = QFontInfo(plain.ToQFont(100)).family();
  if (FResolved.endsWith(u']') && FResolved.contains(QStringLiteral(" [")))
    FResolved.truncate(FResolved.lastIndexOf(QStringLiteral(" [")));
  FcPattern* pattern = FontPattern(FResolved, plain);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (sorted) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcPattern* f = sorted->fonts[i];
      FcChar8* path = nullptr;
      if (FcPatternGetString(f, FC_FILE, 0, &path) != FcResultMatch || !path) continue;
      TCandidate c;
      FcChar8* family = nullptr;
      for (int k = 0; FcPatternGetString(f, FC_FAMILY, k, &family) == FcResultMatch && family; ++k)
        c.File.Families.append(QString::fromUtf8(reinterpret_cast<const char*>(family)));
      if (c.File.Families.isEmpty()) continue;
      c.File.Family = c.File.Families.front();
      FcChar8* foundry = nullptr;
      if (FcPatternGetString(f, FC_FOUNDRY, 0, &foundry) == FcResultMatch && foundry)
        c.File.Foundry = QString::fromUtf8(reinterpret_cast<const char*>(foundry)).trimmed();
      c.File.File = QByteArray(reinterpret_cast<const char*>(path));
      FcPatternGetInteger(f, FC_INDEX, 0, &c.File.Index);
      FcPatternGetInteger(f, FC_WEIGHT, 0, &c.File.Weight);
      FcPatternGetInteger(f, FC_SLANT, 0, &c.File.Slant);
      FcCharSet* charset = nullptr;
      FcPatternGetCharSet(f, FC_CHARSET, 0, &charset);
      c.Charset = KeepCharset(charset);
      FCandidates.push_back(std::move(c));
    }
    FcFontSetDestroy(sorted);
  }
  // The font's own face: the best match that can be embedded. A bitmap-only or
  // Type 1 face gives way to the next one, in the same family when it has one
  // (the OpenType twin of a Type 1 file).
  for (TCandidate& c : FCandidates) {
    if (!Embeddable(c)) continue;
    AddFace(c);
    break;
  }
  if (FFaces.empty()) throw EPrinter(Format(Str::PdfNoFont(), {font.Name}));
  FSubstituted = !FFaces.front().File.Families.contains(FResolved, Qt::CaseInsensitive);
  // A Windows name of ours (platform/Font) stands for the face it is mapped to.
  const QStringList mapped = QFont::substitutes(font.Name);
  FNotInstalled = !font.Name.isEmpty() && !IsGenericFamily(font.Name) && !FamilyInstalled(font.Name) &&
                  std::none_of(mapped.begin(), mapped.end(), FamilyInstalled);
  FCellPerEm = CellPerEmOf(FFaces.front().File);
}

TFontFaces::~TFontFaces() = default;

bool TFontFaces::Embeddable(TCandidate& candidate) {
  if (!candidate.CanEmbed) {
    const std::shared_ptr<const TFontFace> face = TFontFace::Get(candidate.File.File, candidate.File.Index);
    // Outlines of TrueType or of CFF: a face of bitmaps alone would be embedded
    // as invisible glyphs, and neither Type 1 nor CFF2 goes into the file.
    // A face whose glyphs or character map cannot be read gives way as well: it
    // would print blanks or boxes where the next face prints the text.
    candidate.CanEmbed =
        face->Readable() && hb_face_get_glyph_count(face->HbFace()) > 0 &&
        ((face->HasTable(HB_TAG('g', 'l', 'y', 'f')) && face->HasTable(HB_TAG('l', 'o', 'c', 'a'))) ||
         face->HasTable(HB_TAG('C', 'F', 'F', ' '))) &&
        GlyphsReadable(*face) && CharacterMapUsable(*face, static_cast<FcCharSet*>(candidate.Charset.get()));
  }
  return *candidate.CanEmbed;
}

int TFontFaces::AddFace(const TCandidate& candidate) {
  for (std::size_t i = 0; i < FFaces.size(); ++i)
    if (FFaces[i].File.File == candidate.File.File && FFaces[i].File.Index == candidate.File.Index)
      return static_cast<int>(i);
  FFaces.push_back({candidate.File, candidate.Charset});
  // The name that makes Qt draw this very file: a family that files of another
  // foundry share (a Type 1 twin) needs the foundry, and a family may be known to
  // Qt by another of its names (one in the user's language).
  TFontFaceFile& file = FFaces.back().File;
  const auto qtName = [](const QString& name) { return QFontInfo(QFont(name)).family(); };
  const auto pick = [&]() -> QString {
    for (const QString& family : file.Families)
      if (qtName(family).compare(family, Qt::CaseInsensitive) == 0) return family;
    for (const QString& family : file.Families) {
      if (file.Foundry.isEmpty()) break;
      const QString name = QStringLiteral("%1 [%2]").arg(family, file.Foundry);
      if (qtName(name).compare(name, Qt::CaseInsensitive) == 0) return name;
    }
    for (const QString& family : file.Families)
      if (qtName(family).startsWith(family + QStringLiteral(" ["), Qt::CaseInsensitive)) return family;
    return file.Family;
  };
  file.Family = pick();
  return static_cast<int>(FFaces.size()) - 1;
}

int TFontFaces::Lookup(char32_t c) {
  if (c < 0x10000 && FBmp[c] >= 0) return FBmp[c];
  if (c >= 0x10000) {
    const auto it = FOther.find(c);
    if (it != FOther.end()) return it->second;
  }
  int face = 0;
  bool missing = !Has(FFaces.front().Charset, c);
  if (FUnicodeForms && !missing && NeedsUnicodeForm(c)) {
    // The font's own face where its form is the one asked for, else the first
    // fallback whose form is; a form no face has leaves the character as it was.
    const auto suits = [&](const TFontFaceFile& file) {
      const std::shared_ptr<const TFontFace> f = TFontFace::Get(file.File, file.Index);
      return c == u'\\' ? DrawsBackslash(*f) : NarrowAt(*f, c);
    };
    if (!suits(FFaces.front().File)) {
      for (TCandidate& candidate : FCandidates) {
        if (!Has(candidate.Charset, c) || !Embeddable(candidate) || !suits(candidate.File)) continue;
        face = AddFace(candidate);
        break;
      }
    }
  }
  if (missing && !IsControl(c)) {
    for (TCandidate& candidate : FCandidates) {
      if (!Has(candidate.Charset, c) || !Embeddable(candidate)) continue;
      face = AddFace(candidate);
      missing = false;
      break;
    }
  }
  const int key = face << 1 | int(missing);
  if (c < 0x10000)
    FBmp[c] = static_cast<std::int16_t>(key);
  else
    FOther.emplace(c, key);
  return key;
}

int TFontFaces::ClusterLookup(QStringView cluster) {
  const auto* p = reinterpret_cast<const char16_t*>(cluster.data());
  const auto n = static_cast<std::size_t>(cluster.size());
  if (n == 0) return 0;
  int len = 1;
  const char32_t base = CodePointAt(p, n, 0, len);
  const int baseKey = Lookup(base);
  if (static_cast<std::size_t>(len) == n) return baseKey;
  const std::u16string key(p, n);
  const auto known = FClusters.find(key);
  if (known != FClusters.end()) return known->second;
  const auto hasAll = [&](const std::shared_ptr<void>& charset) {
    for (std::size_t i = 0; i < n;) {
      const char32_t c = CodePointAt(p, n, i, len);
      i += static_cast<std::size_t>(len);
      if (!IsInvisible(c) && !Has(charset, c)) return false;
    }
    return true;
  };
  int result = baseKey;
  if ((baseKey & 1) == 0 && !hasAll(FFaces[static_cast<std::size_t>(baseKey >> 1)].Charset)) {
    for (TCandidate& candidate : FCandidates) {
      if (!hasAll(candidate.Charset) || !Embeddable(candidate)) continue;
      result = AddFace(candidate) << 1;
      break;
    }
  }
  FClusters.emplace(key, result);
  return result;
}

const TFontFace& TFontFaces::ShapeFace(int i) {
  if (FShapeFaces.size() <= static_cast<std::size_t>(i)) FShapeFaces.resize(static_cast<std::size_t>(i) + 1);
  auto& face = FShapeFaces[static_cast<std::size_t>(i)];
  if (!face) face = TFontFace::Get(Face(i).File, Face(i).Index);
  return *face;
}

QFont TFontFaces::QtFont(int face, const TFont& font, int pixelHeight, bool alone) const {
  QFont f = font.ToQFont(pixelHeight);
  const QString& family = Face(face).Family;
  f.setFamily(family);
  f.setFamilies({family});
  if (alone) f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoFontMerging));
  return f;
}

QString FontSubstitute(const TFont& font) {
  TFontFaces& faces = TFontFaces::For(font);
  if (!faces.Substituted()) return {};
  return Format(Str::FontSubstituted(), {font.Name, faces.Face(0).Family});
}

QString FontNotInstalled(const TFont& font) {
  TFontFaces& faces = TFontFaces::For(font);
  if (!faces.NotInstalled()) return {};
  // Without the foundry Qt tells faces apart by: the name a user would type.
  return Format(Str::FontNotInstalled(), {font.Name, faces.Face(0).Families.value(0, faces.Face(0).Family)});
}

int TFont::PixelHeight(int pixelsPerInch) const {
  if (Size >= 0) return MulDiv(Size, pixelsPerInch, 72);
  // A negative size is the height of the character cell, as a settings file from
  // Windows may keep it: the em is what the face's ascent and descent leave of it.
  const int cell = MulDiv(Size == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -Size,
                          pixelsPerInch, 72);
  try {
    return std::max(1, static_cast<int>(std::lround(cell / TFontFaces::For(*this).CellPerEm())));
  } catch (const Exception&) {
    return cell; // no face at all: the cell is the best guess
  }
}
