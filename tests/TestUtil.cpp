#include "TestUtil.h"

#include "Codepage.h"

#include <QFile>

#include <gtest/gtest.h>

QString FixturePath(const QString& name) { return QStringLiteral(TESS_FIXTURES "/") + name; }

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

std::string Sjis(const char* utf8) { return QStringToCp932(QString::fromUtf8(utf8)); }
