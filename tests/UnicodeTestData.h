#pragma once
// The break tests that Unicode publishes (GraphemeBreakTest.txt, LineBreakTest.txt:
// Debian's unicode-data): each case is a string of code points with "÷" (a break)
// or "×" (none) between and around them.

#include <QFile>
#include <QString>

#include <optional>
#include <vector>

struct TUnicodeBreakCase {
  QString Text;
  // Per UTF-16 offset, 0 to the text's size: a break is allowed there.
  std::vector<bool> Break;
  int LineNo = 0;
};

// The cases of /usr/share/unicode/auxiliary/<name>; none when the file is missing.
inline std::optional<std::vector<TUnicodeBreakCase>> ReadUnicodeBreakTest(const char* name) {
  QFile file(QStringLiteral("/usr/share/unicode/auxiliary/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::vector<TUnicodeBreakCase> cases;
  int lineNo = 0;
  while (!file.atEnd()) {
    ++lineNo;
    QString line = QString::fromUtf8(file.readLine());
    line = line.left(line.indexOf(u'#')).trimmed();
    if (line.isEmpty()) continue;
    TUnicodeBreakCase c;
    c.LineNo = lineNo;
    for (const QString& token : line.split(u' ', Qt::SkipEmptyParts)) {
      if (token == QStringLiteral("÷") || token == QStringLiteral("×")) {
        c.Break.push_back(token == QStringLiteral("÷"));
        continue;
      }
      const char32_t code = token.toUInt(nullptr, 16);
      c.Text += QString::fromUcs4(&code, 1);
      // The units of a pair after the first are never a break.
      if (code >= 0x10000) c.Break.push_back(false);
    }
    if (c.Break.size() == static_cast<std::size_t>(c.Text.size()) + 1) cases.push_back(std::move(c));
  }
  return cases;
}
