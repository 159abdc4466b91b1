/*
 * Fills the version dialog from values fixed at build time. ProgramVersion and SupportAddress
 * supply the constructor's default arguments, so a caller can pass others. The constructor sets up
 * the form first, and FormCreate then fills its widgets.
 */
#include "main/DlgAbout.h"

#include "ui_DlgAbout.h"

#include "main/FrmHelp.h"
#include "platform/SysUtils.h"
#include "ui/Application.h"
#include "Version.h"

#include <QApplication>
#include <QStringList>

std::optional<TFileVersion> ProgramVersion() {
  const QStringList parts = QStringLiteral(TESSALINE_VERSION).split(u'.');
  if (parts.size() != 4) return std::nullopt;
  TFileVersion v{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[static_cast<std::size_t>(i)] = parts.at(i).toInt(&ok);
    if (!ok) return std::nullopt;
  }
  return v;
}

QString SupportAddress() {
  return QStringLiteral(TESSALINE_SUPPORT_PAGE);
}

TForm_About::TForm_About(QWidget* owner, std::optional<TFileVersion> version, const QString& supportAddress)
    : QDialog(owner), FUi(std::make_unique<Ui::Form_About>()) {
  InitProgramResources();
  FUi->setupUi(this);
  // A dialog frame with the close button only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  connect(FUi->CmdClose, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate(version, supportAddress);
}

TForm_About::~TForm_About() = default;

void TForm_About::FormCreate(const std::optional<TFileVersion>& version, const QString& supportAddress) {
  FUi->ImgIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  FUi->ImgIcon->setFixedSize(32, 32);
  // A support page is shown only where the build names a real one.
  FUi->TextURL->setText(supportAddress);
  // Shows a long address from its beginning.
  FUi->TextURL->setCursorPosition(0);
  FUi->LblSupport->setVisible(!supportAddress.isEmpty());
  FUi->TextURL->setVisible(!supportAddress.isEmpty());
  if (version) {
    const TFileVersion& v = *version;
    // The label's designed text is the pattern and is overwritten here, so this can run only once
    // for each dialog.
    FUi->LblBuild->setText(Format(FUi->LblBuild->text(), {v[0], v[1], v[2], v[3]}));
    FUi->LblBuild->show();
  } else {
    FUi->LblBuild->hide();
  }
}
