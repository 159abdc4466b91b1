/*
 * Builds error messages, raises assertion failures and scales integers with rounding.
 */
#include "platform/SysUtils.h"

#include <QFileInfo>

#include <cmath>

// FMessage is declared before FUtf8, so it already holds the text when toUtf8 reads it.
Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

void AssertFailed(const QString& message, const char* file, int line) {
  const QString unit = QFileInfo(QString::fromUtf8(file)).completeBaseName();
  const QString text = message.isEmpty() ? QStringLiteral("Assertion failure") : message;
  throw EAssertionFailed(QStringLiteral("%1 (%2, line %3)").arg(text, unit).arg(line));
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // Widened first so the product cannot overflow; 7 * 1 / 2 gives (7 + 1) / 2 = 4.
  const long long p = static_cast<long long>(a) * b;
  // Round half away from zero, as the platform does.
  long long q = (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(static_cast<long long>(c));
  if ((p < 0) != (c < 0)) q = -q;
  return static_cast<int>(q);
}
