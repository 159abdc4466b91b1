// The main of every test binary: an offscreen QApplication and a pinned locale,
// so dates, separators and fonts are the same on every machine.
#include "Font.h"
#include "IniFile.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessaline"));
  RegisterFontSubstitutions();
  // No test may read or write the user's own settings file.
  QTemporaryDir settingsDir;
  SetIniFileName(settingsDir.filePath(QStringLiteral("Tessaline.ini")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
