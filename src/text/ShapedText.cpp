#include "text/ShapedText.h"

#include "text/FixedPoint.h"
#include "text/FontFaces.h"
#include "text/Graphemes.h"

#include <QHash>
#include <QString>

#include <hb.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace ShapedText {

namespace {

bool IsRealScript(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN &&
         s != HB_SCRIPT_INVALID;
}

// A tab that was not expanded is one blank, measured and drawn as such.
QStringView WithoutTabs(QStringView s, QString& copy) {
  if (!s.contains(u'\t')) return s;
  copy = s.toString();
  copy.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return copy;
}

// The composed form (NFC) of a decomposed cluster, when composing shortens it:
// conjoining jamo that make a syllable, a letter with a mark that has a precomposed
// form. Empty otherwise, so that a character that NFC merely replaces by another
// (a CJK compatibility ideograph, the Angstrom sign) keeps its own glyph.
QString Composed(QStringView cluster) {
  const UNormalizer2* nfc = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status) || !nfc) return {};
  const auto* src = reinterpret_cast<const UChar*>(cluster.data());
  const auto n = static_cast<int32_t>(cluster.size());
  std::array<UChar, 32> out{};
  status = U_ZERO_ERROR;
  const int32_t len = unorm2_normalize(nfc, src, n, out.data(), static_cast<int32_t>(out.size()), &status);
  if (U_FAILURE(status) || len <= 0 || len > static_cast<int32_t>(out.size())) return {};
  const QString composed(reinterpret_cast<const QChar*>(out.data()), len);
  if (composed.toUcs4().size() >= cluster.toUcs4().size()) return {};
  return composed;
}

// Whether the row may hold a decomposed cluster: NFC's quick check says yes for
// nearly every row, without looking at a cluster.
bool MayCompose(QStringView row) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status) || !nfc) return false;
  const UNormalizationCheckResult check = unorm2_quickCheck(nfc, reinterpret_cast<const UChar*>(row.data()),
                                                            static_cast<int32_t>(row.size()), &status);
  return U_SUCCESS(status) && check != UNORM_YES;
}

} // namespace

double Advance(std::int32_t units, int upem, int pixelHeight) {
  const std::int64_t scale = FtDivFix(static_cast<std::int64_t>(pixelHeight) << 6, upem);
  const std::int64_t linear = (static_cast<std::int64_t>(units) * scale + 32) / 64; // 16.16
  return static_cast<double>(linear >> 10) / 64.0;
}

namespace {

TShapedRow ShapeAnew(TFontFaces& rule, int pixelHeight, QStringView row, bool rightToLeft);

// The rows shaped last: a row is measured when it is broken, measured again alone
// and then drawn, mostly one right after the other.
struct TShapeCache {
  struct TEntry {
    const TFontFaces* Rule = nullptr;
    int PixelHeight = 0;
    bool RightToLeft = false;
    QString Text;
    TShapedRow Row;
  };
  std::array<TEntry, 8> Entries;
  std::size_t Next = 0;
};

// The rows a layout shaped, kept for the drawing of its pages: a document is laid
// out whole before its first page is drawn, so the few rows shaped last are long
// gone by then. Rules live as long as the process, so their address names them.
// Bounded by its bytes: past them a row is shaped again when it is drawn.
struct TRowKey {
  const TFontFaces* Rule;
  int PixelHeight;
  bool RightToLeft;
  QString Text;
  friend bool operator==(const TRowKey&, const TRowKey&) = default;
};
size_t qHash(const TRowKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.Rule, key.PixelHeight, key.RightToLeft, key.Text);
}

struct TLaidOutRows {
  QHash<TRowKey, TShapedRow> Rows;
  std::size_t Bytes = 0;
};

constexpr std::size_t LaidOutBudget = 32u << 20;

std::size_t BytesOf(const TRowKey& key, const TShapedRow& row) {
  // A hash node and its key and value, roughly.
  return 64 + sizeof(TRowKey) + sizeof(TShapedRow) + static_cast<std::size_t>(key.Text.size()) * 2 +
         row.Glyphs.size() * sizeof(TRowGlyph);
}

thread_local TLaidOutRows LaidOut;
thread_local std::uint64_t ShapedCount = 0;
thread_local std::uint64_t ShapedUnitCount = 0;

} // namespace

