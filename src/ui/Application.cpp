#include "ui/Application.h"

#include "platform/SysUtils.h"

#include <QMessageBox>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const Exception& e) {
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(QString::fromLocal8Bit(e.what()));
  }
  return false;
}

void TApplication::ShowException(const QString& message) {
  QMessageBox::critical(activeWindow(), QStringLiteral("Tessaline"), message);
}
