#pragma once
// A directory tree in a temporary folder, with files of given sizes and times.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Readable failure messages for names and lists of names.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

class TFileTree {
public:
  QString Path() const { return FDir.path(); }
  QString Abs(const QString& rel) const { return FDir.path() + u'/' + rel; }

  // Creates rel (and its directories) with size bytes and, when given, that time.
  void File(const QString& rel, qint64 size = 1, const QDateTime& time = {}) const {
    const QString path = Abs(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(std::string(static_cast<std::size_t>(size), 'x').c_str(), size);
    f.flush(); // a write after the time would set it again
    if (time.isValid()) ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
  }
  void Bytes(const QString& rel, const std::string& bytes) const {
    const QString path = Abs(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  void Dir(const QString& rel) const { QDir().mkpath(Abs(rel)); }

private:
  QTemporaryDir FDir;
};
