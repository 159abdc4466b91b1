#pragma once
// The application object: catches the errors that escape an event handler and
// shows their message in an error box, so a failed command ends and the program
// goes on.

#include <QApplication>

class TApplication : public QApplication {
  Q_OBJECT
public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows an error message box titled with the application title.
  static void ShowException(const QString& message);
};
