#pragma once
// The file list: the rows the user is about to print, in print order. It lists a
// directory through the filter masks, ticks, selects, sorts and moves rows, keeps
// the status texts, and turns the ticked (or selected) rows into a print document.
// The main window binds it to its list view; the batch printer uses it bare.

#include "main/FileUtil.h"

#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TPrintConfig;
class TPrintDocument;
class TPrintOptions;

enum TCheckMode : int { ckCheck = 0, ckUncheck = 1, ckToggle = 2 };

class TFileList : public QObject {
  Q_OBJECT
public:
  explicit TFileList(QObject* parent = nullptr);
  ~TFileList() override;

  // The configuration (exclusion masks, limits) and the options copied into every
  // document; both are owned by the caller and read when they are needed, so that
  // changed settings apply from the next listing.
  void SetPrintConfig(const TPrintConfig* config) { FPrintConfig = config; }
  void SetPrintOptions(const TPrintOptions* options) { FPrintOptions = options; }

  // ---- Rows ----
  const TListItems& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TListItem& Item(int i) const { return FItems.at(static_cast<std::size_t>(i)); }
  // The full path of a row.
  QString ItemPath(int i) const { return GetListItemPath(Item(i), FBaseDir); }
  int FocusedIndex() const { return FFocused; }
  QString BaseDir() const { return FBaseDir; }
  const QStringList& Masks() const { return FMasks; }
  void SetMasks(const QStringList& masks) { FMasks = masks; }
  int ScannedCount() const { return FScannedCount; }
  int CheckedCount() const { return FCheckedCount; }
  bool HasLocations() const { return FHasLocations; }
  bool HasFiles() const { return !FItems.empty(); }
  bool HasSelection() const;
  int SelectedCount() const;

  // ---- Listing ----
  // Rebuilds the list from dir (with or without a trailing delimiter), recursing
  // into subdirectories when asked, then sorts it by the sort key with ties broken
  // by name.
  void RefreshFileList(const QString& dir, bool recursive);
  bool FileLimitReached() const;
  // The last listing stopped at the file limit with entries left that it did not
  // look at.
  bool ListingCut() const { return FListingCut > 0; }
  // Lists every matching file, beyond the configuration's file limit: that limit
  // keeps the window responsive, while a printout is never cut short.
  void SetUnlimited(bool unlimited) { FUnlimited = unlimited; }
  // Leaves the file with this device and inode out of every listing (the batch
  // mode's output, which must never be read as one of its own inputs).
  void SetExcludedFile(std::uint64_t device, std::uint64_t inode) { FExcluded = {device, inode}; }
  // The name under which the last listing met the excluded file among the matches;
  // empty when it did not.
  QString ExcludedFileName() const { return FExcludedName; }
  // The directories the last listing could not read, with the system's error code.
  const std::vector<std::pair<QString, int>>& UnreadableDirs() const { return FUnreadableDirs; }

  // Files dropped from the desktop: each one the list does not hold yet is appended
  // and ticked, whatever the masks say; directories are passed over. A path that is
  // not an ordinary file ends the drop with its error, and the rows added before it
  // stay. Returns the number of rows added.
  int AddDroppedFiles(const QStringList& paths);
  // The list of the files named at start-up: exactly these rows, ticked, in the
  // order given, in dir; as a drop, a path that is no ordinary file ends it with its
  // error. Returns the number of rows.
  int ListNamedFiles(const QString& dir, const QStringList& paths);

  // ---- What the files hold ----
  // When on, every listing and every drop looks at the first bytes of its files in
  // the background, in batches: a binary file is then unticked (unless the user
  // ticked or unticked its row in the meantime), compressed text shows the type of
  // the text inside, and every row shows the encoding its file will be read in. The
  // list itself appears at once, from the names. Off (the default, the batch mode
  // decides on its own) nothing is read before printing.
  void SetContentCheck(bool on) { FContentCheck = on; }
  bool ContentCheck() const { return FContentCheck; }
  // Waits for the look under way and applies what it found; a print of the ticked
  // rows must not take a binary file for one the user chose.
  void WaitForContentCheck();
  bool ContentCheckRunning() const { return !FChecks.empty(); }
  // Names the encoding the selected rows' files are read in ("自動判別": empty or
  // "auto", detect). Raises Exception naming a name that no converter knows.
  void SetEncodingOfSelected(const QString& name);

