// Checked formatting, date-time patterns and number conversion. Format strings and
// date patterns come from the settings file, so every path here must survive any
// text: output is built character by character, never through printf.

#include "platform/SysUtils.h"

#include "res/Strings.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace {

// The run-time library's own messages. They are built without Format, which raises
// some of them.
QString WithText(const QString& message, const QString& text) {
  QString result = message;
  return result.replace(QLatin1String("%s"), text);
}
QString InvalidFormatText(const QString& format) {
  return WithText(Str::InvalidFormat(), format);
}
QString ArgumentMissingText(const QString& format) {
  return WithText(Str::FormatArgumentMissing(), format);
}
QString NotAFloatText(const QString& text) {
  return WithText(Str::NotAFloat(), text);
}
QString NotAnIntegerText(const QString& text) {
  return WithText(Str::NotAnInteger(), text);
}

// A width, precision or index beyond this is a broken format, not a request for a
// gigabyte of blanks.
constexpr qint64 MaxFormatNumber = 65536;

// Long format strings are cut in messages so that an error box stays readable.
QString FormatExcerpt(const QString& format) {
  constexpr qsizetype MaxChars = 40;
  if (format.size() <= MaxChars) return format;
  qsizetype n = MaxChars;
  if (format[n - 1].isHighSurrogate()) --n;
  return format.left(n) + QStringLiteral("...");
}

bool IsAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

QString DecimalPoint(const QLocale& locale) {
  const QString point = locale.decimalPoint();
  return point.isEmpty() ? QStringLiteral(".") : point;
}

QString UnsignedDigits(quint64 value, int base) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, base);
  QString digits = QString::fromLatin1(buf, r.ptr - buf);
  return base == 16 ? digits.toUpper() : digits;
}

// Decimal digits of a magnitude: value = d.ddd x 10^Exponent; Digits is "0" for zero.
struct TDecimal {
  std::string Digits;
  int Exponent = 0;
};

// Every double has a finite decimal expansion of at most 767 significant digits.
// Rounding from it, half away from zero, gives 2.5 -> 3 as people round; to_chars
// at the final precision would tie to even and give 2.
TDecimal ExactDecimal(double value) {
  if (value == 0) return {"0", 0};
  char buf[800];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 766);
  const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = text.find('e');
  TDecimal d;
  d.Digits.reserve(e);
  for (char c : text.substr(0, e))
    if (c != '.') d.Digits += c;
  while (d.Digits.size() > 1 && d.Digits.back() == '0')
    d.Digits.pop_back();
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), d.Exponent);
  return d;
}

// At most `significant` digits (at least one), trailing zeros removed.
TDecimal Rounded(TDecimal d, int significant) {
  significant = std::max(significant, 1);
  if (d.Digits.size() > static_cast<std::size_t>(significant)) {
    const bool up = d.Digits[static_cast<std::size_t>(significant)] >= '5';
    d.Digits.resize(static_cast<std::size_t>(significant));
    if (up) {
      int i = significant - 1;
      while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9')
        d.Digits[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++d.Digits[static_cast<std::size_t>(i)];
      } else {
        d.Digits.insert(d.Digits.begin(), '1');
        ++d.Exponent;
      }
    }
  }
  while (d.Digits.size() > 1 && d.Digits.back() == '0')
    d.Digits.pop_back();
  return d;
}

std::optional<QString> NonFiniteText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  return std::nullopt;
}

QString SignOf(double value, const TDecimal& d) {
  return value < 0 && d.Digits != "0" ? QStringLiteral("-") : QString();
}

