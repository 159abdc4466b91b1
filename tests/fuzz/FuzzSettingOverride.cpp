// The "--set SECTION.KEY=VALUE" parser on any text: an override is taken or refused
// with an Exception, never anything else; one taken names a known key and reads back
// as itself, and its value is one the key's own check takes again.
#include "settings/SettingOverrides.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_settingoverride";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TSettingOverride o;
  try {
    o = ParseSettingOverride(text);
  } catch (const Exception&) {
    return 0;
  }
  if (o.Section.isEmpty() || o.Key.isEmpty()) std::abort();
  if (!KnownSettingKeys().contains(o.Section + u'.' + o.Key)) std::abort();
  try {
    // The names come back in the known key's letter case, the value as given.
    if (!(ParseSettingOverride(o.Section + u'.' + o.Key + u'=' + o.Value) == o)) std::abort();
  } catch (const Exception&) {
    std::abort();
  }
  return 0;
}
