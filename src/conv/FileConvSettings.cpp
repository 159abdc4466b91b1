// Section "JConvert" of the settings file: the current converter, the input code
// chosen for it, and whether UTF-8 and UTF-16 files are recognised.

#include "settings/ConfigMan.h"
#include "conv/Charset.h"
#include "conv/FileConv.h"

namespace {
const QString DetectUnicodeKey = QStringLiteral("DetectUnicode");
const QString EncodingKey = QStringLiteral("Encoding");
} // namespace

void LoadConverterSettings() {
  TConfigIo io(QStringLiteral("JConvert"), cmRead);
  SetDetectUnicode(io.ReadBool(DetectUnicodeKey, true));
  // A name no converter knows reads as detection, as anything unreadable takes its
  // default.
  const QString encoding = io.ReadString(EncodingKey, QStringLiteral("auto"));
  const TNamedEncoding kind = ResolveEncoding(encoding).Kind;
  SetInputEncoding(kind == neAuto || kind == neUnknown ? QString() : encoding.trimmed());
  const int index = io.ReadInteger(QStringLiteral("DllIndex"), -1);
  // Asking whether the converter is available loads its library; a converter that
  // cannot load never becomes current, and a code it does not offer is ignored.
  if ((index == 0 || index == 1) && IsConverterAvailable(index)) {
    SetCurrentConverter(static_cast<std::uint8_t>(index));
    const int code = io.ReadInteger(QStringLiteral("ConvType"), -1);
    if (IsConverterCodeValid(index, code)) SetConverterCode(static_cast<std::uint8_t>(index), code);
  }
}

void SaveConverterSettings() {
  // The switch is written when it is off or was stored before: the file of a user
  // who never turned it off stays as it was.
  const bool detect = GetDetectUnicode();
  const bool stored =
      !TConfigIo(QStringLiteral("JConvert"), cmRead).ReadString(DetectUnicodeKey, {}).isEmpty();
  const QString encoding = GetInputEncoding();
  const bool encodingStored =
      !TConfigIo(QStringLiteral("JConvert"), cmRead).ReadString(EncodingKey, {}).isEmpty();
  TConfigIo io(QStringLiteral("JConvert"), cmWrite);
  const std::uint8_t index = GetCurrentConverter();
  io.WriteInteger(QStringLiteral("DllIndex"), index);
  if (IsConverterAvailable(index)) io.WriteInteger(QStringLiteral("ConvType"), GetConverterCode(index));
  if (!detect || stored) io.WriteBool(DetectUnicodeKey, detect);
  // Likewise the encoding: written when one is named or one was stored.
  if (!encoding.isEmpty() || encodingStored)
    io.WriteString(EncodingKey, encoding.isEmpty() ? QStringLiteral("auto") : encoding);
}
