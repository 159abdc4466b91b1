#pragma once
// The main window: the directory tree and the drive box on the left, the file list
// on the right, the filter box in the toolbar, three status panels below. It binds
// the widgets to the file list (which holds all the logic) and to the commands.

#include "main/FileList.h"
#include "main/FileListSettings.h"

#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <memory>

class QAction;
class QFileSystemWatcher;
class QMimeData;
class QCheckBox;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QToolButton;
class TDirTreeModel;
class TFileListModel;
class TPrintConfig;
class TPrintDocument;
class TPrintOptions;
namespace Ui {
class Form_Main;
}

// The filter box: an editable combo box that reports the opening and closing of
// its list.
class TFilterBox : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;
  void showPopup() override;
  void hidePopup() override;

signals:
  void DropDown();
  // Queued, so that the item chosen in the list is already current.
  void CloseUp();
};

// The drag behaviour both views of the file list share: rows are dragged only
// within the list, and a drop moves the selected rows by the distance the window
// computes for the point (0 refuses the drop).
// While rows are dragged over the list, a bar between two rows shows where they
// would land.
template <typename TBase> class TFileViewBase : public TBase {
public:
  using TBase::TBase;
  std::function<int(QAbstractItemView*, QPoint)> DropDistance;
  // The row before which a drop at the point puts the rows (the row count: the end).
  std::function<int(QAbstractItemView*, QPoint)> DropTarget;
  std::function<void(int)> Drop;

  // The bar for a drop at point, none where a drop moves nothing.
  void ShowDropMark(QPoint point);
  void HideDropMark();
  QRect DropMark() const { return FDropMark; }

protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QRect FDropMark; // in viewport coordinates; empty: none
};

// The details view (report style) of the file list.
class TFileDetailView : public TFileViewBase<QTreeView> {
public:
  explicit TFileDetailView(QWidget* parent = nullptr);
};

// Sizes every item of the icon views by its own name, so that no name is cut off:
// on one line in the list styles, wrapped at WrapWidth in the icon style, the item
// as tall as the lines need.
class TFileItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  int WrapWidth = 0; // 0: one line of any length
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The icon, small-icon and list views of the file list.
class TFileIconView : public TFileViewBase<QListView> {
public:
  explicit TFileIconView(QWidget* parent = nullptr);
  TFileItemDelegate* ItemDelegate() const { return FDelegate; }

private:
  TFileItemDelegate* FDelegate = nullptr;
};

enum TViewStyle : int { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

class TForm_Main : public QMainWindow {
  Q_OBJECT
public:
  // arguments: the program's arguments, without the program itself.
  explicit TForm_Main(const QStringList& arguments, QWidget* parent = nullptr);
  ~TForm_Main() override;

  TFileList& FileList() { return *FFileList; }
  TPrintConfig& PrintConfig() { return *FPrintConfig; }
  TPrintOptions& PrintOptions() { return *FPrintOptions; }
  Ui::Form_Main& Controls() { return *FUi; }
  TFilterBox* LstFilter() const { return FLstFilter; }
  QCheckBox* ChkRecursive() const { return FChkRecursive; }
  QToolButton* CmdFilter() const { return FCmdFilter; }
  QLabel* StatusPanel(int index) const;
  // The width of status panel 1 or 2.
  int StatusPanelWidth(int index) const;
  // The width the details view's column starts with.
  int DefaultColumnWidth(int column) const;
  // The window width at which the tree and every column show whole at their
  // starting widths; a first window takes it where the screen is that wide.
  int ColumnsFitWidth() const { return FColumnsFitWidth; }
  QAbstractItemView* CurrentFileView() const;
  QString Directory() const { return FDirectory; }
  QString AppliedFilter() const { return FAppliedFilter; }
  int ViewStyle() const { return FViewStyle; }

  // The directory tree goes to dir, which lists it.
  void SetDirectory(const QString& dir);
  void SetViewStyle(int style);
  void RefreshFileList();
  void RefreshDriveList();
  void ApplyFilter(const QString& text);
  void SetFilterList(const QString& text);
  // The commands' enabled states and check marks; runs whenever the application
  // goes idle.
  void UpdateActions();
  int GetDropDistance(QAbstractItemView* view, QPoint point) const;
  int GetDropTarget(QAbstractItemView* view, QPoint point) const;
  // A printer object is installed (the system always lists the built-in PDF printer).
  bool HasPrinter() const;
  // HasPrinter, or an error box saying that no printer is installed.
  bool CheckPrinter();

