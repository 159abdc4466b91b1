/*
 * Helpers that put files in place, run outside tools and swap program-wide settings for the tests.
 * The PDF readers pass through RunTool, which hands back what pdftotext prints, and PdfWords then
 * parses that into words with boxes. The two guards keep the value they replaced and put it back
 * on destruction, so guards of one kind that overlap must end in the reverse order of their
 * making.
 */
#include "TestUtil.h"

#include "platform/Codepage.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <QFile>

#include <gtest/gtest.h>

QString FixturePath(const QString& name) {
  return QStringLiteral(TESS_FIXTURES "/") + name;
}

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  // A failed ASSERT leaves only this function: the calling test records the failure and carries
  // on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

void SetModified(const QString& path, const QDateTime& time) {
  QFile f(path);
  // ReadWrite does not truncate, so the contents stay while the time changes; the file must be
  // open for setFileTime.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime)) << path.toStdString();
}

std::string ReadBytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

std::string Sjis(const char* utf8) {
  return QStringToCp932(QString::fromUtf8(utf8));
}

void ExpectInOrder(const QString& text, const QStringList& parts) {
  // Starting at -1 makes the first search begin at 0. Each later one begins one past the start of
  // the last match, so "a", "a", "b" in "aab" are found at 0, 1 and 2.
  qsizetype at = -1;
  for (const QString& part : parts) {
    const qsizetype found = text.indexOf(part, at + 1);
    EXPECT_GT(found, at) << part.toStdString() << " not after the one before it in:\n" << text.toStdString();
    // A missing part leaves the position alone, so the parts after it are still checked.
    if (found > at) at = found;
  }
}

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // A program that cannot be started also ends here. The exit code is not looked at.
  if (!p.waitForFinished(60000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfText(const QString& pdf, bool layout) {
  QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
  if (layout) args << QStringLiteral("-layout");
  return RunTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

std::vector<TPdfWord> PdfWords(const QString& pdf, int page) {
  QStringList args{QStringLiteral("-bbox")};
  // Page 3 gives -f 3 -l 3; 0 gives no range and so the whole document.
  if (page > 0)
    args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  const QString html = RunTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
  // Groups 1 to 4 are the box's edges and group 5 the word, taken as written: an HTML entity in it
  // stays escaped.
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">([^<]*)</word>)re"));
  std::vector<TPdfWord> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
  }
  return words;
}

bool HavePdfTools() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

QString WriteType1Face(const QString& dir) {
  QFile type1(QStringLiteral("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"));
  if (!type1.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = type1.readAll();
  // Names of the same length, in the clear-text header only.
  const qsizetype header = bytes.indexOf("eexec");
  if (header <= 0) return {};
  QByteArray head = bytes.left(header);
  // A PFB file stores the byte length of its clear-text segment, so a longer or shorter name would
  // put the segments after it out of place.
  head.replace("Nimbus Sans", "TessT1 Sans").replace("NimbusSans", "TessT1Sans");
  const QString path = dir + QStringLiteral("/TessT1Sans-Regular.pfb");
  WriteBytes(path, (head + bytes.mid(header)).toStdString());
  return path;
}

QProcessEnvironment HeadlessEnvironment(const QString& configHome, const QString& runtimeDir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
  // The test main sets this variable in its own process, and a child would inherit it.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

bool ReachedWhileRunning(const QProcess& p, const std::function<bool()>& reached) {
  QElapsedTimer waited;
  waited.start();
  while (!reached() && p.state() != QProcess::NotRunning && waited.elapsed() < 60000)
    QThread::usleep(200);
  // Asked once more, since the process may have got there just before it ended.
  return reached();
}

TScopedIniFile::TScopedIniFile(const QString& path) : FFormer(IniFileName()) {
  SetIniFileName(path);
}
TScopedIniFile::~TScopedIniFile() {
  SetIniFileName(FFormer);
}

// FCurrent is declared before FFormer, so the raw pointer is taken before the move empties
// printer.
TScopedPrinter::TScopedPrinter(std::unique_ptr<TPrinter> printer)
    : FCurrent(printer.get()), FFormer(SetPrinter(std::move(printer))) {}
TScopedPrinter::~TScopedPrinter() {
  SetPrinter(std::move(FFormer));
}
