/*
 * Runs an external mount program for an address the user types, without blocking the window.
 * Connect checks the text with AddressError and starts the process; the process's signals lead to
 * Finished, which closes the dialog or shows the error. FProcess is non-null exactly while a mount
 * is under way, and it guards against a second start. Cancelling and destruction both go through
 * StopMount.
 */
#include "main/DlgNetwork.h"

#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

TForm_NetworkConnect::TForm_NetworkConnect(QWidget* owner)
    : QDialog(owner), FAddress(new QComboBox(this)), FOk(nullptr) {
  setObjectName(QStringLiteral("Form_NetworkConnect"));
  setWindowTitle(Str::NetworkTitle());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FAddress->setObjectName(QStringLiteral("EditAddress"));
  FAddress->setEditable(true);
  // An address typed and tried is not added to the list of scheme prefixes.
  FAddress->setInsertPolicy(QComboBox::NoInsert);
  FAddress->addItems({QStringLiteral("smb://"), QStringLiteral("sftp://"), QStringLiteral("dav://")});
  // Adding items to an empty box selects the first one; clearing that leaves the field empty, so
  // the placeholder shows.
  FAddress->setCurrentIndex(-1);
  FAddress->lineEdit()->setPlaceholderText(Str::NetworkExample());
  FAddress->setMinimumContentsLength(36);
  FAddress->setAttribute(Qt::WA_InputMethodEnabled, false);

  auto* form = new QFormLayout;
  auto* label = new QLabel(Str::NetworkAddressLabel(), this);
  label->setBuddy(FAddress);
  form->addRow(label, FAddress);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  FOk = buttons->button(QDialogButtonBox::Ok);
  FOk->setObjectName(QStringLiteral("CmdOK"));
  FOk->setText(Str::NetworkConnectButton());
  buttons->button(QDialogButtonBox::Cancel)->setText(Str::CancelButton());
  connect(buttons, &QDialogButtonBox::accepted, this, &TForm_NetworkConnect::Connect);
  connect(buttons, &QDialogButtonBox::rejected, this, &TForm_NetworkConnect::reject);
  // Anything typed can be tried: a refused address says why in an error box.
  const auto updateOk = [this] {
    // Runs at each edit of the text. Connect and Finished switch the button themselves, because
    // starting or ending a process does not change the text.
    FOk->setEnabled(!FProcess && !FAddress->currentText().trimmed().isEmpty());
  };
  connect(FAddress, &QComboBox::editTextChanged, this, updateOk);
  updateOk();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

TForm_NetworkConnect::~TForm_NetworkConnect() {
  // Ends the process while this object is still whole, so that none of its signals can reach a
  // dialog half destroyed.
  StopMount();
}

void TForm_NetworkConnect::StopMount() {
  if (!FProcess) return;
  // Must come before the kill: the finished signal would otherwise run Finished and show an error
  // for a mount the user has cancelled.
  FProcess->disconnect(this);
  FProcess->kill();
  // Waits for one second at most, so that a process slow to die does not hold up the window for
  // longer.
  FProcess->waitForFinished(1000);
  FProcess->deleteLater();
  FProcess = nullptr;
}

QString TForm_NetworkConnect::AddressError(const QString& text) {
  static const QRegularExpression address(
      QStringLiteral("^(smb|sftp|ssh|dav|davs|ftp|ftps|afp|nfs)://(?:[^\\s/@]+@)?([^\\s/@]+)(/\\S*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  const QString trimmed = text.trimmed();
  const QRegularExpressionMatch match = address.match(trimmed);
  if (!match.hasMatch()) return Format(Str::NetworkNotAddress(), {trimmed});
  // The host as the mount's backends read it: escapes decoded, and without the
  // brackets of an IPv6 address.
  QString host = QUrl::fromPercentEncoding(match.captured(2).toUtf8());
  while (host.startsWith(u'['))
    host.remove(0, 1);
  // Tested after decoding, since escapes and brackets can hide the dash: the host "[%2Dx" becomes
  // "[-x", then "-x", and is refused.
  if (host.startsWith(u'-')) return Format(Str::NetworkBadHost(), {trimmed});
  return {};
}

void TForm_NetworkConnect::Connect() {
  // The mount runs while the event loop goes on, so a second request can arrive before the first
  // has ended.
  if (FProcess) return;
  const QString address = FAddress->currentText().trimmed();
  if (const QString error = AddressError(address); !error.isEmpty()) {
    ShowError(error);
    return;
  }
  FOk->setEnabled(false);
  FAddress->setEnabled(false);
  setCursor(Qt::BusyCursor);
  FProcess = new QProcess(this);
  // Error messages join the ordinary output, so the single readAll in Finished gets both.
  FProcess->setProcessChannelMode(QProcess::MergedChannels);
  // No terminal to ask on: a server that wants a password the desktop's keyring
  // does not hold makes the program fail with its message.
  FProcess->setStandardInputFile(QProcess::nullDevice());
  connect(FProcess, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus status) { Finished(code, status == QProcess::CrashExit); });
  // A program that cannot be started emits no finished signal, so this case is passed on here.
  // Other errors are left alone: a crash also emits finished and would be reported twice.
  connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Finished(-1, true);
  });
  // "--" ends the options: an address can never be taken for one.
  FProcess->start(Program, {QStringLiteral("mount"), QStringLiteral("--"), address});
}

void TForm_NetworkConnect::Finished(int exitCode, bool crashed) {
  if (!FProcess) return;
  // The output and the start error are taken before the process is given up.
  const QString output = QString::fromLocal8Bit(FProcess->readAll()).trimmed();
  const bool started = FProcess->error() != QProcess::FailedToStart;
  // Finished runs inside a signal of this very process, so it must not be deleted before that
  // signal has returned.
  FProcess->deleteLater();
  FProcess = nullptr;
  unsetCursor();
  // The field is enabled before ShowError gives it the focus, which a disabled widget cannot take.
  FAddress->setEnabled(true);
  FOk->setEnabled(true);
  if (!crashed && exitCode == 0) {
    accept();
    return;
  }
  if (!started)
    ShowError(Format(Str::NetworkNoProgram(), {Program}));
  else
    ShowError(output.isEmpty() ? Format(Str::NetworkFailed(), {exitCode}) : output);
}

void TForm_NetworkConnect::ShowError(const QString& text) {
  // Addresses and the program's output are shown as they are, never as markup.
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  FAddress->setFocus();
  FAddress->lineEdit()->selectAll();
}

void TForm_NetworkConnect::reject() {
  // Cancel stops a mount that hangs; the dialog stays until it has stopped.
  StopMount();
  QDialog::reject();
}
