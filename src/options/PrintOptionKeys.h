#pragma once
// The keys of the settings file's section "Format", one row a key in the order the
// file holds them: its kind, its range, and how it reaches its TPrintOptions field.
// The persistence reads and writes through these rows and "--set" checks keys and
// values through them, so a key added to the print options is added here, one row.

#include "options/PrintOptions.h"
#include "settings/ValueKind.h"

#include <QString>

#include <optional>
#include <span>
#include <variant>

inline constexpr char PrintOptionsSection[] = "Format";

// What a load does with a stored value outside the key's range ("--set" refuses it).
enum TOutOfRange : std::uint8_t {
  orKeep,     // taken as stored; an enumeration keeps the low 8 bits of the number
  orClamp,    // moved to the nearer end of the range
  orCapAtMax, // lowered to Max; below Min it stays as stored
  orDefault,  // the key's default
};

// A key's value as the file encodes it: a boolean, an integer, a length, a text (byte
// texts in their file form), or a font sub-section (none: an absent font).
using TOptionValue = std::variant<bool, int, TLength, QString, std::optional<TFont>>;

struct TOptionAccess {
  TOptionValue (*Get)(const TPrintOptions&);
  void (*Set)(TPrintOptions&, const TOptionValue&);
};

struct TPrintOptionKey {
  const char* Key;
  TValueKind Kind;
  // Integers: the least and the largest value. Lengths: the least value, in any
  // unit, and the largest in millimetres (0: none).
  int Min;
  int Max;
  TOutOfRange OutOfRange;
  TOptionAccess Access;

  QString Name() const { return QLatin1String(Key); }
  // The value the field holds in a new TPrintOptions: a key missing from the file
  // loads as that.
  TOptionValue Default() const;
  bool InRange(int value) const;
  bool InRange(const TLength& length) const;
};

std::span<const TPrintOptionKey> PrintOptionKeys();

// The thickest rule "--set" takes.
inline constexpr int MaxRuleWidthMM = 5;
double LengthInMillimetres(const TLength& length);

// Byte texts (kinsoku strings and character classes) are CP932 in memory and UTF-8
// in the file.
QString BytesToSettingText(std::string_view bytes);
std::string SettingTextToBytes(const QString& text);
