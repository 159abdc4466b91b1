/*
 * Shows the environment settings in a modal dialog and takes them back on OK. They travel by two
 * routes: ExecuteConfigDialog carries the TPrintConfig values in and out through ConfigToDialog
 * and DialogToConfig, while the dialog itself reads the converter settings in FormCreate and sets
 * them in CmdOKClick. SaveConfig stores both, so it comes after the two routes are done.
 */
#include "settings/DlgConfig.h"

#include "ui_DlgConfig.h"

#include "conv/FileConv.h"
#include "main/FrmHelp.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/PrintConfig.h"
#include "ui/Application.h"

#include <QButtonGroup>
#include <QRadioButton>

TForm_Config::TForm_Config(QWidget* owner) : QDialog(owner), FUi(std::make_unique<Ui::Form_Config>()) {
  InitProgramResources();
  FUi->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowContextHelpButtonHint);
  // Masks and filters are ASCII; the input method stays closed in every box.
  for (QWidget* box : {static_cast<QWidget*>(FUi->TxtFilter), static_cast<QWidget*>(FUi->TxtExclude),
                       static_cast<QWidget*>(FUi->SpinMaxFiles), static_cast<QWidget*>(FUi->SpinPreviewPages)})
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
  // At most five digits: 10000.
  for (QSpinBox* spin : {FUi->SpinMaxFiles, FUi->SpinPreviewPages}) {
    spin->setGroupSeparatorShown(false);
    spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 32);
  }
  FUi->ConfigPages->setCurrentIndex(0);
  // The converter choice is applied before the dialog closes, so it is in force when
  // ExecuteConfigDialog saves. Cancel skips it.
  connect(FUi->CmdOK, &QPushButton::clicked, this, [this] {
    CmdOKClick();
    accept();
  });
  connect(FUi->CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->CmdHelp, &QPushButton::clicked, this, &TForm_Config::CmdHelpClick);
  InstallContextHelp(this);
  FormCreate();
}

TForm_Config::~TForm_Config() = default;

void TForm_Config::FormCreate() {
  FConverters = new QButtonGroup(this);
  FConverters->setExclusive(true);
  for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{1}}) {
    TConvDllInfo info;
    GetConverterInfo(index, info); // loads the converter's library on first use
    QString text = info.Name;
    if (!info.Version.isEmpty()) text += Format(Str::ConverterVersion(), {info.Version});
    auto* button = new QRadioButton(text, FUi->GrpJConv);
    button->setObjectName(QStringLiteral("GrpJConvItem%1").arg(index));
    // A converter that is not available stays visible but cannot be clicked; it can still be
    // checked below when it is the current one.
    button->setEnabled(info.Available);
    FUi->GrpJConv->layout()->addWidget(button);
    // The converter's index is the button's id, so checkedId() gives the index straight back, or
    // -1 when no button is checked.
    FConverters->addButton(button, index);
  }
  if (QAbstractButton* current = FConverters->button(GetCurrentConverter())) current->setChecked(true);
  connect(FConverters, &QButtonGroup::idClicked, this, [this] { UpdateCodeList(); });
  // idClicked answers clicks, not setChecked, so the first filling needs its own call.
  UpdateCodeList();
  FUi->ChkDetectUnicode->setChecked(GetDetectUnicode());
}

int TForm_Config::SelectedConverter() const {
  return FConverters->checkedId();
}

void TForm_Config::UpdateCodeList() {
  const int index = SelectedConverter();
  if (index < 0) return;
  QComboBox* list = FUi->LstCharCode;
  TConvCodeList codes;
  GetConverterCodes(static_cast<std::uint8_t>(index), codes);
  list->clear();
  for (const TConvCodeItem& item : codes)
    list->addItem(item.Text, item.Code);
  // The selection comes from the converter's set code, so a pick not yet confirmed is lost when
  // the converter is switched. An unknown code gives -1, which selects nothing, and CmdOKClick
  // then leaves the code alone.
  list->setCurrentIndex(list->findData(GetConverterCode(static_cast<std::uint8_t>(index))));
  list->setEnabled(list->count() > 0);
}

void TForm_Config::CmdOKClick() {
  const int selected = SelectedConverter();
  // With no button checked, converter 0 is taken; a plain cast would turn -1 into 255.
  const auto index = static_cast<std::uint8_t>(selected < 0 ? 0 : selected);
  SetCurrentConverter(index);
  if (FUi->LstCharCode->currentIndex() >= 0)
    SetConverterCode(index, FUi->LstCharCode->currentData().toInt());
  SetDetectUnicode(FUi->ChkDetectUnicode->isChecked());
}

void TForm_Config::CmdHelpClick() {
  // The topic of the page in front; a page without one has the dialog's.
  ShowHelp(this, HelpContextOf(FUi->ConfigPages->currentWidget()));
}

void TForm_Config::ConfigToDialog(const TPrintConfig& config) {
  FUi->TxtFilter->setPlainText(config.FilterList.join(u'\n'));
  FUi->TxtExclude->setPlainText(config.ExcludeFiles.join(u'\n'));
  // A spin box limits the value to its own range, so a configured number outside it comes back
  // changed on OK.
  FUi->SpinMaxFiles->setValue(config.MaxFiles);
  FUi->SpinPreviewPages->setValue(config.MaxPreviewPages);
  FUi->ChkGitIgnore->setChecked(config.GitIgnore);
}

void TForm_Config::DialogToConfig(TPrintConfig& config) const {
  // A text box hands over its empty lines too; the lists drop them.
  config.FilterList.Assign(FUi->TxtFilter->toPlainText().split(u'\n'));
  config.ExcludeFiles.Assign(FUi->TxtExclude->toPlainText().split(u'\n'));
  config.MaxFiles = FUi->SpinMaxFiles->value();
  config.MaxPreviewPages = FUi->SpinPreviewPages->value();
  config.GitIgnore = FUi->ChkGitIgnore->isChecked();
}

// The config should be loaded beforehand: PrintBinary has no box here, yet SaveConfig writes it
// with the rest. Unless OK is pressed, config is untouched.
bool ExecuteConfigDialog(QWidget* owner, TPrintConfig& config) {
  TForm_Config dialog(owner);
  dialog.ConfigToDialog(config);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.DialogToConfig(config);
  config.SaveConfig();
  return true;
}
