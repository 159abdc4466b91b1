// Loading and saving the print options: the settings file's section "Format" and
// its four font sub-sections, key by key as PrintOptionKeys lists them.

#include "options/PrintOptions.h"

#include "options/PrintOptionKeys.h"
#include "platform/SysUtils.h"
#include "settings/ConfigMan.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Loading never fails: a key that is missing or does not parse loads as its default.
void LoadKey(TConfigIo& io, const TPrintOptionKey& key, TPrintOptions& options) {
  const QString name = key.Name();
  const TOptionValue def = key.Default();
  TOptionValue value = def;
  bool keep = false;
  std::visit(
      [&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, bool>) {
          value = io.ReadBool(name, d);
        } else if constexpr (std::is_same_v<T, int>) {
          int n = io.ReadInteger(name, d);
          if (!key.InRange(n)) {
            switch (key.OutOfRange) {
            case orKeep:
              break;
            case orClamp:
              n = std::clamp(n, key.Min, key.Max);
              break;
            case orCapAtMax:
              n = std::min(n, key.Max);
              break;
            case orDefault:
              n = d;
              break;
            }
          }
          value = n;
        } else if constexpr (std::is_same_v<T, TLength>) {
          // A length that does not parse takes its default, not the value held before.
          try {
            const TLength length = TextToLength(io.ReadString(name, QString()));
            if (std::isfinite(length.Value) && (key.OutOfRange != orDefault || key.InRange(length)))
              value = length;
          } catch (const EConvertError&) {
          }
        } else if constexpr (std::is_same_v<T, QString>) {
          value = io.ReadString(name, d);
        } else {
          // A font that is not stored keeps what it was (after start-up the default face).
          TFont font;
          keep = !io.ReadFont(name, font);
          value = std::optional<TFont>(font);
        }
      },
      def);
  if (!keep) key.Access.Set(options, value);
}

void SaveKey(TConfigIo& io, const TPrintOptionKey& key, const TPrintOptions& options) {
  const QString name = key.Name();
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>)
          io.WriteBool(name, v);
        else if constexpr (std::is_same_v<T, int>)
          io.WriteInteger(name, v);
        else if constexpr (std::is_same_v<T, TLength>)
          io.WriteString(name, LengthToText(v));
        else if constexpr (std::is_same_v<T, QString>)
          io.WriteString(name, v);
        else if (v) // an absent font writes nothing
          io.WriteFont(name, *v);
      },
      key.Access.Get(options));
}

} // namespace

void TPrintOptions::LoadOptions() {
  TConfigIo io(QLatin1String(PrintOptionsSection), cmRead);
  ExchangeOptions(io);
}

void TPrintOptions::SaveOptions() {
  TConfigIo io(QLatin1String(PrintOptionsSection), cmWrite);
  ExchangeOptions(io);
}

void TPrintOptions::ExchangeOptions(TConfigIo& io) {
  for (const TPrintOptionKey& key : PrintOptionKeys()) {
    if (io.Mode() == cmRead)
      LoadKey(io, key, *this);
    else if (io.Mode() == cmWrite)
      SaveKey(io, key, *this);
  }
}
