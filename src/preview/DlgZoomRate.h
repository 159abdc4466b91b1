#pragma once
// The zoom-rate dialog: the user types the preview's zoom in percent, or steps it
// by ten with the arrows.

#include <QDialog>

#include <memory>

class QLineEdit;
namespace Ui {
class Form_ZoomRate;
}

class TForm_ZoomRate : public QDialog {
  Q_OBJECT
public:
  static constexpr int MinRate = 1;
  static constexpr int MaxRate = 1000;

  explicit TForm_ZoomRate(QWidget* owner);
  ~TForm_ZoomRate() override;

  // Shows rate, kept within MinRate..MaxRate.
  void SetRate(int rate);
  // The rate in the text box: a whole number is kept within MinRate..MaxRate; any
  // other text (empty, a sign alone) gives the last valid rate the box showed.
  int GetRate() const;

private:
  void FormCreate();

  std::unique_ptr<Ui::Form_ZoomRate> FUi;
  QLineEdit* FEditRate = nullptr; // the spin box's own text box, where the rate is typed
};
