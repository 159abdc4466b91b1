#pragma once
// The properties of one file: where it is, its size, type, time of last change,
// permissions and owner. The file is read when the dialog is made.

#include <QDialog>

class QFormLayout;

class TForm_FileProperty : public QDialog {
  Q_OBJECT
public:
  TForm_FileProperty(const QString& path, QWidget* owner = nullptr);
  // The value shown beside a caption (a test's view of the dialog).
  QString Value(const QString& caption) const;

private:
  // wrap: the value may be long (a name, a folder) and breaks into lines anywhere
  // rather than widen the dialog past the screen.
  void AddRow(const QString& caption, const QString& value, bool wrap = false);
  QFormLayout* FForm = nullptr;
};
