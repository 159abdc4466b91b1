#pragma once
// The help window: the program's help pages with their contents and a keyword
// index, opened at a topic by its help context number.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QTreeWidget;

class TForm_Help : public QWidget {
  Q_OBJECT
public:
  explicit TForm_Help(QWidget* parent = nullptr);
  // Shows the page of a help context; 0 (and any unknown number) shows the contents.
  void ShowContext(int context);
  static QString PageOfContext(int context);
  QTextBrowser* Browser() const { return FBrowser; }

private:
  void FilterIndex(const QString& text);
  QTextBrowser* FBrowser = nullptr;
  QTreeWidget* FContents = nullptr;
  QLineEdit* FKeyword = nullptr;
  QListWidget* FIndex = nullptr;
};

// Opens the one help window of the program (made on first use) at a context.
void ShowHelp(QWidget* owner, int context);

// The help context of a control: its own "HelpContext", or that of the nearest
// enclosing control or window that has one; 0 (the contents) when none has.
int HelpContextOf(const QWidget* widget);
// F1 in the window, and its title bar's help button where the desktop shows one,
// open the help at the context of the control that has the focus.
void InstallContextHelp(QWidget* window);
