#pragma once
// Connecting a network drive: the user types an address (smb://, sftp://, dav://
// and the other schemes the desktop's virtual file system mounts) and the dialog
// mounts it with `gio mount`. An address it refuses, or the program's error text
// when mounting fails, is shown in an error box, and the dialog stays open for a
// correction. The address goes to the program as one argument, never through a
// shell.

#include <QDialog>

class QComboBox;
class QProcess;
class QPushButton;

class TForm_NetworkConnect : public QDialog {
  Q_OBJECT
public:
  explicit TForm_NetworkConnect(QWidget* owner = nullptr);
  ~TForm_NetworkConnect() override;

  // The mount program; tests put a stand-in here.
  QString Program = QStringLiteral("gio");

  QComboBox* EditAddress() const { return FAddress; }
  QPushButton* CmdOK() const { return FOk; }
  // Why the dialog refuses to mount the text, or "" when it does not: an address is
  // a known scheme, "://" and a host that does not begin with "-" (the programs
  // behind the mount, such as ssh, would take such a host for an option).
  static QString AddressError(const QString& text);
  static bool IsNetworkAddress(const QString& text) { return AddressError(text).isEmpty(); }
  // Starts mounting the typed address; the dialog closes with OK when it is
  // mounted. An address refused shows its error at once.
  void Connect();

protected:
  void reject() override;

private:
  void Finished(int exitCode, bool crashed);
  void ShowError(const QString& text);
  // Stops a mount under way, if any, and forgets it.
  void StopMount();

  QComboBox* FAddress;
  QPushButton* FOk;
  QProcess* FProcess = nullptr;
};
