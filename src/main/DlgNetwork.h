#pragma once
// Connecting a network drive: the user types an address (smb://, sftp://, dav://
// and the other schemes the desktop's virtual file system mounts) and the dialog
// mounts it with `gio mount`, showing the error text when that fails. The address
// goes to the program as one argument, never through a shell.

#include <QDialog>

class QComboBox;
class QLabel;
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
  QLabel* LblError() const { return FError; }
  QPushButton* CmdOK() const { return FOk; }
  // Whether the text is an address the dialog mounts: a known scheme, then "://"
  // and a host.
  static bool IsNetworkAddress(const QString& text);
  // Starts mounting the typed address; the dialog closes with OK when it is mounted.
  void Connect();

protected:
  void reject() override;

private:
  void Finished(int exitCode, bool crashed);
  void ShowError(const QString& text);
  // Stops a mount under way, if any, and forgets it.
  void StopMount();

  QComboBox* FAddress;
  QLabel* FError;
  QPushButton* FOk;
  QProcess* FProcess = nullptr;
};
