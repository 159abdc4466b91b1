#pragma once
// A directory tree in a temporary folder, with files of given sizes and times.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FileName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure messages for names and lists of names.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

class TFileTree {
public:
  TFileTree() = default;
  TFileTree(const TFileTree&) = delete;
  TFileTree& operator=(const TFileTree&) = delete;
  // Qt's own removal cannot spell names that are not UTF-8: such entries go first.
  ~TFileTree() {
    ::nftw(
        EncodeFileName(Path()).constData(),
        [](const char* path, const struct stat*, int kind, struct FTW* at) {
          if (at->level > 0) kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
          return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
  }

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

  // Names of raw bytes, which need not be UTF-8: rel is relative, its directories
  // are made one by one, and Qt's own (lossy) path classes are never used.
  QString RawAbs(const QByteArray& rel) const { return Abs(DecodeFileName(rel)); }
  void RawDir(const QByteArray& rel) const {
    QByteArray path = EncodeFileName(Path());
    for (const QByteArray& part : rel.split('/')) {
      path += '/' + part;
      ::mkdir(path.constData(), 0755);
    }
  }
  void RawFile(const QByteArray& rel, const std::string& bytes) const {
    const qsizetype slash = rel.lastIndexOf('/');
    if (slash > 0) RawDir(rel.left(slash));
    const QByteArray path = EncodeFileName(Path()) + '/' + rel;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  // A symbolic link rel that points to target (as written).
  void RawLink(const QByteArray& target, const QByteArray& rel) const {
    const QByteArray path = EncodeFileName(Path()) + '/' + rel;
    ASSERT_EQ(::symlink(target.constData(), path.constData()), 0) << path.toStdString();
  }

private:
  QTemporaryDir FDir;
};
