#pragma once
// One face of a font file, read with HarfBuzz once for the whole process: the same
// blob, face and font serve shaping, measuring and subsetting, so that the file is
// mapped once however many parts of the program ask for it.

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <memory>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

class TFontFace {
public:
  // Reads the face; Readable() is false when the file cannot be read, IsValid()
  // also when it is no font (no units per em, no glyphs). Get() shares one face
  // per file and index instead.
  TFontFace(const QByteArray& file, int index);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  // One face per file and index for the whole process, made on first use; never
  // null (an unreadable file gives a face that is not valid). Thread-safe.
  static std::shared_ptr<const TFontFace> Get(const QByteArray& file, int index);

  bool Readable() const { return FFace != nullptr; }
  bool IsValid() const { return FUpem > 0; }
  const QByteArray& File() const { return FFile; }
  int Index() const { return FIndex; }
  int UnitsPerEm() const { return FUpem; }
  // The glyph of a character, 0 when the face has none.
  std::uint32_t Glyph(char32_t c) const;
  // True when the face has a glyph for every character of text.
  bool HasAll(QStringView text) const;
  // A table of the file by its tag, empty where the face has none.
  QByteArray Table(std::uint32_t tag) const;
  bool HasTable(std::uint32_t tag) const;

  // Null when the file cannot be read.
  hb_face_t* HbFace() const { return FFace; }
  // Unscaled: every position comes back in font units. Immutable.
  hb_font_t* HbFont() const { return FFont; }

private:
  QByteArray FFile;
  int FIndex;
  int FUpem = 0;
  hb_blob_t* FBlob = nullptr;
  hb_face_t* FFace = nullptr;
  hb_font_t* FFont = nullptr;
};