  // ---- Status texts (panels 1 and 2 of the main window) ----
  void UpdateFileCountPanel();
  void UpdateCheckedCountPanel();
  QString FileCountText() const { return FFileCountText; }
  QString CheckedCountText() const { return FCheckedCountText; }

  // ---- Ticks, selection, focus ----
  // A single row's change of state, as the list view reports it: the ticks are
  // recounted unless an operation on many rows is under way.
  void SetChecked(int i, bool checked);
  void SetSelected(int i, bool selected);
  void SetFocused(int i);
  void SetCheckOfSelected(TCheckMode mode);
  void SelectAll();
  void InvertSelection();
  // Holds back the recount for the duration of an operation on many rows.
  void BeginUpdate() { ++FUpdateLock; }
  void EndUpdate() { --FUpdateLock; }
  int UpdateLock() const { return FUpdateLock; }

  // ---- Printing ----
  // A new document of the ticked rows (or the selected ones) in list order, with a
  // copy of the options; a preview is limited to the configuration's page limit.
  std::unique_ptr<TPrintDocument> BuildDocument(bool forPreview, bool selectedOnly) const;
  bool CanPrint(bool selectedOnly) const;

  // ---- Order ----
  const TSortInfo& SortInfo() const { return FSortInfo; }
  // A sort column outside 0..4 (a hand-edited settings file) becomes 0.
  void SetSortInfo(const TSortInfo& info);
  bool ManualOrder() const { return FManualOrder; }
  void SetManualOrder(bool manual) { FManualOrder = manual; }
  void SortFileList();
  // The sort requests of the column headers and the sort commands.
  void ColumnClick(int column);
  void SortBy(int key);
  void SetSortDescend(bool descend);
  void ToggleSortGrouped();

  void SetColumnCaptions(const std::array<QString, 5>& designed) { FColumnCaptions = designed; }
  const std::array<QString, 5>& DesignedColumnCaptions() const { return FColumnCaptions; }
  QString ColumnCaption(int column) const { return FCaptions.at(static_cast<std::size_t>(column)); }
  void UpdateColumnCaptions();

  void MoveSelected(int delta);
  bool CanMoveSelected(int direction) const;
  void SwapListItems(int i, int j);
  // The distance by which the selected rows move when dropped before row target
  // (the row count: after the last row).
  int GetDropDistance(int target) const;

signals:
  void RowsAboutToBeReset();
  void RowsReset();
  // Ticks, texts or positions of rows first..last changed.
  void RowsChanged(int first, int last);
  // The list changed the selection or the focus on its own (not reported by the view).
  void SelectionChanged();
  void ColumnCaptionsChanged();
  void FileCountPanelChanged(const QString& text);
  void CheckedCountPanelChanged(const QString& text);
  // The background look at the files' contents has applied all it found.
  void ContentCheckFinished();

private:
  void ScanDirectory(const QString& dir);
  void SortItems(std::uint32_t flags);
  void AfterSortRequest();
  void ItemStateChanged();
  struct TContentCheck;
  // Looks at the rows from first on, in the background.
  void StartContentCheck(int first);
  void CancelContentChecks();
  void ApplyContentResults();

  TListItems FItems;
  int FFocused = -1;
  QString FBaseDir;
  QStringList FMasks;
  int FScannedCount = 0;
  int FListingCut = 0; // the file limit the last listing stopped at, or 0
  int FCheckedCount = 0;
  int FUpdateLock = 0;
  bool FHasLocations = false;
  TSortInfo FSortInfo;
  bool FManualOrder = false;
  std::array<QString, 5> FColumnCaptions;
  std::array<QString, 5> FCaptions;
  QString FFileCountText;
  QString FCheckedCountText;
  const TPrintConfig* FPrintConfig = nullptr;
  const TPrintOptions* FPrintOptions = nullptr;
  bool FUnlimited = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> FExcluded;
  QString FExcludedName;
  std::vector<std::pair<QString, int>> FUnreadableDirs;

  bool FContentCheck = false;
  std::uint32_t FNextId = 1;
  std::vector<std::shared_ptr<TContentCheck>> FChecks;
  // One worker: the heads are read one file after the other, as a disk likes best.
  QThreadPool FPool;

  // State of one listing.
  struct TScan;
  TScan* FScan = nullptr;
};
