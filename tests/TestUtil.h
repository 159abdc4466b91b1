#pragma once
// Small helpers shared by the tests.

#include "platform/FileName.h"
#include "platform/Printer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// The path of a checked-in fixture file.
QString FixturePath(const QString& name);
// Writes bytes to a file, creating it; fails the test when it cannot.
void WriteBytes(const QString& path, const std::string& bytes);
std::string ReadBytes(const QString& path);
// Gives a file that modification time; fails the test when it cannot.
void SetModified(const QString& path, const QDateTime& time);
// Shift_JIS bytes of a UTF-8 literal, for readable test tables.
std::string Sjis(const char* utf8);

// Readable failure messages for names and lists of names.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

// Expects each part in text after the one before it.
void ExpectInOrder(const QString& text, const QStringList& parts);

// What a command-line tool writes to standard output (UTF-8), or nothing when it
// does not finish within a minute.
QString RunTool(const QString& program, const QStringList& args);
// The text of a PDF as pdftotext reads it, pages ending in form feeds; layout keeps
// the columns.
QString PdfText(const QString& pdf, bool layout = false);
// A word of a PDF with its box in points, as pdftotext -bbox finds it.
struct TPdfWord {
  QString Text;
  QRectF Box;
};
// The words of one page (of every page for 0), in pdftotext's order.
std::vector<TPdfWord> PdfWords(const QString& pdf, int page = 0);
// Whether the poppler tools the PDF tests read back with are installed.
bool HavePdfTools();
// A Type 1 face of the family "TessT1 Sans" written into dir (a copy of an installed
// face with its names changed), a face no OpenType file shares a family with; the
// file's path, or empty when fonts-urw-base35 is not installed.
QString WriteType1Face(const QString& dir);

// ---- The program run as a user runs it ----

// This process's environment for running the program headless: its settings under
// configHome (XDG_CONFIG_HOME), a runtime folder of its own (so that Qt has nothing
// to warn about and makes none elsewhere), and no display.
QProcessEnvironment HeadlessEnvironment(const QString& configHome, const QString& runtimeDir);
// Polls reached while the process runs, for a minute at most; whether it holds.
bool ReachedWhileRunning(const QProcess& p, const std::function<bool()>& reached);

// ---- Seams scoped to one test: whatever a test changes comes back ----

// Points the program's settings file at path while the guard lives. The test main
// points it into a temporary folder; a test that emptied it would hand the next test
// the user's own file, so no test sets it by hand.
class TScopedIniFile {
public:
  explicit TScopedIniFile(const QString& path);
  ~TScopedIniFile();
  TScopedIniFile(const TScopedIniFile&) = delete;
  TScopedIniFile& operator=(const TScopedIniFile&) = delete;

private:
  QString FFormer;
};

// Makes printer the current printer while the guard lives, then gives the former one
// back.
class TScopedPrinter {
public:
  explicit TScopedPrinter(std::unique_ptr<TPrinter> printer);
  ~TScopedPrinter();
  TScopedPrinter(const TScopedPrinter&) = delete;
  TScopedPrinter& operator=(const TScopedPrinter&) = delete;
  TPrinter& Get() const { return *FCurrent; }

private:
  TPrinter* FCurrent;
  std::unique_ptr<TPrinter> FFormer;
};

// ---- A directory tree in a temporary folder, with files of given sizes and times ----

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