TShapedRow Shape(TFontFaces& rule, int pixelHeight, QStringView row, bool rightToLeft) {
  thread_local TShapeCache cache;
  for (const auto& e : cache.Entries)
    if (e.Rule == &rule && e.PixelHeight == pixelHeight && e.RightToLeft == rightToLeft && e.Text == row)
      return e.Row;
  auto& e = cache.Entries[cache.Next];
  cache.Next = (cache.Next + 1) % cache.Entries.size();
  e.Rule = &rule;
  e.PixelHeight = pixelHeight;
  e.RightToLeft = rightToLeft;
  e.Text = row.toString();
  TRowKey key{&rule, pixelHeight, rightToLeft, e.Text};
  if (const auto kept = LaidOut.Rows.constFind(key); kept != LaidOut.Rows.constEnd()) {
    e.Row = *kept;
    return e.Row;
  }
  e.Row = ShapeAnew(rule, pixelHeight, row, rightToLeft);
  ++ShapedCount;
  ShapedUnitCount += static_cast<std::uint64_t>(row.size());
  const std::size_t bytes = BytesOf(key, e.Row);
  if (LaidOut.Bytes + bytes <= LaidOutBudget) {
    LaidOut.Rows.insert(std::move(key), e.Row);
    LaidOut.Bytes += bytes;
  }
  return e.Row;
}

TRowInk Ink(TFontFaces& rule, int pixelHeight, QStringView row) {
  const auto* p = reinterpret_cast<const char16_t*>(row.data());
  const auto n = static_cast<std::size_t>(row.size());
  bool shaped = false;
  for (std::size_t pos = 0; pos < n && !shaped;) {
    int len = 1;
    shaped = NeedsShapingOrBidi(CodePointAt(p, n, pos, len));
    pos += static_cast<std::size_t>(len);
  }
  if (!shaped) return {};
  double above = 0;
  double below = 0;
  for (const TRowGlyph& g : Shape(rule, pixelHeight, row).Glyphs) {
    if (g.Glyph == 0 || g.Missing) continue;
    const TFontFace& face = rule.ShapeFace(g.Face);
    hb_glyph_extents_t e{};
    if (!face.IsValid() || !hb_font_get_glyph_extents(face.HbFont(), g.Glyph, &e) || e.height == 0) continue;
    const double scale = static_cast<double>(pixelHeight) / face.UnitsPerEm();
    above = std::max(above, e.y_bearing * scale + g.Y);
    below = std::max(below, -(e.y_bearing + e.height) * scale - g.Y);
  }
  return {static_cast<int>(std::ceil(above)), static_cast<int>(std::ceil(below))};
}

void ForgetLaidOutRows() {
  LaidOut.Rows.clear();
  LaidOut.Rows.squeeze();
  LaidOut.Bytes = 0;
}

std::uint64_t ShapedRows() {
  return ShapedCount;
}

std::uint64_t ShapedUnits() {
  return ShapedUnitCount;
}

