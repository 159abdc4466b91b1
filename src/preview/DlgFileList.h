#pragma once
#include <QDialog>
class TPrintDocument;
class TForm_FileList : public QDialog { public: explicit TForm_FileList(QWidget* o):QDialog(o){} void LoadFiles(TPrintDocument*){} void SelectIndex(int){} int SelectedIndex() const {return -1;} };
