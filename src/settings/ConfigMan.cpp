/*
 * Turns settings values into INI text and back, and fits rectangles to the screens at hand. A
 * TConfigIo is bound to one section and one direction: the plain reads assert cmRead, the plain
 * writes cmWrite, and the Exchange methods pick between them by the mode, so that one list of
 * calls can serve loading and saving. Lists and rectangles share the comma text; a font goes to a
 * sub-section, reached by changing FSection while the call lasts.
 */
#include "settings/ConfigMan.h"

#include "platform/SysUtils.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>
#include <climits>

// ---- List text ----

namespace {

// Tabs and line ends separate items just as a space does. NUL is left out because CommaTextToList
// has already cut the text there.
bool IsListBlank(QChar c) {
  return c.unicode() >= 0x01 && c.unicode() <= 0x20;
}

// Covers the characters that would end or split an unquoted item in CommaTextToList. An empty item
// among others needs no quotes: "a,,b" reads back as three items.
bool NeedsQuotes(const QString& item) {
  for (QChar c : item)
    if (c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char(',')) return true;
  return false;
}

} // namespace

QString ListToCommaText(const QStringList& list) {
  if (list.isEmpty()) return {};
  // One empty item must stay distinguishable from an empty list.
  if (list.size() == 1 && list.front().isEmpty()) return QStringLiteral("\"\"");
  QString text;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (i > 0) text += QLatin1Char(',');
    const QString& item = list[i];
    if (NeedsQuotes(item)) {
      QString quoted = item;
      // Inner quotes are doubled before the outer pair goes on, so that the reader can tell them
      // from the closing one: the item 5" x becomes "5"" x".
      quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      text += QLatin1Char('"') + quoted + QLatin1Char('"');
    } else {
      text += item;
    }
  }
  return text;
}