namespace {

TShapedRow ShapeAnew(TFontFaces& rule, int pixelHeight, QStringView row, bool rightToLeft) {
  TShapedRow result;
  QString copy;
  const QStringView t = WithoutTabs(row, copy);
  const qsizetype n = t.size();
  if (n == 0) return result;
  const auto* p = reinterpret_cast<const char16_t*>(t.data());

  // The face and the script of every unit, by grapheme cluster: a cluster is
  // shaped in one face.
  std::vector<int> keyOf(static_cast<std::size_t>(n));
  std::vector<hb_script_t> scriptOf(static_cast<std::size_t>(n));
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  // A decomposed cluster (conjoining jamo, a letter and its mark) is shaped in its
  // composed form wherever some face has that: NFD text then prints as the same
  // text in NFC does, a Hangul syllable at a syllable's width, in the face that
  // draws the precomposed character. Only what HarfBuzz sees changes: glyphs keep
  // the row's own offsets, and the PDF gives back the file's characters.
  struct TComposed {
    qsizetype Start, End;
    QString Text;
  };
  std::vector<TComposed> composed;
  const bool mayCompose = MayCompose(t);
  TGraphemes graphemes(t);
  for (qsizetype a = 0; a < n;) {
    const qsizetype b = graphemes.Next(a);
    int len = 1;
    const char32_t base = CodePointAt(p, static_cast<std::size_t>(n), static_cast<std::size_t>(a), len);
    int key = b - a == len ? rule.Lookup(base) : rule.ClusterLookup(t.mid(a, b - a));
    if (mayCompose && b - a > len) {
      QString nfc = Composed(t.mid(a, b - a));
      if (!nfc.isEmpty()) {
        const int nfcKey =
            nfc.toUcs4().size() == 1 ? rule.Lookup(nfc.toUcs4().front()) : rule.ClusterLookup(nfc);
        if ((nfcKey & 1) == 0) {
          key = nfcKey;
          composed.push_back({a, b, std::move(nfc)});
        }
      }
    }
    const hb_script_t script = hb_unicode_script(unicode, base);
    std::fill(keyOf.begin() + a, keyOf.begin() + b, key);
    std::fill(scriptOf.begin() + a, scriptOf.begin() + b, script);
    a = b;
  }
  // Digits, blanks and punctuation belong to the script before them, or at the
  // start to the first one after them.
  hb_script_t current = HB_SCRIPT_COMMON;
  for (const hb_script_t s : scriptOf) {
    if (IsRealScript(s)) {
      current = s;
      break;
    }
  }
  for (hb_script_t& s : scriptOf) {
    if (IsRealScript(s))
      current = s;
    else
      s = current;
  }

  const TBidiParagraph paragraph(t, rightToLeft ? TTextDirection::RightToLeft : TTextDirection::LeftToRight);
  const std::vector<TBidiRun> runs = paragraph.VisualRuns(0, n);
  // What HarfBuzz shapes, and where each of its units lies in the row. A cluster
  // that a change of direction cuts stays as it is.
  QString shapedText;
  std::vector<qsizetype> toShaped;   // per unit of the row, and its end
  std::vector<qsizetype> fromShaped; // per unit shaped: the row's unit
  if (!composed.empty()) {
    std::erase_if(composed, [&](const TComposed& c) {
      return std::any_of(runs.begin(), runs.end(),
                         [&](const TBidiRun& r) { return r.Start > c.Start && r.Start < c.End; });
    });
    toShaped.resize(static_cast<std::size_t>(n) + 1);
    std::size_t next = 0;
    for (qsizetype i = 0; i < n;) {
      if (next < composed.size() && composed[next].Start == i) {
        const TComposed& c = composed[next++];
        for (qsizetype k = c.Start; k < c.End; ++k)
          toShaped[static_cast<std::size_t>(k)] = shapedText.size();
        for (qsizetype k = 0; k < c.Text.size(); ++k)
          fromShaped.push_back(c.Start);
        shapedText += c.Text;
        i = c.End;
        continue;
      }
      toShaped[static_cast<std::size_t>(i)] = shapedText.size();
      fromShaped.push_back(i);
      shapedText += t[i];
      ++i;
    }
    toShaped[static_cast<std::size_t>(n)] = shapedText.size();
  }
  const bool mapped = !composed.empty();
  const QStringView shaping = mapped ? QStringView(shapedText) : t;
  const auto shapedAt = [&](qsizetype i) { return mapped ? toShaped[static_cast<std::size_t>(i)] : i; };
  const auto rowAt = [&](qsizetype k) {
    return mapped
               ? (k < static_cast<qsizetype>(fromShaped.size()) ? fromShaped[static_cast<std::size_t>(k)] : n)
               : k;
  };
  double pen = 0;
  for (const TBidiRun& run : runs) {
    // The run's pieces of one face and one script, in logical order.
    struct TItem {
      qsizetype Start, End;
    };
    std::vector<TItem> items;
    for (qsizetype i = run.Start; i < run.Start + run.Length;) {
      qsizetype j = i + 1;
      while (j < run.Start + run.Length &&
             keyOf[static_cast<std::size_t>(j)] == keyOf[static_cast<std::size_t>(i)] &&
             scriptOf[static_cast<std::size_t>(j)] == scriptOf[static_cast<std::size_t>(i)])
        ++j;
      items.push_back({i, j});
      i = j;
    }
    if (run.RightToLeft()) std::reverse(items.begin(), items.end());
    for (const TItem& item : items) {
      const int key = keyOf[static_cast<std::size_t>(item.Start)];
      const int face = key >> 1;
      const TFontFace& shapeFace = rule.ShapeFace(face);
      TShapeOptions options;
      options.Direction = run.Direction();
      const hb_script_t script = scriptOf[static_cast<std::size_t>(item.Start)];
      if (IsRealScript(script)) {
        char tag[4];
        hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
        options.Script = QByteArray(tag, 4);
      }
      TShapedRun shaped = ::Shape(shapeFace, pixelHeight, shaping, shapedAt(item.Start),
                                  shapedAt(item.End) - shapedAt(item.Start), options);
      if (mapped) {
        for (TShapedGlyph& g : shaped.Glyphs)
          g.Cluster = rowAt(g.Cluster);
      }
      const int upem = shapeFace.UnitsPerEm();
      // Where each cluster ends: at the next cluster of the item in logical order.
      std::vector<qsizetype> starts;
      starts.reserve(shaped.Glyphs.size());
      for (const TShapedGlyph& g : shaped.Glyphs)
        starts.push_back(g.Cluster);
      std::sort(starts.begin(), starts.end());
      starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
      const auto endOf = [&](qsizetype cluster) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), cluster);
        return it == starts.end() ? item.End : *it;
      };
      const std::size_t first = result.Glyphs.size();
      for (const TShapedGlyph& g : shaped.Glyphs) {
        TRowGlyph r;
        r.Glyph = g.Glyph;
        r.Face = face;
        r.Missing = (key & 1) != 0;
        const double advance = Advance(g.AdvanceUnits, upem, pixelHeight);
        r.X = pen + static_cast<double>(g.XOffsetUnits) * pixelHeight / upem;
        r.Y = static_cast<double>(g.YOffsetUnits) * pixelHeight / upem;
        r.Advance = advance;
        r.Cluster = g.Cluster;
        r.ClusterEnd = endOf(g.Cluster);
        r.RightToLeft = shaped.RightToLeft;
        pen += advance;
        result.Glyphs.push_back(r);
      }
      // A cluster whose glyphs are its characters' own, one each and in order, maps
      // back glyph by glyph; any other gives its text to its first glyph.
      for (std::size_t k = first; k < result.Glyphs.size();) {
        std::size_t end = k + 1;
        while (end < result.Glyphs.size() && result.Glyphs[end].Cluster == result.Glyphs[k].Cluster)
          ++end;
        const qsizetype from = result.Glyphs[k].Cluster;
        const qsizetype to = result.Glyphs[k].ClusterEnd;
        std::vector<char32_t> chars;
        for (qsizetype i = from; i < to;) {
          int len = 1;
          chars.push_back(CodePointAt(p, static_cast<std::size_t>(n), static_cast<std::size_t>(i), len));
          i += len;
        }
        const std::size_t count = end - k;
        // A right-to-left cluster of several glyphs (a letter with its marks) maps
        // back as a whole, so that its marks follow their letter.
        bool nominal = count == chars.size() && (count == 1 || !shaped.RightToLeft);
        for (std::size_t m = 0; nominal && m < count; ++m) {
          const char32_t c = chars[shaped.RightToLeft ? count - 1 - m : m];
          TRowGlyph& g = result.Glyphs[k + m];
          nominal = g.Glyph != 0 && g.Glyph == shapeFace.Glyph(c);
          g.Char = c;
        }
        for (std::size_t m = k; m < end; ++m) {
          result.Glyphs[m].Nominal = nominal;
          result.Glyphs[m].First = m == k;
        }
        k = end;
      }
    }
  }
  result.Width = pen;
  return result;
}

} // namespace

