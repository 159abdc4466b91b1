#pragma once
// The environment settings dialog: the filter entries, the exclusion masks, the
// two limits and the choice of the character-code converter with its input code.

#include <QDialog>

#include <memory>

class QButtonGroup;
class TPrintConfig;
namespace Ui {
class Form_Config;
}

class TForm_Config : public QDialog {
  Q_OBJECT
public:
  explicit TForm_Config(QWidget* owner = nullptr);
  ~TForm_Config() override;

  void ConfigToDialog(const TPrintConfig& config);
  void DialogToConfig(TPrintConfig& config) const;
  // Refills the input codes for the converter chosen in the dialog.
  void UpdateCodeList();
  // The converter chosen in the dialog, -1 when none is.
  int SelectedConverter() const;
  QButtonGroup* ConverterGroup() const { return FConverters; }

private:
  void FormCreate();
  void CmdOKClick();
  void CmdHelpClick();

  std::unique_ptr<Ui::Form_Config> FUi;
  QButtonGroup* FConverters = nullptr;
};

// The environment settings command: the dialog on config; on OK the configuration
// is saved. Returns whether it was.
bool ExecuteConfigDialog(QWidget* owner, TPrintConfig& config);
