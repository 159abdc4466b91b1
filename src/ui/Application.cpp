#include "ui/Application.h"

#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const Exception& e) {
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(QString::fromLocal8Bit(e.what()));
  }
  // Reached only after an exception was shown; tells Qt that the event was not handled.
  return false;
}

void TApplication::ShowException(const QString& message) {
  QMessageBox::critical(activeWindow(), QStringLiteral("Tessaline"), message);
}

void ChooseIconTheme() {
  // "hicolor" is the bare fallback theme, so any other name is taken as the desktop's own choice
  // and kept.
  const QString current = QIcon::themeName();
  if (!current.isEmpty() && current != QLatin1String("hicolor")) return;
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& dir : QStandardPaths::locateAll(
           QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
    if (!paths.contains(dir)) paths << dir;
  QIcon::setThemeSearchPaths(paths);
  // Names form the outer loop, so Adwaita in the last folder still goes before breeze in the
  // first.
  for (const char* name : {"Adwaita", "breeze"})
    for (const QString& dir : paths)
      if (QFileInfo::exists(dir + u'/' + QLatin1String(name) + QStringLiteral("/index.theme"))) {
        QIcon::setThemeName(QLatin1String(name));
        return;
      }
}

void ChooseInterfaceFont() {
  // The desktop's face is kept when it is proportional and has Japanese letters;
  // without a desktop Qt takes a face without them, and the Japanese text then
  // falls back to whatever fontconfig finds first, often the fixed-pitch face.
  const QFont current = QApplication::font();
  const QFontInfo shown(current);
  const bool japanese = QFontDatabase::writingSystems(shown.family()).contains(QFontDatabase::Japanese);
  if (japanese && !shown.fixedPitch()) return;
  const QString face = QStringLiteral("IPAPGothic");
  if (!QFontDatabase::families(QFontDatabase::Japanese).contains(face)) return;
  QFont font = current;
  // The former family stays second, for characters the Japanese face lacks.
  font.setFamilies({face, shown.family()});
  QApplication::setFont(font);
}

QIcon CommandIcon(const QString& name, const QIcon& fallback) {
  const QIcon themed = QIcon::fromTheme(name, fallback);
  const QList<QSize> sizes = themed.availableSizes();
  // Scalable pictures alone (no sizes listed) are sharp at every size as they are.
  if (sizes.isEmpty()) return themed;
  QIcon icon;
  for (const QSize& size : sizes)
    icon.addPixmap(themed.pixmap(size, 1.0));
  return icon;
}

QIcon ApplicationIcon() {
  InitProgramResources();
  QIcon icon;
  for (const char* name : {":/icons/Tessaline.png", ":/icons/Tessaline-48.png", ":/icons/Tessaline-128.png"})
    icon.addFile(QString::fromLatin1(name));
  return icon;
}

void InitProgramResources() {
  // A static local is initialized once, so later calls skip the registration.
  static const bool registered = [] {
    Q_INIT_RESOURCE(Tessaline);
    return true;
  }();
  (void)registered;
}