QStringList CommaTextToList(const QString& fullText) {
  // A NUL ends the text, as it ends the platform's character buffers.
  const qsizetype nul = fullText.indexOf(QChar(0));
  const QStringView text = nul >= 0 ? QStringView(fullText).first(nul) : QStringView(fullText);
  const qsizetype n = text.size();
  QStringList list;
  qsizetype p = 0;
  auto skipBlanks = [&] {
    while (p < n && IsListBlank(text[p]))
      ++p;
  };
  skipBlanks();
  // Each round takes one item and at most one comma after it. The comma is optional, so blanks
  // alone separate items too: a b gives two. An item that is empty because p stands on a comma
  // still moves on, past that comma.
  while (p < n) {
    QString item;
    if (text[p] == QLatin1Char('"')) {
      // Runs to the matching quote, a doubled quote standing for one; to the end of
      // the text when no quote closes it.
      ++p;
      while (p < n) {
        if (text[p] == QLatin1Char('"')) {
          if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
            item += QLatin1Char('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const qsizetype start = p;
      while (p < n && text[p].unicode() > 0x20 && text[p] != QLatin1Char(','))
        ++p;
      item = text.sliced(start, p - start).toString();
    }
    list.append(item);
    skipBlanks();
    if (p < n && text[p] == QLatin1Char(',')) {
      // The loop ends with the text, so the empty item after a final comma is added here: "a,"
      // gives "a" and an empty item. A comma followed by blanks up to the end adds none.
      if (p == n - 1) list.append(QString());
      ++p;
      skipBlanks();
    }
  }
  return list;
}

// ---- TConfigIo ----

TConfigIo::TConfigIo(const QString& section, TConfigMode mode)
    : FMode(mode), FIniFile(std::make_unique<TIniFile>(IniFileName())), FSection(section) {}

TConfigIo::~TConfigIo() = default;

bool TConfigIo::ReadBool(const QString& key, bool def) {
  TESS_ASSERT(FMode == cmRead, "");
  return FIniFile->ReadBool(FSection, key, def);
}

int TConfigIo::ReadInteger(const QString& key, int def) {
  TESS_ASSERT(FMode == cmRead, "");
  return FIniFile->ReadInteger(FSection, key, def);
}

QString TConfigIo::ReadString(const QString& key, const QString& def) {
  TESS_ASSERT(FMode == cmRead, "");
  return FIniFile->ReadString(FSection, key, def);
}

void TConfigIo::ReadStrings(const QString& key, QStringList& list) {
  TESS_ASSERT(FMode == cmRead, "");
  list = CommaTextToList(FIniFile->ReadString(FSection, key, QString()));
}

namespace {

QString FontKeyName(int index) {
  return QLatin1String(FontKeys[index].Key);
}

// The style keys in the order of the style bits.
static_assert(fsBold == 1 << (fkBold - fkBold) && fsItalic == 1 << (fkItalic - fkBold) &&
              fsUnderline == 1 << (fkUnderline - fkBold) && fsStrikeOut == 1 << (fkStrikeOut - fkBold));
// The distance from fkBold is the bit number: fkItalic is one further, giving 2, and fkStrikeOut
// three further, giving 8.
std::uint8_t StyleBitOf(int index) {
  return static_cast<std::uint8_t>(1u << (index - fkBold));
}

} // namespace

bool TConfigIo::ReadFont(const QString& key, TFont& font) {
  TESS_ASSERT(FMode == cmRead, "");
  const QString saved = FSection;
  // ReadString and its fellows work on FSection, so it is switched for the call. The guard puts it
  // back on the early return as well; otherwise later reads would go to the font's sub-section.
  const auto restore = qScopeGuard([&] { FSection = saved; });
  FSection = saved + QLatin1Char('.') + key;
  const QString face = ReadString(FontKeyName(fkTypeFace), QString());
  const int size = ReadInteger(FontKeyName(fkSize), 0);
  // Tested before the first assignment, so the caller's font is either replaced as a whole or kept
  // as it was.
  if (face.isEmpty() || size == 0) return false;
  font.Name = face;
  font.Size = size;
  // The cast keeps the low 8 bits: a stored 300 becomes 44.
  font.Charset = static_cast<std::uint8_t>(ReadInteger(FontKeyName(fkCharset), 0));
  font.Pitch = static_cast<std::uint8_t>(ReadInteger(FontKeyName(fkPitch), 0));
  std::uint8_t style = 0;
  for (int k = fkBold; k <= fkStrikeOut; ++k)
    if (ReadBool(FontKeyName(k), false)) style |= StyleBitOf(k);
  font.Style = style;
  return true;
}

void TConfigIo::WriteBool(const QString& key, bool value) {
  TESS_ASSERT(FMode == cmWrite, "");
  FIniFile->WriteBool(FSection, key, value);
}

void TConfigIo::WriteInteger(const QString& key, int value) {
  TESS_ASSERT(FMode == cmWrite, "");
  FIniFile->WriteInteger(FSection, key, value);
}

void TConfigIo::WriteString(const QString& key, const QString& value) {
  TESS_ASSERT(FMode == cmWrite, "");
  // The added pair goes around whatever quotes the value already has: the list text "a b",c is
  // written as ""a b",c".
  FIniFile->WriteString(FSection, key, QLatin1Char('"') + value + QLatin1Char('"'));
}

void TConfigIo::WriteStrings(const QString& key, const QStringList& list) {
  TESS_ASSERT(FMode == cmWrite, "");
  WriteString(key, ListToCommaText(list));
}

void TConfigIo::WriteFont(const QString& key, const TFont& font) {
  TESS_ASSERT(FMode == cmWrite, "");
  const QString saved = FSection;
  const auto restore = qScopeGuard([&] { FSection = saved; });
  FSection = saved + QLatin1Char('.') + key;
  WriteString(FontKeyName(fkTypeFace), font.Name);
  WriteInteger(FontKeyName(fkSize), font.Size);
  WriteInteger(FontKeyName(fkCharset), font.Charset);
  WriteInteger(FontKeyName(fkPitch), font.Pitch);
  for (int k = fkBold; k <= fkStrikeOut; ++k)
    WriteBool(FontKeyName(k), font.Style & StyleBitOf(k));
}

// QRect::right() is the last column inside, so the far side is taken from start plus length: left
// 10 and width 100 give Right 110, not 109. The sum is made in 64 bits, as it could pass the
// largest int before it is limited.
TRect TRect::FromQRect(const QRect& r) {
  const auto end = [](int start, int length) {
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(start) + length, INT_MAX));
  };
  return {r.left(), r.top(), end(r.left(), r.width()), end(r.top(), r.height())};
}

// The bounds are checked, not the order of the sides: a Right less than Left comes back as a
// rectangle of negative width, and four zeros as an empty one.
std::optional<QRect> TRect::ToQRect() const {
  for (const int side : {Left, Top, Right, Bottom})
    if (side < -MaxCoordinate || side > MaxCoordinate) return std::nullopt;
  // Within those bounds a width or height cannot overflow.
  return QRect(Left, Top, Right - Left, Bottom - Top);
}

QRect AvailableAreaFor(const QRect& rect) {
  const QScreen* best = nullptr;
  qint64 bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect shown = rect.intersected(screen->geometry());
    const qint64 area = static_cast<qint64>(shown.width()) * shown.height();
    // Overlap is measured on the whole screen, so a rect hidden under a panel still counts for
    // that screen. On equal areas the screen listed first stays.
    if (!shown.isEmpty() && area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (!best) best = QGuiApplication::primaryScreen();
  return best ? best->availableGeometry() : QRect();
}

// The result can still reach outside area. Limit first, then move: with an area of 1920 by 1040 at
// (0, 0), a rect of 2500 by 800 at (1000, 500) is cut to 1920 by 800, and MoveIntoArea then puts
// it at (0, 240).
QRect LimitSizeToArea(const QRect& rect, const QRect& area) {
  if (area.isEmpty()) return rect;
  return QRect(rect.topLeft(),
               QSize(std::min(rect.width(), area.width()), std::min(rect.height(), area.height())));
}

QRect MoveIntoArea(const QRect& rect, const QRect& area) {
  if (area.isEmpty()) return rect;
  QRect moved = rect;
  // Far edges first, so that the near ones win where the rect does not fit.
  if (moved.right() > area.right()) moved.moveRight(area.right());
  if (moved.bottom() > area.bottom()) moved.moveBottom(area.bottom());
  if (moved.left() < area.left()) moved.moveLeft(area.left());
  if (moved.top() < area.top()) moved.moveTop(area.top());
  return moved;
}

void TConfigIo::WriteRect(const QString& key, const TRect& rect) {
  WriteString(key,
              QStringLiteral("%1,%2,%3,%4").arg(rect.Left).arg(rect.Top).arg(rect.Right).arg(rect.Bottom));
}

bool TConfigIo::ReadRect(const QString& key, TRect& rect) {
  const QStringList items = CommaTextToList(ReadString(key, QString()));
  // A missing key ends here, as empty text has no items. Items after the fourth are ignored.
  if (items.size() < 4) return false;
  int* const sides[4] = {&rect.Left, &rect.Top, &rect.Right, &rect.Bottom};
  for (int i = 0; i < 4; ++i) {
    int value = 0;
    // With "1,2,x,4" Left and Top are already 1 and 2 when this returns, so a caller that needs
    // all or nothing should read into a copy.
    if (!TryStrToInt(items[i], value)) return false;
    *sides[i] = value;
  }
  return true;
}

// In cmRead value is always overwritten, by def when the key is missing; in cmWrite def plays no
// part.
void TConfigIo::ExchangeBool(const QString& key, bool& value, bool def) {
  if (FMode == cmRead)
    value = ReadBool(key, def);
  else if (FMode == cmWrite)
    WriteBool(key, value);
}

void TConfigIo::ExchangeInteger(const QString& key, int& value, int def) {
  if (FMode == cmRead)
    value = ReadInteger(key, def);
  else if (FMode == cmWrite)
    WriteInteger(key, value);
}

void TConfigIo::ExchangeString(const QString& key, QString& value, const QString& def) {
  if (FMode == cmRead)
    value = ReadString(key, def);
  else if (FMode == cmWrite)
    WriteString(key, value);
}

// There is no default here: a missing key and a stored empty list both leave list empty, and a
// caller wanting a default has to fill it in.
void TConfigIo::ExchangeStrings(const QString& key, QStringList& list) {
  if (FMode == cmRead)
    ReadStrings(key, list);
  else if (FMode == cmWrite)
    WriteStrings(key, list);
}
