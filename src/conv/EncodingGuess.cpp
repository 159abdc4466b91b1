/*
 * Turns an encoding, whether named by the user or guessed from a file's first bytes, into the name
 * shown for it. GuessEncodingName runs its tests in a fixed order and the first one that answers
 * wins, so a test moved up or down changes the result for files that would satisfy two of them.
 * The converter settings arrive as a TEncodingGuessSettings, which Current() fills from the
 * converter registry, and the guess itself reads nothing from that registry.
 */
#include "conv/EncodingGuess.h"

#include "conv/Charset.h"
#include "conv/FileConv.h"
#include "conv/InputFormat.h"
#include "conv/UnicodeText.h"

#include <algorithm>

// Only teLegacy leaves the switch, so inputCode and asciiOnly count for it alone. jcAuto and
// jcSjis both end at Shift_JIS.
QString EncodingShownName(TTextEncoding encoding, int inputCode, const QByteArray& charset, bool asciiOnly) {
  switch (encoding) {
  case teUtf8:
    return QStringLiteral("UTF-8");
  case teUtf16LE:
    return QStringLiteral("UTF-16LE");
  case teUtf16BE:
    return QStringLiteral("UTF-16BE");
  case teUtf32LE:
    return QStringLiteral("UTF-32LE");
  case teUtf32BE:
    return QStringLiteral("UTF-32BE");
  case teCharset:
    return CharsetDisplayName(charset);
  case teLegacy:
    break;
  }
  if (asciiOnly) return QStringLiteral("ASCII");
  return inputCode == jcJis ? QStringLiteral("ISO-2022-JP")
         : inputCode == jcEuc ? QStringLiteral("EUC-JP")
                              : QStringLiteral("Shift_JIS");
}

namespace {

// The jcAuto is a filler, as the input code is not read for Unicode. teCharset must not come here,
// since no charset name is passed on.
QString UnicodeName(TTextEncoding e) {
  return EncodingShownName(e, jcAuto);
}

QString JapaneseName(int code) {
  return EncodingShownName(teLegacy, code);
}

} // namespace

TEncodingGuessSettings TEncodingGuessSettings::Current() {
  TEncodingGuessSettings s;
  s.DetectUnicode = GetDetectUnicode();
  s.InputEncoding = GetInputEncoding();
  s.ConverterIndex = GetCurrentConverter();
  s.ConverterCode = GetConverterCode(GetCurrentConverter());
  if (s.ConverterIndex == 1) s.Detect = GetLineDetector();
  return s;
}

QString ChosenEncodingName(const QString& name) {
  const TEncodingChoice choice = ResolveEncoding(name);
  switch (choice.Kind) {
  case neAuto:
  case neUnknown:
    return {};
  case neShiftJis:
    return QStringLiteral("Shift_JIS");
  case neUtf8:
    return QStringLiteral("UTF-8");
  case neUtf16LE:
    return QStringLiteral("UTF-16LE");
  case neUtf16BE:
    return QStringLiteral("UTF-16BE");
  case neUtf16:
    return QStringLiteral("UTF-16");
  case neUtf32LE:
    return QStringLiteral("UTF-32LE");
  case neUtf32BE:
    return QStringLiteral("UTF-32BE");
  case neUtf32:
    return QStringLiteral("UTF-32");
  case neCharset:
    return CharsetDisplayName(choice.Charset);
  }
  // Reached only by a Kind outside the enumeration.
  return {};
}

QString GuessEncodingName(std::string_view head, const TEncodingGuessSettings& settings) {
  head = head.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(InputHeadSize, head.size())));
  // An unknown name comes back empty just as "auto" does, so it falls through to detection.
  if (const QString named = ChosenEncodingName(settings.InputEncoding); !named.isEmpty()) return named;
  const auto legacy = [&]() -> QString {
    if (settings.ConverterIndex == 1 && settings.ConverterCode != jcAuto)
      return JapaneseName(settings.ConverterCode);
    if (settings.ConverterIndex != 1 || !settings.Detect) return JapaneseName(jcSjis);
    // Line by line until a line decides, as the converter reads the file.
    std::size_t pos = 0;
    // In "ab\r\ncd" the lines are "ab", an empty one between CR and LF, and "cd".
    while (pos < head.size()) {
      std::size_t end = head.find_first_of("\r\n\f", pos);
      if (end == std::string_view::npos) end = head.size();
      // The kit sees the line as a C string, as the converter gives it.
      const std::string line(head.substr(pos, end - pos));
      if (const int code = settings.Detect(line.c_str(), jcAuto); code != jcAuto) return JapaneseName(code);
      pos = end + 1;
    }
    return JapaneseName(jcSjis);
  };
  // With Unicode detection off, the detector for other countries' encodings and the "ASCII" answer
  // are skipped too.
  if (!settings.DetectUnicode) return legacy();
  const TByteOrderMark bom = DetectByteOrderMark(head.substr(0, 4));
  if (bom.Encoding != teLegacy) return UnicodeName(bom.Encoding);
  // This has to precede the ASCII test: "A" in UTF-16LE is 41 00, and both bytes are below 0x80.
  switch (DetectUnitPattern(head)) {
  case upUtf16LE:
    return UnicodeName(teUtf16LE);
  case upUtf16BE:
    return UnicodeName(teUtf16BE);
  case upUtf32LE:
    return UnicodeName(teUtf32LE);
  case upUtf32BE:
    return UnicodeName(teUtf32BE);
  case upNone:
    break;
  }
  TUtf8Checker checker;
  checker.Feed(head.data(), head.size(), 0);
  // ISO-2022-JP is made of ASCII bytes; its escapes tell it.
  if (checker.FirstNonAscii() < 0)
    return head.find('\x1b') == std::string_view::npos ? EncodingShownName(teLegacy, jcAuto, {}, true)
                                                       : legacy();
  if (IsUtf8Decided(checker)) return UnicodeName(teUtf8);
  // A fixed input code means Japanese, so the detector is asked only under jcAuto. FirstNonAscii()
  // is not negative here, which makes the cast below valid.
  if (settings.ConverterCode == jcAuto) {
    const QByteArray charset =
        DetectLegacyCharset(head.substr(static_cast<std::size_t>(checker.FirstNonAscii())));
    if (!charset.isEmpty()) return CharsetDisplayName(charset);
  }
  return legacy();
}