int Fit(TFontFaces& rule, int pixelHeight, QStringView s, int maxExtent) {
  const qsizetype n = s.size();
  if (n == 0) return 0;
  // Shaped on a piece that surely holds the row at first, four times as much as
  // long as all of it fits: a row costs a bounded piece of a long line.
  qsizetype piece = std::min<qsizetype>(n, 512);
  std::vector<qsizetype> boundaries; // where the row may end, ascending
  for (;;) {
    const QStringView view = s.left(piece);
    const TShapedRow row = Shape(rule, pixelHeight, view);
    std::vector<double> widthAt(static_cast<std::size_t>(piece) + 1, 0.0);
    std::vector<bool> start(static_cast<std::size_t>(piece) + 1, false);
    start[static_cast<std::size_t>(piece)] = true;
    for (const TRowGlyph& g : row.Glyphs) {
      widthAt[static_cast<std::size_t>(g.Cluster)] += g.Advance;
      start[static_cast<std::size_t>(g.Cluster)] = true;
    }
    TGraphemes graphemes(view);
    boundaries.clear();
    double width = 0;
    bool over = false;
    for (qsizetype i = 0; i < piece; ++i) {
      width += widthAt[static_cast<std::size_t>(i)];
      const qsizetype b = i + 1;
      if (!start[static_cast<std::size_t>(b)]) continue;
      if (b < piece && !graphemes.At(b)) continue;
      if (qRound(width) > maxExtent) {
        over = true;
        break;
      }
      boundaries.push_back(b);
    }
    if (over || piece == n) break;
    piece = std::min(n, piece * 4);
  }
  // The row is drawn alone: its last cluster may take another form without what
  // follows it (an Arabic letter at a row's end is final), so it must fit so too.
  while (!boundaries.empty()) {
    const qsizetype fit = boundaries.back();
    if (qRound(Shape(rule, pixelHeight, s.left(fit)).Width) <= maxExtent) return static_cast<int>(fit);
    boundaries.pop_back();
  }
  return 0;
}

} // namespace ShapedText
