// The program entry.
#include "Application.h"
#include "Font.h"

#include <QMainWindow>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("Tessaline"));
  RegisterFontSubstitutions();
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Tessaline"));
  window.resize(800, 600);
  window.show();
  return TApplication::exec();
}
