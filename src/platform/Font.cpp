/*
 * Turns stored font settings into a QFont, supplies the default print font and maps Windows face
 * names to installed ones. The stored face name stays as it is; Qt applies the substitutions when
 * it looks for a font.
 */
#include "platform/Font.h"

#include <QLocale>
#include <QStringList>

QFont TFont::ToQFont(int pixelHeight) const {
  QFont f(Name);
  // Qt takes only pixel sizes above zero, so smaller heights become 1.
  f.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
  f.setBold(Style & fsBold);
  f.setItalic(Style & fsItalic);
  f.setUnderline(Style & fsUnderline);
  f.setStrikeOut(Style & fsStrikeOut);
  f.setKerning(false);
  // Other pitches leave the choice to the face itself.
  if (Pitch == fpFixed) f.setFixedPitch(true);
  return f;
}

QString DefaultFontFace() {
  return QStringLiteral("ＭＳ ゴシック");
}

TFont DefaultPrintFont() {
  TFont font;
  font.Name = DefaultFontFace();
  font.Size = 10;
  font.Charset = QLocale().language() == QLocale::Japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
  return font;
}

void RegisterFontSubstitutions() {
  // Fontconfig knows none of the Windows face names and would fall back to a font
  // without Japanese glyphs.
  const struct {
    const char* from;
    const char* to;
  } table[] = {
      {"ＭＳ ゴシック", "IPAGothic"},      {"MS Gothic", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"MS PGothic", "IPAPGothic"},        {"ＭＳ 明朝", "IPAMincho"},   {"MS Mincho", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},       {"MS PMincho", "IPAPMincho"}, {"MS Sans Serif", "DejaVu Sans"},
      {"Courier New", "DejaVu Sans Mono"},
  };
  for (const auto& entry : table) {
    const QString from = QString::fromUtf8(entry.from);
    const QString to = QString::fromUtf8(entry.to);
    // The check keeps repeated calls from adding a substitute twice.
    if (!QFont::substitutes(from).contains(to)) QFont::insertSubstitution(from, to);
  }
}