// Shortest of fixed and scientific notation with at most `precision` significant
// digits; fixed while the value has at most `precision` integer digits and is not
// below 0.00001. The exponent carries a sign only when negative ("1E20", "1E-6").
QString GeneralText(double value, int precision, const QLocale& locale) {
  if (const auto special = NonFiniteText(value)) return *special;
  const TDecimal d = Rounded(ExactDecimal(value), precision);
  if (d.Digits == "0") return QStringLiteral("0");
  const QString point = DecimalPoint(locale);
  const QString digits = QString::fromLatin1(d.Digits);
  const qsizetype n = digits.size();
  QString text = SignOf(value, d);
  if (d.Exponent >= precision || d.Exponent < -5) {
    text += digits[0];
    if (n > 1) text += point + digits.mid(1);
    text += QLatin1Char('E');
    if (d.Exponent < 0) text += QLatin1Char('-');
    text += QString::number(std::abs(d.Exponent));
  } else if (d.Exponent >= 0) {
    const qsizetype intDigits = d.Exponent + 1;
    if (n <= intDigits)
      text += digits + QString(intDigits - n, QLatin1Char('0'));
    else
      text += digits.left(intDigits) + point + digits.mid(intDigits);
  } else {
    text += QLatin1Char('0') + point + QString(-d.Exponent - 1, QLatin1Char('0')) + digits;
  }
  return text;
}

// "-d.dddE+ddd" with `precision` digits in all and at least three exponent digits.
QString ExponentText(double value, int precision, const QLocale& locale) {
  if (const auto special = NonFiniteText(value)) return *special;
  const TDecimal d = Rounded(ExactDecimal(value), precision);
  const QString digits = QString::fromLatin1(d.Digits).leftJustified(precision, QLatin1Char('0'));
  QString text = SignOf(value, d) + digits[0];
  if (precision > 1) text += DecimalPoint(locale) + digits.mid(1);
  text += QLatin1Char('E');
  text += QLatin1Char(d.Exponent < 0 ? '-' : '+');
  text += QString::number(std::abs(d.Exponent)).rightJustified(3, QLatin1Char('0'));
  return text;
}

// "-ddd.ddd" with `decimals` places, thousands grouped for "%n". Values with more
// than 18 integer digits switch to the exponent form.
QString FixedText(double value, int decimals, bool grouped, const QLocale& locale) {
  if (const auto special = NonFiniteText(value)) return *special;
  if (std::fabs(value) >= 1e18) return ExponentText(value, 15, locale);
  const TDecimal exact = ExactDecimal(value);
  const int significant = exact.Exponent + 1 + decimals;
  TDecimal d;
  if (significant > 0)
    d = Rounded(exact, significant);
  else if (significant == 0 && exact.Digits[0] >= '5')
    d = {"1", -decimals};
  else
    d = {"0", 0};
  auto digitAt = [&](int power) {
    const int k = d.Exponent - power;
    return k >= 0 && k < static_cast<int>(d.Digits.size())
               ? QLatin1Char(d.Digits[static_cast<std::size_t>(k)])
               : QLatin1Char('0');
  };
  QString intPart;
  for (int power = std::max(d.Exponent, 0); power >= 0; --power)
    intPart += digitAt(power);
  if (grouped) {
    const QString separator = locale.groupSeparator();
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
      intPart.insert(i, separator);
  }
  QString text = SignOf(value, d) + intPart;
  if (decimals > 0) {
    text += DecimalPoint(locale);
    for (int power = -1; power >= -decimals; --power)
      text += digitAt(power);
  }
  return text;
}

class TFormatter {
public:
  TFormatter(const QString& format, std::span<const TVarRec> args) : FFormat(format), FArgs(args) {}

  QString Run() {
    const qsizetype n = FFormat.size();
    while (FPos < n) {
      const qsizetype percent = FFormat.indexOf(QLatin1Char('%'), FPos);
      if (percent < 0) {
        FOut += QStringView(FFormat).mid(FPos);
        break;
      }
      FOut += QStringView(FFormat).mid(FPos, percent - FPos);
      FPos = percent + 1;
      if (AtEnd()) Invalid();
      if (FFormat[FPos] == u'%') {
        FOut += QLatin1Char('%');
        ++FPos;
        continue;
      }
      Specifier();
    }
    return FOut;
  }

private:
  const QString& FFormat;
  std::span<const TVarRec> FArgs;
  qsizetype FPos = 0;
  std::size_t FArgIndex = 0;
  QString FOut;

  [[noreturn]] void Invalid() const { throw EConvertError(InvalidFormatText(FormatExcerpt(FFormat))); }
  [[noreturn]] void Missing() const { throw EConvertError(ArgumentMissingText(FormatExcerpt(FFormat))); }

