#pragma once
// The application object: catches the errors that escape an event handler and
// shows their message in an error box, so a failed command ends and the program
// goes on.

#include <QApplication>
#include <QIcon>

class TApplication : public QApplication {
  Q_OBJECT
public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows an error message box titled with the application title.
  static void ShowException(const QString& message);
};

// Registers the program's resources (icons, help pages, pictures). They live in a
// static library, whose registration the linker would otherwise drop; every window
// that uses them calls this first. Safe to call more than once.
void InitProgramResources();

// The program's icon in every size it is drawn in, so that docks and switchers at
// any scale show it sharp.
QIcon ApplicationIcon();

// The desktop's look where the desktop names one, else the best installed: the icon
// theme of the file icons (a full theme such as Adwaita or breeze rather than the
// bare fallback, which has no file-type icons) and a proportional Japanese face for
// the interface (not the fixed-pitch face meant for printing). Call once, after the
// application object exists and before the first window.
void ChooseIconTheme();
void ChooseInterfaceFont();

// The theme's icon of a command, sharp at every scale: Qt picks a theme's picture by
// the size asked for before the screen's scale, so a 16 pixel icon at scale 2 is
// the 24 pixel picture blown up where the theme has no 16 and 32 ones. Made of the
// theme's pictures, the icon takes the nearest larger one and shrinks it. The
// fallback is used where the theme has no such icon.
QIcon CommandIcon(const QString& name, const QIcon& fallback = QIcon());