  // Handlers, named after control and event.
  void LstDirChange();
  void LstDriveClick(int index);
  void LstFilterDropDown();
  void LstFilterCloseUp();
  void LstFilesColumnClick(int column);
  void FileStatusBarResize();
  // Paths dropped from the desktop: one directory is listed, files join the list.
  void DropFiles(const QStringList& paths);
  // The local paths a drag carries, a null entry for a file URL that names no local
  // file; empty when it carries anything but file URLs.
  static QStringList DroppedPaths(const QMimeData* data);

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void FormCreate();
  void FormDestroy();
  void LoadSettings();
  void ListStartFiles();
  void ScrollTreeTo(const QModelIndex& index);
  void UpdateTitle();
  void WatchDirectory();
  // Goes to a path typed into the filter box (ParseLocationText).
  void GoToLocation(const QString& text, const QString& dir, const QString& mask);
  void SaveSettings();
  void FitDefaultSize();
  void LoadWindowSettings();
  void SaveWindowSettings();
  void BuildToolBar();
  void BuildStatusBar();
  void BuildFileViews();
  void BindActions();
  void ResetDirModel();
  void PushSelection();
  void ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void ShowListContextMenu(QAbstractItemView* view, QPoint pos);
  // The context menu's "文字コードを指定": detect, the common encodings, or a name typed.
  QMenu* BuildEncodingMenu();
  void ActEncodingOtherExecute();
  // Names the files of doc whose decompression ended early, in an error box.
  void ReportInputFaults(TPrintDocument& doc);
  QString DriveOf(const QString& dir) const;
  void SelectDriveOf(const QString& dir);

  // Command handlers.
  void ActViewExecute();
  void ActListSelectAllExecute();
  void ActListInvertSelExecute();
  void ActListCheckExecute();
  void ActMoveExecute();
  void ActSortByExecute();
  void ActSortOrderExecute();
  void ActSortDiscExecute();
  void ActApplyFilterExecute();
  void ActRecursiveExecute();
  void ActRefreshExecute();
  void ActConfigExecute();
  void ActFilePropertyExecute();
  void ActNetworkConnectExecute();
  void ActHelpContentsExecute();
  void ActHelpAboutExecute();
  // Print the ticked files, or the selected ones for ActPrintExecuteSel.
  void ActPrintExecuteExecute();
  void ActPrintExecuteUpdate();
  // Preview of the ticked files, or of the selected ones for ActPrintPreviewSel.
  void ActPrintPreviewExecute();
  void ActPrintPreviewUpdate();
  // The print settings dialog on the user's options, saved after OK.
  void ActPrintSetupExecute();

  std::unique_ptr<Ui::Form_Main> FUi;
  TStartupArgs FArgs;
  TFileList* FFileList = nullptr;       // owned as a child
  TFileListModel* FFileModel = nullptr; // owned as a child
  QItemSelectionModel* FSelection = nullptr;
  TDirTreeModel* FDirModel = nullptr;
  std::unique_ptr<TPrintConfig> FPrintConfig;
  std::unique_ptr<TPrintOptions> FPrintOptions;
  TFilterBox* FLstFilter = nullptr;
  QToolButton* FCmdFilter = nullptr;
  QCheckBox* FChkRecursive = nullptr;
  QLabel* FPanels[3] = {};
  QMenu* FPopupListContext = nullptr;

  QString FDirectory;
  int FColumnsFitWidth = 0;
  int FDriveIndex = -1;
  int FFilterIndex = -1;
  QString FAppliedFilter;
  QStringList FStartFiles; // the files the command line names, listed alone
  QFileSystemWatcher* FWatcher = nullptr;
  int FViewStyle = vsReport;
  bool FCreating = true;
  bool FSyncingSelection = false;
  bool FSettingDirectory = false;
  bool FDestroyed = false;
};