  bool AtEnd() const { return FPos >= FFormat.size(); }
  bool Next(char16_t c) const { return !AtEnd() && FFormat[FPos] == c; }

  const TVarRec& NextArg() {
    if (FArgIndex >= FArgs.size()) Missing();
    return FArgs[FArgIndex++];
  }

  // Digits or "*" (the next argument, which must be an integer).
  std::optional<qint64> Number() {
    if (Next(u'*')) {
      ++FPos;
      const TVarRec& arg = NextArg();
      if (!arg.IsInteger() || arg.Integer() > MaxFormatNumber) Invalid();
      return arg.Integer();
    }
    if (AtEnd() || !IsAsciiDigit(FFormat[FPos])) return std::nullopt;
    qint64 value = 0;
    while (!AtEnd() && IsAsciiDigit(FFormat[FPos])) {
      value = value * 10 + (FFormat[FPos].unicode() - u'0');
      if (value > MaxFormatNumber) Invalid();
      ++FPos;
    }
    return value;
  }

  // "%" [index ":"] ["-"] [width] ["." precision] type, after the "%".
  void Specifier() {
    std::optional<qint64> number = Number();
    if (number && Next(u':')) {
      ++FPos;
      if (*number < 0) Invalid();
      if (static_cast<quint64>(*number) >= FArgs.size()) Missing();
      FArgIndex = static_cast<std::size_t>(*number);
      number.reset();
    }
    bool left = false;
    if (!number) {
      if (Next(u'-')) {
        left = true;
        ++FPos;
      }
      number = Number();
    }
    // A negative width or precision from "*" asks for nothing.
    const qint64 width = std::max<qint64>(0, number.value_or(0));
    std::optional<qint64> precision;
    if (Next(u'.')) {
      ++FPos;
      precision = Number().value_or(0);
      if (*precision < 0) precision.reset();
    }
    if (AtEnd()) Invalid();
    const char16_t type = FFormat[FPos].toLower().unicode();
    ++FPos;
    if (type != u'd' && type != u'u' && type != u'x' && type != u's' && type != u'e' && type != u'f' &&
        type != u'g' && type != u'n')
      Invalid();
    const QString text = Convert(type, NextArg(), precision);
    if (text.size() >= width) {
      FOut += text;
    } else if (left) {
      FOut += text + QString(width - text.size(), QLatin1Char(' '));
    } else {
      FOut += QString(width - text.size(), QLatin1Char(' ')) + text;
    }
  }

  QString Convert(char16_t type, const TVarRec& arg, std::optional<qint64> precision) const {
    switch (type) {
    case u'd':
    case u'u':
    case u'x': {
      if (!arg.IsInteger()) Invalid();
      const qint64 v = arg.Integer();
      bool negative = false;
      quint64 magnitude;
      if (type == u'd') {
        negative = v < 0;
        magnitude = negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
      } else {
        // A negative 32-bit argument shows its 32-bit pattern, as it would in memory.
        magnitude = v < 0 && v >= std::numeric_limits<qint32>::min()
                        ? static_cast<quint32>(static_cast<qint32>(v))
                        : static_cast<quint64>(v);
      }
      QString digits = UnsignedDigits(magnitude, type == u'x' ? 16 : 10);
      if (precision && digits.size() < *precision) digits.prepend(QString(*precision - digits.size(), u'0'));
      return negative ? QLatin1Char('-') + digits : digits;
    }
    case u's': {
      if (!arg.IsString()) Invalid();
      const QString& s = arg.String();
      if (!precision || s.size() <= *precision) return s;
      qsizetype n = *precision;
      if (n > 0 && s[n - 1].isHighSurrogate()) --n;
      return s.left(n);
    }
    default: {
      if (!arg.IsFloat()) Invalid();
      const QLocale locale;
      const double v = arg.Float();
      switch (type) {
      case u'e':
        return ExponentText(v, static_cast<int>(std::clamp<qint64>(precision.value_or(15), 1, 18)), locale);
      case u'g':
        return GeneralText(v, static_cast<int>(std::clamp<qint64>(precision.value_or(15), 1, 18)), locale);
      default:
        return FixedText(v, static_cast<int>(std::min<qint64>(precision.value_or(2), 18)), type == u'n',
                         locale);
      }
    }
    }
  }
};

