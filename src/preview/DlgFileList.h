#pragma once
// The file list dialog: every file of the print document with the pages it
// occupies; the user picks one to jump to its first page.

#include <QDialog>

#include <memory>

class TPrintDocument;
namespace Ui {
class Form_FileList;
}

class TForm_FileList : public QDialog {
  Q_OBJECT
public:
  explicit TForm_FileList(QWidget* owner);
  ~TForm_FileList() override;

  // Lists the files of a laid-out document (none for no document); the dialog keeps
  // no reference to it.
  void LoadFiles(TPrintDocument* doc);
  // Selects row index, makes it current and scrolls it fully into view; a negative
  // index selects nothing, an index past the rows changes nothing.
  void SelectIndex(int index);
  // The selected row, -1 when none is.
  int SelectedIndex() const;
  // "Jump" is enabled exactly while a row is selected.
  void UpdateOkButton();

private:
  void LstFilesDblClick(const QModelIndex& index);

  std::unique_ptr<Ui::Form_FileList> FUi;
};
