/*
 * Pushes a wait cursor on Qt's override stack and pops it only if it was pushed.
 */
#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    FShown = true;
  }
}

TWaitCursor::~TWaitCursor() {
  if (FShown) QGuiApplication::restoreOverrideCursor();
}
