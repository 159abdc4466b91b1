#pragma once
#include <QDialog>
class TForm_ZoomRate : public QDialog { public: explicit TForm_ZoomRate(QWidget* o):QDialog(o){} void SetRate(int r){F=r;} int GetRate() const {return F;} int F=100; };
