#pragma once
// What a settings key can take, as "--set SECTION.KEY=VALUE" checks it. A new kind
// of value gets an enumerator here and a case in the check of SettingOverrides.cpp.

#include <cstdint>

enum TValueKind : std::uint8_t {
  vkBool,          // 0 or 1
  vkInteger,       // an integer from the key's Min to its Max
  vkLength,        // a number with its unit, at least the key's Min: "1.5cm", "6pt"
  vkText,          // anything, a list of masks or characters included
  vkFace,          // a font's face name, not empty
  vkConvType,      // an input code of the conversion kit
  vkFormatNumber,  // a format with one %d
  vkFormatTotal,   // a format with two %d: the page and the page count
  vkFormatName,    // a format with one %s
  vkPagesPerSheet, // 1, 2 or 4
  vkLanguage,      // empty, or a language the highlighter knows
  vkEncoding,      // "auto", or an encoding the charset converter knows
  vkFont,          // a font sub-section: its own keys take the values, never the key itself
  vkLineRange,     // empty, "FROM-TO", "FROM-" or "-TO": lines counted from 1
};