// Date-time patterns -------------------------------------------------------------

QString Padded(int value, int digits) {
  return QString::number(value).rightJustified(digits, QLatin1Char('0'));
}

// The first character of a locale format that is no field letter: "/" of
// "yyyy/MM/dd", ":" of "H:mm".
QString SeparatorOf(const QString& format, QChar fallback) {
  bool quoted = false;
  for (QChar c : format) {
    if (c == u'\'')
      quoted = !quoted;
    else if (!quoted && !c.isLetter() && !c.isSpace())
      return c;
  }
  return fallback;
}

// Qt's long time formats end in a time zone ("H時mm分ss秒 t"); a time of day
// printed on a page has none.
QString WithoutTimeZone(const QString& format) {
  QString result;
  bool quoted = false;
  for (QChar c : format) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    result += c;
  }
  return result.trimmed();
}

bool StartsWithNoCase(QStringView text, qsizetype pos, QLatin1StringView what) {
  return text.mid(pos).startsWith(what, Qt::CaseInsensitive);
}

class TDateTimeFormatter {
public:
  // An invalid date-time prints as the zero of the date-time type, 1899-12-30 00:00.
  explicit TDateTimeFormatter(const QDateTime& dateTime)
      : FDate(dateTime.isValid() ? dateTime.date() : QDate(1899, 12, 30)),
        FTime(dateTime.isValid() ? dateTime.time() : QTime(0, 0)) {}

  QString Run(QStringView pattern) {
    // An empty pattern prints the date and, unless it is midnight, the time.
    Append(pattern.isEmpty() ? QStringView(u"c") : pattern);
    return FOut;
  }

private:
  QLocale FLocale;
  QDate FDate;
  QTime FTime;
  QString FOut;

  // The Japanese eras with their first days; a date before the first one has no era
  // and counts its year as it is.
  struct TEra {
    QDate Start;
    QString Name;
  };
  static std::optional<TEra> EraOf(QDate date) {
    // Newest first, in the order of their names in the strings unit.
    static const QDate starts[] = {QDate(2019, 5, 1), QDate(1989, 1, 8), QDate(1926, 12, 25),
                                   QDate(1912, 7, 30), QDate(1868, 1, 1)};
    const QStringList names = Str::EraNames();
    for (qsizetype i = 0; i < std::ssize(starts) && i < names.size(); ++i)
      if (date >= starts[i]) return TEra{starts[i], names[i]};
    return std::nullopt;
  }

  QString ShortDate() const { return FLocale.toString(FDate, QLocale::ShortFormat); }
  QString LongDate() const { return FLocale.toString(FDate, QLocale::LongFormat); }
  QString ShortTime() const {
    return FLocale.toString(FTime, WithoutTimeZone(FLocale.timeFormat(QLocale::ShortFormat)));
  }
  QString LongTime() const {
    return FLocale.toString(FTime, WithoutTimeZone(FLocale.timeFormat(QLocale::LongFormat)));
  }

  // The hour is on the 12-hour clock when an am/pm marker follows before the next
  // hour field; the search stops at the first unquoted "a" either way.
  static bool TwelveHourAhead(QStringView p, qsizetype i) {
    bool quoted = false;
    for (; i < p.size(); ++i) {
      const QChar c = p[i];
      if ((c == u'a' || c == u'A') && !quoted)
        return StartsWithNoCase(p, i, QLatin1StringView("am/pm")) ||
               StartsWithNoCase(p, i, QLatin1StringView("a/p")) ||
               StartsWithNoCase(p, i, QLatin1StringView("ampm"));
      if (c == u'h' || c == u'H') return false;
      if (c == u'\'' || c == u'"') quoted = !quoted;
    }
    return false;
  }

