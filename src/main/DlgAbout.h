#pragma once
// The version dialog: the program's name, version, build number and support page.

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

namespace Ui {
class Form_About;
}

// The four numbers of a file version: 1.3.0.1.
using TFileVersion = std::array<int, 4>;

// The version the build recorded; none when it is not four numbers.
std::optional<TFileVersion> ProgramVersion();
// The support page the build was configured with.
QString SupportAddress();

class TForm_About : public QDialog {
  Q_OBJECT
public:
  explicit TForm_About(QWidget* owner, std::optional<TFileVersion> version = ProgramVersion());
  ~TForm_About() override;
  Ui::Form_About& Controls() { return *FUi; }
  // The close button is also the cancel button: Esc closes with the result OK too.
  void reject() override { accept(); }

private:
  void FormCreate(const std::optional<TFileVersion>& version);
  std::unique_ptr<Ui::Form_About> FUi;
};
