/*
 * Opens one face of a font file with HarfBuzz and answers questions about its glyphs and tables.
 * The constructor can stop early, and the members it has set by then tell how far it came: glyph
 * lookups need a valid face, table reads only a readable one.
 */
#include "text/FontFace.h"

#include <QChar>
#include <QHash>

#include <hb.h>

#include <algorithm>
#include <mutex>
#include <utility>

TFontFace::TFontFace(const QByteArray& file, int index) : FFile(file), FIndex(index) {
  FBlob = hb_blob_create_from_file_or_fail(FFile.constData());
  if (!FBlob) return;
  // A negative index would become a huge unsigned number, so it opens face 0.
  FFace = hb_face_create(FBlob, static_cast<unsigned>(std::max(index, 0)));
  FFont = hb_font_create(FFace);
  const int upem = static_cast<int>(hb_face_get_upem(FFace));
  if (upem <= 0 || hb_face_get_glyph_count(FFace) == 0) return;
  hb_font_set_scale(FFont, upem, upem);
  hb_font_make_immutable(FFont);
  // Set last, since a positive value is what makes the face valid.
  FUpem = upem;
}

TFontFace::~TFontFace() {
  if (FFont) hb_font_destroy(FFont);
  if (FFace) hb_face_destroy(FFace);
  if (FBlob) hb_blob_destroy(FBlob);
}

std::shared_ptr<const TFontFace> TFontFace::Get(const QByteArray& file, int index) {
  static std::mutex lock;
  static QHash<std::pair<QByteArray, int>, std::shared_ptr<const TFontFace>> faces;
  // Held while the file loads, so two threads never load one face twice. A face that failed is
  // kept as well and not tried again.
  const std::lock_guard<std::mutex> guard(lock);
  auto& face = faces[{file, index}];
  if (!face) face = std::make_shared<const TFontFace>(file, index);
  return face;
}

std::uint32_t TFontFace::Glyph(char32_t c) const {
  if (!IsValid()) return 0;
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(FFont, c, &glyph) ? glyph : 0;
}

bool TFontFace::HasAll(QStringView text) const {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // An unpaired surrogate stands for itself.
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      c = QChar::surrogateToUcs4(text[i].unicode(), text[++i].unicode());
    if (Glyph(c) == 0) return false;
  }
  // Decides for an empty text, which skips the loop.
  return IsValid();
}

QByteArray TFontFace::Table(std::uint32_t tag) const {
  if (!FFace) return {};
  hb_blob_t* blob = hb_face_reference_table(FFace, tag);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // Copies the bytes, as the blob is released before returning.
  QByteArray bytes = data ? QByteArray(data, static_cast<qsizetype>(length)) : QByteArray();
  hb_blob_destroy(blob);
  return bytes;
}

bool TFontFace::HasTable(std::uint32_t tag) const {
  if (!FFace) return false;
  hb_blob_t* blob = hb_face_reference_table(FFace, tag);
  const bool has = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return has;
}
