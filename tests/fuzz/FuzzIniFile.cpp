// The settings parser on any file: reading every key it can find, and writing one
// back, must neither crash nor lose the rest of the file.
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A broken expectation names itself before the fuzzer saves the input.
#define REQUIRE(condition)                                                                                   \
  do {                                                                                                       \
    if (!(condition)) {                                                                                      \
      std::fprintf(stderr, "expectation failed: %s\n", #condition);                                          \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (0)

// Section and key names as the file spells them, so that the fuzzer reaches the
// value decoding and not only the misses.
QList<QPair<QString, QString>> NamesIn(const QByteArray& data) {
  QList<QPair<QString, QString>> names;
  QString section;
  for (const QByteArray& raw : data.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      const qsizetype end = line.indexOf(']');
      section = QString::fromUtf8(line.mid(1, end < 0 ? -1 : end - 1)).trimmed();
    } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
      names.append({section, QString::fromUtf8(line.left(eq)).trimmed()});
    }
    if (names.size() >= 8) break;
  }
  return names;
}

} // namespace

// The code page table behind Shift_JIS values is built on first use, which under the
// fuzzer's instrumentation takes seconds; it is built here, outside any input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Cp932ToQString("\x82\xa0", 2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every write is synced to disk; in memory (tmpfs) that costs nothing.
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                               ? QStringLiteral("/dev/shm/fuzz_inifile-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/fuzz_inifile-XXXXXX"));
  REQUIRE(dir.isValid());
  const QString fileName = dir.filePath(QStringLiteral("Tessaline.ini"));
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  {
    QFile file(fileName);
    REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    REQUIRE(file.write(text) == text.size());
  }

  TIniFile ini(fileName);
  const auto names = NamesIn(text);
  QStringList before;
  for (const auto& [section, key] : names) {
    const QString value = ini.ReadString(section, key, QStringLiteral("\x01"));
    // At most 2047 bytes are kept, and a byte decodes to at most one UTF-16 unit.
    REQUIRE(value.size() <= 2047);
    before.append(value);
    ini.ReadInteger(section, key, 0);
    ini.ReadBool(section, key, false);
  }

  // A write changes one key and keeps every other: what read well before reads the
  // same afterwards.
  const QString fuzzSection = QStringLiteral("FuzzWritten");
  try {
    ini.WriteString(fuzzSection, QStringLiteral("Key"), QStringLiteral("value"));
  } catch (const EIniFileException&) {
    std::abort();
  }
  REQUIRE(ini.ReadString(fuzzSection, QStringLiteral("Key"), QString()) == QStringLiteral("value"));
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (names[i].first.compare(fuzzSection, Qt::CaseInsensitive) == 0) continue;
    REQUIRE(ini.ReadString(names[i].first, names[i].second, QStringLiteral("\x01")) == before[i]);
  }
  QFile::remove(fileName);
  return 0;
}
