#pragma once
// A file's encoding as the file list shows it before the file is printed: guessed
// from the first bytes alone, on the same road a print takes (byte order mark, the
// zero-byte pattern of UTF-16 and UTF-32, UTF-8 validity, the Japanese codes, then
// the detector for the encodings of other countries), so that what the list says is
// what the printout will read the file as, for all but files that change their code
// after their head.

#include "conv/FileConv.h"
#include "conv/UnicodeText.h"

#include <QByteArray>
#include <QString>

#include <string_view>

// The converter settings the guess follows. They live on the user-interface
// thread; a guess made on another thread takes a copy.
struct TEncodingGuessSettings {
  bool DetectUnicode = true;
  QString InputEncoding; // empty or "auto": detect
  int ConverterIndex = 0;
  int ConverterCode = 0; // the chosen input code of the current converter
  // The kit's own detection of a line, when the kit is current and loaded.
  TLineDetector Detect = nullptr;
  static TEncodingGuessSettings Current();
};

// The one shown name of an encoding: "UTF-8", "UTF-16LE", ..., the charset's
// standard name, or for the Japanese way the input code's ("Shift_JIS" while
// undecided), and "ASCII" for text of ASCII alone without an escape, detected as
// such, which reads the same in all of them.
QString EncodingShownName(TTextEncoding encoding, int inputCode, const QByteArray& charset = {},
                          bool asciiOnly = false);

// The shown name of the encoding the head will be read in: "UTF-8", "UTF-16LE",
// "Shift_JIS", "EUC-JP", "windows-1252", ...; "ASCII" for a head of ASCII alone,
// which reads the same in all of them.
QString GuessEncodingName(std::string_view head, const TEncodingGuessSettings& settings);

// The shown name of an encoding the user named ("cp1252" shows as "windows-1252");
// empty when no converter knows the name, and for "auto".
QString ChosenEncodingName(const QString& name);