  void Append(QStringView p) {
    char16_t lastToken = 0;
    qsizetype i = 0;
    while (i < p.size()) {
      const QChar starter = p[i];
      char16_t token = starter.unicode();
      if (token >= u'a' && token <= u'z') token -= 32;
      if (token >= u'A' && token <= u'Z') {
        // "m" right after an hour field means minutes.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      qsizetype count = 1;
      while (i + count < p.size() && p[i + count] == starter)
        ++count;
      switch (token) {
      case u'Y':
        FOut += count <= 2 ? Padded(FDate.year() % 100, 2) : Padded(FDate.year(), 4);
        break;
      case u'G': {
        const std::optional<TEra> era = EraOf(FDate);
        if (era) FOut += count == 1 ? era->Name.left(1) : era->Name;
        break;
      }
      case u'E': {
        const std::optional<TEra> era = EraOf(FDate);
        const int year = era ? FDate.year() - era->Start.year() + 1 : FDate.year();
        FOut += count == 1 ? QString::number(year) : Padded(year, 2);
        break;
      }
      case u'M':
        if (count == 1)
          FOut += QString::number(FDate.month());
        else if (count == 2)
          FOut += Padded(FDate.month(), 2);
        else if (count == 3)
          FOut += FLocale.monthName(FDate.month(), QLocale::ShortFormat);
        else
          FOut += FLocale.monthName(FDate.month(), QLocale::LongFormat);
        break;
      case u'D':
        if (count == 1)
          FOut += QString::number(FDate.day());
        else if (count == 2)
          FOut += Padded(FDate.day(), 2);
        else if (count == 3)
          FOut += FLocale.dayName(FDate.dayOfWeek(), QLocale::ShortFormat);
        else if (count == 4)
          FOut += FLocale.dayName(FDate.dayOfWeek(), QLocale::LongFormat);
        else if (count == 5)
          FOut += ShortDate();
        else
          FOut += LongDate();
        break;
      case u'H': {
        int hour = FTime.hour();
        if (TwelveHourAhead(p, i + count)) hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
        FOut += count == 1 ? QString::number(hour) : Padded(hour, 2);
        break;
      }
      case u'N':
        FOut += count == 1 ? QString::number(FTime.minute()) : Padded(FTime.minute(), 2);
        break;
      case u'S':
        FOut += count == 1 ? QString::number(FTime.second()) : Padded(FTime.second(), 2);
        break;
      case u'Z':
        FOut += count == 1 ? QString::number(FTime.msec()) : Padded(FTime.msec(), 3);
        break;
      case u'T':
        FOut += count == 1 ? ShortTime() : LongTime();
        break;
      case u'C':
        FOut += ShortDate();
        if (FTime.hour() != 0 || FTime.minute() != 0 || FTime.second() != 0)
          FOut += QLatin1Char(' ') + LongTime();
        break;
      case u'A':
        count = AppendMarker(p, i);
        break;
      case u'/':
        FOut += SeparatorOf(FLocale.dateFormat(QLocale::ShortFormat), u'/');
        count = 1;
        break;
      case u':':
        FOut += SeparatorOf(FLocale.timeFormat(QLocale::ShortFormat), u':');
        count = 1;
        break;
      case u'\'':
      case u'"': {
        const qsizetype close = p.indexOf(starter, i + 1);
        const qsizetype end = close < 0 ? p.size() : close;
        FOut += p.mid(i + 1, end - i - 1);
        count = (close < 0 ? end : close + 1) - i;
        break;
      }
      default:
        FOut += starter;
        count = 1;
        break;
      }
      i += count;
    }
  }

  // "am/pm" and "a/p" print in the pattern's own letter case, "ampm" the locale's
  // words, "aaa"/"aaaa" the weekday; any other "a" is a plain letter. Returns the
  // length consumed.
  qsizetype AppendMarker(QStringView p, qsizetype i) {
    const bool pm = FTime.hour() >= 12;
    if (StartsWithNoCase(p, i, QLatin1StringView("am/pm"))) {
      FOut += p.mid(i + (pm ? 3 : 0), 2);
      return 5;
    }
    if (StartsWithNoCase(p, i, QLatin1StringView("a/p"))) {
      FOut += p.mid(i + (pm ? 2 : 0), 1);
      return 3;
    }
    if (StartsWithNoCase(p, i, QLatin1StringView("ampm"))) {
      FOut += pm ? FLocale.pmText() : FLocale.amText();
      return 4;
    }
    if (StartsWithNoCase(p, i, QLatin1StringView("aaaa"))) {
      FOut += FLocale.dayName(FDate.dayOfWeek(), QLocale::LongFormat);
      return 4;
    }
    if (StartsWithNoCase(p, i, QLatin1StringView("aaa"))) {
      FOut += FLocale.dayName(FDate.dayOfWeek(), QLocale::ShortFormat);
      return 3;
    }
    FOut += p[i];
    return 1;
  }
};

} // namespace

