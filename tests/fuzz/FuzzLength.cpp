// The length parser on any text: a length is read or refused with EConvertError, and
// a length that was read writes out as text that reads back to the same text.
#include "options/PrintOptions.h"
#include "platform/SysUtils.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TLength length;
  try {
    length = TextToLength(text);
  } catch (const EConvertError&) {
    return 0;
  }
  if (length.Unit > luPoint) std::abort();
  const QString written = LengthToText(length);
  try {
    if (LengthToText(TextToLength(written)) != written) std::abort();
  } catch (const EConvertError&) {
    // What the program wrote itself it must be able to read again.
    std::abort();
  }
  return 0;
}
