#pragma once
// Run-time library stand-ins: exception classes, checked formatting, date-time
// patterns and number conversion with the grammars the settings and dialogs use.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <variant>

// The root of every error that carries a message for the user.
class Exception : public std::exception {
public:
  explicit Exception(QString message);
  const QString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

#define TESS_EXCEPTION_CLASS(Name, Base)                                                                     \
  class Name : public Base {                                                                                 \
  public:                                                                                                    \
    using Base::Base;                                                                                        \
  }

TESS_EXCEPTION_CLASS(EConvertError, Exception);
TESS_EXCEPTION_CLASS(EIniFileException, Exception);
TESS_EXCEPTION_CLASS(EFOpenError, Exception);
TESS_EXCEPTION_CLASS(EAssertionFailed, Exception);
TESS_EXCEPTION_CLASS(EPrinter, Exception);

// Raises EAssertionFailed with "<message> (<unit>, line <n>)"; an empty message
// becomes "Assertion failure".
[[noreturn]] void AssertFailed(const QString& message, const char* file, int line);
#define TESS_ASSERT(cond, message)                                                                           \
  do {                                                                                                       \
    if (!(cond)) AssertFailed(QStringLiteral(message), __FILE__, __LINE__);                                  \
  } while (0)

// One argument of Format: an integer, a string or a floating-point number.
class TVarRec {
public:
  TVarRec(int v) : FValue(static_cast<qint64>(v)) {}
  TVarRec(long v) : FValue(static_cast<qint64>(v)) {}
  TVarRec(long long v) : FValue(static_cast<qint64>(v)) {}
  TVarRec(unsigned v) : FValue(static_cast<qint64>(v)) {}
  TVarRec(double v) : FValue(v) {}
  TVarRec(const QString& v) : FValue(v) {}
  TVarRec(const char* utf8) : FValue(QString::fromUtf8(utf8)) {}

  bool IsInteger() const { return std::holds_alternative<qint64>(FValue); }
  bool IsString() const { return std::holds_alternative<QString>(FValue); }
  bool IsFloat() const { return std::holds_alternative<double>(FValue); }
  qint64 Integer() const { return std::get<qint64>(FValue); }
  const QString& String() const { return std::get<QString>(FValue); }
  double Float() const { return std::get<double>(FValue); }

private:
  std::variant<qint64, QString, double> FValue;
};

// Formats like the run-time library's Format: "%[index:][-][width][.prec]type" with the
// types d, u, x (upper-case hex), s, and e, f, g, n for floats; "%%" is a percent sign.
// Index, width and precision may be "*", taking the next (integer) argument; above
// 65536 they are an error. Every specifier is checked against its argument: a bad
// format, a wrong argument type or a missing argument raises EConvertError; user text
// never reaches printf.
QString Format(const QString& format, std::initializer_list<TVarRec> args);

// Formats a date-time by the run-time library's pattern language: d dd ddd dddd,
// ddddd (the locale's short date), dddddd (long date), m mm mmm mmmm (minutes right
// after h/hh), yy yyyy, h hh, n nn, s ss, z zzz, t (short time), tt (long time), c,
// am/pm a/p ampm, "/" and ":" (the locale's separators), quoted text; any other
// character is copied. An empty pattern means "c". Uses the default QLocale.
QString FormatDateTime(const QString& pattern, const QDateTime& dateTime);

// Reads a floating-point number: blanks (0x20), optional sign, digits with an
// optional decimal separator (the locale's) and fraction, optional exponent, blanks.
// Raises EConvertError "'%s' は浮動小数点数ではありません".
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& value);

// General format with 15 significant digits: 1, 0.5, 12.5, 1E-6, 1.5E20.
QString FloatToStr(double value);

// Reads a 32-bit integer: optional blanks, optional sign, decimal digits, or hex
// digits after "$", "x", "0x", "X" or "0X"; all of it must be consumed.
// Raises EConvertError "'%s' は整数ではありません".
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);

// a * b / c rounded to the nearest integer, -1 when c is 0.
int MulDiv(int a, int b, int c);
