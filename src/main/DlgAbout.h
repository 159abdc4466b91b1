#pragma once
// The version dialog: the program's name, version and build number, its licence,
// where its manual is, and a support page when the build names one.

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
// The support page the build was configured with; "" when it names none.
QString SupportAddress();

class TForm_About : public QDialog {
  Q_OBJECT
public:
  explicit TForm_About(QWidget* owner, std::optional<TFileVersion> version = ProgramVersion(),
                       const QString& supportAddress = SupportAddress());
  ~TForm_About() override;
  Ui::Form_About& Controls() { return *FUi; }
  // The close button is also the cancel button: Esc closes with the result OK too.
  void reject() override { accept(); }

private:
  void FormCreate(const std::optional<TFileVersion>& version, const QString& supportAddress);
  std::unique_ptr<Ui::Form_About> FUi;
};