QString Format(const QString& format, std::initializer_list<TVarRec> args) {
  return TFormatter(format, std::span<const TVarRec>(args.begin(), args.size())).Run();
}

QString FormatDateTime(const QString& pattern, const QDateTime& dateTime) {
  return TDateTimeFormatter(dateTime).Run(pattern);
}

bool TryStrToFloat(const QString& text, double& value) {
  const QString point = DecimalPoint(QLocale());
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto skipSpaces = [&] {
    while (i < n && text[i] == u' ')
      ++i;
  };
  auto digits = [&](std::string& out) {
    const qsizetype start = i;
    while (i < n && IsAsciiDigit(text[i]))
      out += static_cast<char>(text[i++].unicode());
    return i - start;
  };

  // The number is rebuilt in ASCII so that from_chars, which ignores the locale,
  // reads it with correct rounding.
  std::string intPart, fracPart, expPart;
  bool negative = false, expNegative = false;
  skipSpaces();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  digits(intPart);
  if (QStringView(text).mid(i).startsWith(point)) {
    i += point.size();
    digits(fracPart);
  }
  if (intPart.empty() && fracPart.empty()) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) expNegative = text[i++] == u'-';
    if (digits(expPart) == 0) return false;
  }
  skipSpaces();
  if (i != n) return false;

  std::string ascii = negative ? "-" : "";
  ascii += intPart.empty() ? "0" : intPart;
  if (!fracPart.empty()) ascii += '.' + fracPart;
  if (!expPart.empty()) ascii += (expNegative ? "e-" : "e") + expPart;
  double result = 0;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large is no number.
    const std::size_t firstInt = intPart.find_first_not_of('0');
    long long magnitude = firstInt != std::string::npos
                              ? static_cast<long long>(intPart.size() - firstInt) - 1
                              : -static_cast<long long>(fracPart.find_first_not_of('0')) - 1;
    const std::size_t expFirst = expPart.find_first_not_of('0');
    const std::size_t expLen = expFirst == std::string::npos ? 0 : expPart.size() - expFirst;
    long long exponent = 0;
    if (expLen > 9)
      exponent = 1'000'000'000;
    else if (expLen > 0)
      std::from_chars(expPart.data() + expFirst, expPart.data() + expPart.size(), exponent);
    magnitude += expNegative ? -exponent : exponent;
    if (magnitude >= 0) return false;
    result = negative ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) {
    return false;
  }
  value = result;
  return true;
}

double StrToFloat(const QString& text) {
  double value = 0;
  if (!TryStrToFloat(text, value)) throw EConvertError(NotAFloatText(text));
  return value;
}

QString FloatToStr(double value) {
  return GeneralText(value, 15, QLocale());
}

bool TryStrToInt(const QString& text, int& value) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == u' ')
    ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

  auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
  bool hex = false;
  if (at(i) == u'$' || at(i) == u'x' || at(i) == u'X') {
    hex = true;
    i += 1;
  } else if (at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
    hex = true;
    i += 2;
  }

  const quint64 limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  quint64 magnitude = 0;
  const qsizetype start = i;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<quint64>(digit);
    if (magnitude > limit) return false;
  }
  if (i == start) return false;

  // Hexadecimal is a 32-bit pattern: $FFFFFFFF is -1.
  quint32 bits = static_cast<quint32>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int>(bits);
  return true;
}

int StrToInt(const QString& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError(NotAnIntegerText(text));
  return value;
}
