#include "preview/DlgZoomRate.h"

#include "ui_DlgZoomRate.h"

#include <QLineEdit>

#include <algorithm>

TForm_ZoomRate::TForm_ZoomRate(QWidget* owner) : QDialog(owner), FUi(std::make_unique<Ui::Form_ZoomRate>()) {
  FUi->setupUi(this);
  // A fixed dialog frame with only the close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  connect(FUi->CmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TForm_ZoomRate::~TForm_ZoomRate() = default;

void TForm_ZoomRate::FormCreate() {
  QSpinBox& spin = *FUi->SpinRate;
  spin.setRange(MinRate, MaxRate);
  spin.setGroupSeparatorShown(false);
  FEditRate = spin.findChild<QLineEdit*>();
  FEditRate->setObjectName(QStringLiteral("EditRate"));
  // No more digits than the largest rate has.
  FEditRate->setMaxLength(static_cast<int>(QString::number(MaxRate).size()));
  // Digits only: an input method would compose text the box cannot take.
  for (QWidget* w : {static_cast<QWidget*>(&spin), static_cast<QWidget*>(FEditRate)}) {
    w->setAttribute(Qt::WA_InputMethodEnabled, false);
    w->setInputMethodHints(Qt::ImhDigitsOnly);
  }
}

void TForm_ZoomRate::SetRate(int rate) {
  FUi->SpinRate->setValue(std::clamp(rate, MinRate, MaxRate));
}

int TForm_ZoomRate::GetRate() const {
  bool ok = false;
  const int typed = FEditRate->text().trimmed().toInt(&ok);
  if (ok) return std::clamp(typed, MinRate, MaxRate);
  // The spin box keeps the last rate it could read, from SetRate or the arrows.
  return FUi->SpinRate->value();
}
