// The main of every test binary: an offscreen QApplication and a pinned locale,
// so dates, separators and fonts are the same on every machine.
#include "platform/Font.h"
#include "platform/IniFile.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace {

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // The user's configuration folder is a planted stand-in: a test that reached the
  // settings file a user would have finds this one, and the run fails below.
  QTemporaryDir userConfig;
  const QString planted = userConfig.filePath(QStringLiteral("Tessaline/Tessaline.ini"));
  const QByteArray plantedText = "[Planted]\nUntouched=1\n";
  QDir().mkpath(userConfig.filePath(QStringLiteral("Tessaline")));
  {
    QFile f(planted);
    if (!f.open(QIODevice::WriteOnly) || f.write(plantedText) != plantedText.size()) return 3;
  }
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig.path()));

  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessaline"));
  // The toolkit's dialogs speak Japanese as in the program; tests name the
  // program's own texts through Str::, never the toolkit's.
  InstallToolkitTranslations();
  RegisterFontSubstitutions();
  // No test may read or write the user's own settings file.
  QTemporaryDir settingsDir;
  SetIniFileName(settingsDir.filePath(QStringLiteral("Tessaline.ini")));
  // The program run as a process speaks the language its locale names: Japanese, as
  // the texts of Str:: that the tests expect, with the system's reasons in English as
  // this process has them. Tests of other locales set their own.
  // The characters' locale stays this process's own: fontconfig takes its default
  // language from it, here and in the program, and the fonts chosen must not change.
  qunsetenv("LC_ALL");
  qunsetenv("LC_MESSAGES");
  qputenv("LC_CTYPE", std::setlocale(LC_CTYPE, nullptr));
  qputenv("LANG", "ja_JP.UTF-8");
  qputenv("LANGUAGE", "en");
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (Contents(planted) != plantedText) {
    std::fprintf(stderr, "A test wrote to the user's settings file %s\n", qPrintable(planted));
    return 1;
  }
  return result;
}
