#pragma once
// A font as the options and the settings file keep it: face, size in points,
// character set, pitch and style. Turned into a QFont only on a device.

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

enum TFontPitch : std::uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

constexpr std::uint8_t DEFAULT_CHARSET = 1;
constexpr std::uint8_t SHIFTJIS_CHARSET = 128;

struct TFont {
  QString Name = QStringLiteral("MS Sans Serif");
  int Size = 8; // whole points; negative: the character cell's height
  std::uint8_t Charset = DEFAULT_CHARSET;
  std::uint8_t Pitch = fpDefault;
  std::uint8_t Style = 0; // TFontStyle bits
  QColor Color = Qt::black;
  // The forms a Unicode text editor shows: characters of ambiguous East Asian width
  // (Greek, Cyrillic, box drawing, the degree sign) narrow, U+005C a backslash. Off,
  // they take the forms of the face's own code (a Japanese face's wide Cyrillic and
  // its yen sign), as Japanese text always prints.
  bool UnicodeForms = false;

  bool operator==(const TFont&) const = default;

  // The character height in pixels on a device of the given vertical resolution. A
  // negative size is the height of the character cell in points. It needs the
  // face's metrics, so it is defined with them (text/FontFaces.cpp), in the text
  // layer that every device links.
  int PixelHeight(int pixelsPerInch) const;

  // The font at a character height in device pixels, with kerning off so that
  // measuring and drawing agree byte for byte.
  QFont ToQFont(int pixelHeight) const;
};

// The default face of every font role.
QString DefaultFontFace(); // "ＭＳ ゴシック"
// The font every role starts with: the default face at 10 points, with the Shift_JIS
// character set on a Japanese system and the default one elsewhere.
TFont DefaultPrintFont();

// Registers the installed Japanese fonts as substitutes for the Windows face
// names that the options and the settings file keep. Safe to call more than once.
void RegisterFontSubstitutions();
