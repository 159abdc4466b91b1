#pragma once
// Short-lived access to one section of the settings file in one direction, with the
// value encodings that every part keeping settings shares.

#include "platform/Font.h"
#include "platform/IniFile.h"
#include "settings/ValueKind.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>

enum TConfigMode : std::uint8_t { cmRead = 0, cmWrite = 1 };

// The keys of a font sub-section, in the order WriteFont writes them, with what each
// can take. The style keys follow the bits of TFontStyle.
struct TFontKey {
  const char* Key;
  TValueKind Kind;
  int Min = 0;
  int Max = 0;
};
enum TFontKeyIndex : int {
  fkTypeFace,
  fkSize,
  fkCharset,
  fkPitch,
  fkBold,
  fkItalic,
  fkUnderline,
  fkStrikeOut
};
// No face prints larger: a thousand points is taller than a sheet of A4.
constexpr int MaxFontSize = 999;
inline constexpr TFontKey FontKeys[] = {
    {"TypeFace", vkFace},
    {"Size", vkInteger, 1, MaxFontSize},
    {"Charset", vkInteger, 0, UINT8_MAX},
    {"Pitch", vkInteger, fpDefault, fpFixed},
    {"Style.Bold", vkBool},
    {"Style.Italic", vkBool},
    {"Style.Underline", vkBool},
    {"Style.StrikeOut", vkBool},
};
static_assert(std::size(FontKeys) == fkStrikeOut + 1);

// A rectangle as the settings keep it: right and bottom lie just outside it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TRect&) const = default;

  // Right and bottom stop at the largest int: a rectangle reaching the end of the
  // coordinates has no side just outside it.
  static TRect FromQRect(const QRect& r);
  // The largest size of a widget (Qt's QWIDGETSIZE_MAX, out of reach of this layer).
  static constexpr int MaxCoordinate = (1 << 24) - 1;
  // Nothing when a side lies further out than MaxCoordinate: a
  // hand-edited file can hold any four integers, and Qt's own rectangle arithmetic
  // (intersections, sizes) wraps around near the ends of an int.
  std::optional<QRect> ToQRect() const;
};

// The available area (the screen less its panels) of the screen that shows most of
// rect, or of the primary screen when none shows any of it; empty without screens.
QRect AvailableAreaFor(const QRect& rect);
// rect with its width and height limited to area's; its place is left alone.
QRect LimitSizeToArea(const QRect& rect, const QRect& area);
// rect moved, at its size, as little as makes it lie within area; a rect wider or
// taller than area keeps its left or top edge on area's. Empty area: rect as it is.
QRect MoveIntoArea(const QRect& rect, const QRect& area);

// The comma text of a string list, both ways (used for string lists and rectangles).
QString ListToCommaText(const QStringList& list);
QStringList CommaTextToList(const QString& text);

class TConfigIo {
public:
  // Makes the INI file object for IniFileName(); the file is neither opened nor read.
  TConfigIo(const QString& section, TConfigMode mode);
  ~TConfigIo();
  TConfigIo(const TConfigIo&) = delete;
  TConfigIo& operator=(const TConfigIo&) = delete;

  TConfigMode Mode() const { return FMode; }
  const QString& Section() const { return FSection; }

  // Plain reads; each requires cmRead. A missing or unreadable value gives def.
  bool ReadBool(const QString& key, bool def);
  int ReadInteger(const QString& key, int def);
  QString ReadString(const QString& key, const QString& def);
  // Clears list and fills it from the key's list text; a missing key gives an empty list.
  void ReadStrings(const QString& key, QStringList& list);
  // True when the sub-section "<section>.<key>" holds a face and a size other than 0;
  // otherwise false and font is untouched.
  bool ReadFont(const QString& key, TFont& font);

  // Plain writes; each requires cmWrite. The file is changed before they return.
  void WriteBool(const QString& key, bool value);
  void WriteInteger(const QString& key, int value);
  // Encloses value in double quotes, so blanks at its ends survive.
  void WriteString(const QString& key, const QString& value);
  void WriteStrings(const QString& key, const QStringList& list);
  void WriteFont(const QString& key, const TFont& font);

  // "left,top,right,bottom" through ReadString / WriteString and their modes.
  void WriteRect(const QString& key, const TRect& rect);
  // False when fewer than four items are stored (rect untouched) or an item is no
  // integer (the sides before it already stored).
  bool ReadRect(const QString& key, TRect& rect);

  // Read the key into value in cmRead, write value to the key in cmWrite.
  void ExchangeBool(const QString& key, bool& value, bool def);
  void ExchangeInteger(const QString& key, int& value, int def);
  void ExchangeString(const QString& key, QString& value, const QString& def);
  void ExchangeStrings(const QString& key, QStringList& list);

  // A one-byte setting (an enumeration) is kept as an integer; reading stores only
  // its low 8 bits.
  template <typename T>
  requires(sizeof(T) == 1 &&
           (std::is_enum_v<T> ||
            std::is_integral_v<T>)&&!std::is_same_v<T, bool>) void ExchangeInteger(const QString& key,
                                                                                   T& value, int def) {
    if (FMode == cmRead)
      value = static_cast<T>(static_cast<std::uint8_t>(ReadInteger(key, def)));
    else if (FMode == cmWrite)
      WriteInteger(key, static_cast<int>(static_cast<std::uint8_t>(value)));
  }

private:
  TConfigMode FMode;
  std::unique_ptr<TIniFile> FIniFile;
  QString FSection;
};
