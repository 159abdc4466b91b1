// Section "JConvert" of the settings file: the current converter and the input code
// chosen for it.

#include "settings/ConfigMan.h"
#include "conv/FileConv.h"

void LoadConverterSettings() {
  TConfigIo io(QStringLiteral("JConvert"), cmRead);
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
  TConfigIo io(QStringLiteral("JConvert"), cmWrite);
  const std::uint8_t index = GetCurrentConverter();
  io.WriteInteger(QStringLiteral("DllIndex"), index);
  if (IsConverterAvailable(index)) io.WriteInteger(QStringLiteral("ConvType"), GetConverterCode(index));
}
