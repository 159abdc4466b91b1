/*
 * Fills the list of files to print, keeps its ticks, selection, focus and order, and turns the
 * chosen rows into a print document. A listing walks the directories with a scan state that lives
 * for that one call, sorts the rows, and then hands their paths to a background worker that reads
 * the start of each file. The worker never touches the rows: it leaves its results in a shared
 * check object, and a queued call applies them on the list's thread, matching them by row id.
 * Operations on many rows raise the update lock, so that single changes do not recount the ticks,
 * and then report once. Code that changes ticks must end in a recount, because the printing check
 * relies on the stored number.
 */
#include "main/FileList.h"

#include "platform/FileName.h"
#include "platform/GitIgnore.h"
#include "platform/Masks.h"
#include "settings/PrintConfig.h"
#include "engine/PrintDocument.h"
#include "options/PrintOptions.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"
#include "conv/Charset.h"
#include "conv/EncodingGuess.h"
#include "conv/InputFormat.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::vector<TMask> CompileMasks(const QStringList& masks) {
  std::vector<TMask> compiled;
  compiled.reserve(static_cast<std::size_t>(masks.size()));
  for (const QString& m : masks)
    compiled.emplace_back(m);
  return compiled;
}

// The name must already be case-folded; callers fold it once and reuse it for both mask lists. An
// empty mask list matches nothing, so no filter masks means no rows, and no exclusion masks leaves
// every listed row ticked.
bool MatchesAny(const std::vector<TMask>& masks, const QString& foldedName) {
  return std::any_of(masks.begin(), masks.end(), [&](const TMask& m) { return m.MatchesFolded(foldedName); });
}

} // namespace

// A local of RefreshFileList that FScan points to while the directories are walked. The settings
// are taken over at the start, so one listing runs under one set of rules.
struct TFileList::TScan {
  bool Recursive = false;
  // 0 means no limit.
  int MaxFiles = 0;
  std::vector<TMask> Masks;
  std::vector<TMask> Exclude;
  // Every directory entered: links between directories neither loop nor list a file twice.
  TVisitedDirs Visited;
  // The rules of .gitignore files, when the configuration asks for them.
  std::optional<TGitIgnore> GitIgnore;
};

// One background look at a run of rows, owned jointly by the list and the worker. Jobs and
// Settings are complete before the worker starts and are only read afterwards, so they need no
// lock. Results, Posted and Done are used by both threads and may be touched only under Lock;
// Cancelled is atomic and needs none.
struct TFileList::TContentCheck {
  struct TJob {
    std::uint32_t Id = 0;
    QString Path;
  };
  struct TResult {
    std::uint32_t Id = 0;
    bool Binary = false;
    TCompression Compression = czNone;
    QString Encoding;
  };
  std::vector<TJob> Jobs;
  TEncodingGuessSettings Settings;
  std::atomic<bool> Cancelled{false};
  std::mutex Lock;
  std::vector<TResult> Results; // found, not applied yet
  bool Posted = false;          // an apply is on its way to the list's thread
  bool Done = false;
};

namespace {

// Files per batch: large enough that applying a batch is cheap next to reading it,
// small enough that the rows on screen change soon after the list appears.
constexpr std::size_t ContentBatchSize = 128;

} // namespace

TFileList::TFileList(QObject* parent) : QObject(parent) {
  FPool.setMaxThreadCount(1);
  FColumnCaptions = {Str::ColumnName(), Str::ColumnSize(), Str::ColumnType(), Str::ColumnDate(),
                     Str::ColumnLocation()};
  FCaptions = FColumnCaptions;
  FFileCountText = Format(Str::FileCount(), {0});
  FCheckedCountText = Format(Str::CheckedCount(), {0});
}

TFileList::~TFileList() {
  // Cancelling first makes the worker stop at the next file instead of reading the rest. The wait
  // must follow, since the worker still uses this object to post its results.
  CancelContentChecks();
  FPool.waitForDone();
}

// ---- What the files hold ----

void TFileList::StartContentCheck(int first) {
  if (!FContentCheck || first >= Count()) return;
  auto check = std::make_shared<TContentCheck>();
  // Taken here, on the list's thread: a change of the settings during the check does not reach
  // files still waiting.
  check->Settings = TEncodingGuessSettings::Current();
  check->Jobs.reserve(static_cast<std::size_t>(Count() - first));
  for (int i = first; i < Count(); ++i) {
    TListItem& row = FItems[static_cast<std::size_t>(i)];
    // The path is worked out now because the worker must not read rows that may be sorted or
    // replaced meanwhile.
    check->Jobs.push_back({row.Id, GetListItemPath(row, FBaseDir)});
  }
  FChecks.push_back(check);
  // The worker holds its own reference to the check, which therefore outlives its removal from
  // FChecks by a cancel.
  FPool.start([this, check] {
    std::vector<TContentCheck::TResult> batch;
    const auto post = [&](bool done) {
      const std::lock_guard guard(check->Lock);
      std::move(batch.begin(), batch.end(), std::back_inserter(check->Results));
      batch.clear();
      check->Done = done;
      // A call already on its way will also collect this batch, so at most one is pending for each
      // check. ApplyContentResults resets Posted under the same lock in which it takes the
      // results, so a batch is either taken by that call or posts a new one.
      if (check->Posted) return;
      check->Posted = true;
      // Delivered only while the list lives: its destructor waits for this worker,
      // and a queued call to a destroyed object is dropped.
      QMetaObject::invokeMethod(
          this, [this] { ApplyContentResults(); }, Qt::QueuedConnection);
    };
    for (const TContentCheck::TJob& job : check->Jobs) {
      if (check->Cancelled.load(std::memory_order_relaxed)) break;
      const TInputHead head = ReadInputHead(job.Path);
      TContentCheck::TResult r;
      r.Id = job.Id;
      // A file that cannot be read still yields a result, with the defaults: not binary, not
      // compressed, no encoding. Its row then counts as looked at and keeps its tick.
      if (head.Error == 0) {
        r.Compression = head.Compression;
        r.Binary = LooksBinary(head.Bytes);
        if (!r.Binary) r.Encoding = GuessEncodingName(head.Bytes, check->Settings);
      }
      batch.push_back(std::move(r));
      if (batch.size() >= ContentBatchSize) post(false);
    }
    // Needed even when the batch is empty, because only this call sets Done. With 300 files the
    // batches hold 128, 128 and 44 results, the last one sent from here.
    post(true);
  });
}

// Does not wait. The worker may finish the file in hand and still post, but its results are lost
// on purpose: ApplyContentResults looks only at the checks in FChecks. A cancelled check does not
// lead to ContentCheckFinished by itself.
void TFileList::CancelContentChecks() {
  for (const auto& check : FChecks)
    check->Cancelled = true;
  FChecks.clear();
}

// Blocks the calling thread until the worker is idle, then applies the results directly instead of
// waiting for the event loop. The queued call that arrives later finds FChecks empty and does
// nothing.
void TFileList::WaitForContentCheck() {
  FPool.waitForDone();
  ApplyContentResults();
}

void TFileList::ApplyContentResults() {
  if (FChecks.empty()) return;
  std::vector<TContentCheck::TResult> results;
  bool allDone = true;
  // Several checks can be open at once, for example when files are dropped while a listing is
  // still being read. Each lock is held just long enough to move the results out; rows are changed
  // and signals sent after it is released.
  for (const auto& check : FChecks) {
    const std::lock_guard guard(check->Lock);
    std::move(check->Results.begin(), check->Results.end(), std::back_inserter(results));
    check->Results.clear();
    check->Posted = false;
    allDone = allDone && check->Done;
  }
  // Finished checks stay in the list until the last one is done, so ContentCheckFinished comes
  // once for all of them.
  if (allDone) FChecks.clear();
  if (!results.empty()) {
    // Rows move (sorts, drags) while their files are read: they are found by id.
    QHash<std::uint32_t, int> index;
    index.reserve(Count());
    for (int i = 0; i < Count(); ++i)
      index.insert(FItems[static_cast<std::size_t>(i)].Id, i);
    bool ticks = false;
    // Starts as an empty range, which stays empty if no result finds its row. Results for rows 3,
    // 7 and 5 widen it to 3..7 and cause one RowsChanged.
    int lo = Count(), hi = -1;
    for (TContentCheck::TResult& r : results) {
      const auto it = index.constFind(r.Id);
      if (it == index.cend()) continue;
      TListItem& row = FItems[static_cast<std::size_t>(*it)];
      row.ContentKnown = true;
      row.Binary = r.Binary;
      row.Compression = r.Compression;
      row.GuessedEncoding = std::move(r.Encoding);
      if (r.Binary || r.Compression != czNone || row.ImageIndex < 0) row.TypeKnown = false;
      if (r.Binary && row.Checked && !row.CheckedByUser) {
        row.Checked = false;
        ticks = true;
      }
      lo = std::min(lo, *it);
      hi = std::max(hi, *it);
    }
    if (hi >= lo) emit RowsChanged(lo, hi);
    if (ticks) UpdateCheckedCountPanel();
  }
  if (allDone) emit ContentCheckFinished();
}

void TFileList::SetEncodingOfSelected(const QString& name) {
  const TEncodingChoice choice = ResolveEncoding(name);
  // Thrown before any row is touched, so an unknown name leaves all the rows as they were.
  if (choice.Kind == neUnknown) throw Exception(Format(Str::UnknownEncoding(), {name.trimmed()}));
  const QString kept = choice.Kind == neAuto ? QString() : name.trimmed();
  int lo = Count(), hi = -1;
  for (int i = 0; i < Count(); ++i) {
    TListItem& row = FItems[static_cast<std::size_t>(i)];
    if (!row.Selected) continue;
    row.Encoding = kept;
    lo = std::min(lo, i);
    hi = std::max(hi, i);
  }
  if (hi >= lo) emit RowsChanged(lo, hi);
}

bool TFileList::HasSelection() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const TListItem& r) { return r.Selected; });
}

int TFileList::SelectedCount() const {
  return static_cast<int>(
      std::count_if(FItems.begin(), FItems.end(), [](const TListItem& r) { return r.Selected; }));
}

// ---- Listing ----

void TFileList::RefreshFileList(const QString& dir, bool recursive) {
  FScannedCount = 0;
  FListingCut = 0;
  BeginUpdate();
  emit RowsAboutToBeReset();
  {
    // Runs on an exception too: the reset signal gets its counterpart, the update lock is
    // released, and FScan does not keep pointing to a local that is gone.
    const auto done = qScopeGuard([this] {
      FScan = nullptr;
      EndUpdate();
      emit RowsReset();
    });
    // Must come before the rows go, so that results for the old listing are dropped.
    CancelContentChecks();
    FItems.clear();
    FFocused = -1;
    FBaseDir = IncludeTrailingPathDelimiter(dir);

    TScan scan;
    scan.Recursive = recursive;
    scan.Masks = CompileMasks(FMasks);
    FExcludedName.clear();
    FUnreadableDirs.clear();
    if (FPrintConfig) {
      scan.MaxFiles = FUnlimited ? 0 : FPrintConfig->MaxFiles;
      scan.Exclude = CompileMasks(FPrintConfig->ExcludeFiles);
      if (FPrintConfig->GitIgnore) scan.GitIgnore.emplace(FBaseDir);
    }
    TSearchRec self;
    // The starting directory counts as visited from the outset, so a link leading back to it is
    // not listed a second time.
    if (FindEntry(QDir::cleanPath(FBaseDir), faDirectory, self)) scan.Visited.Enter(self);
    FScan = &scan;
    ScanDirectory(FBaseDir);

    SortItems(MakeSortFlags(FSortInfo, true));
    FManualOrder = false;
    FHasLocations = recursive;
    if (FFocused < 0 && !FItems.empty()) SetFocused(0);
  }
  UpdateFileCountPanel();
  UpdateCheckedCountPanel();
  UpdateColumnCaptions();
  // Started after the sort, so the files are read in the order of the rows and those at the top
  // are known first.
  StartContentCheck(0);
}

// Appends the matching files of dir to FItems, descending into each subdirectory where it is met.
// Works only while FScan is set. The limit is tested on entry and after every entry, so reaching
// it deep in the tree ends the loops of all the directories above as well.
void TFileList::ScanDirectory(const QString& dir) {
  if (FileLimitReached()) {
    FListingCut = FScan->MaxFiles; // a directory left unread
    return;
  }
  TFileSearch search;
  TSearchRec rec;
  if (!search.FindFirst(JoinPath(dir, QStringLiteral("*.*")), FScan->Recursive ? faDirectory : 0, rec)) {
    // Nothing found: an empty directory, or one that cannot be read, which the
    // caller may want to report.
    const int fd = ::open(EncodeFileName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
      ::close(fd);
    else
      FUnreadableDirs.emplace_back(dir, errno);
    return;
  }
  do {
    const bool isDir = rec.Attr & faDirectory;
    if (FScan->GitIgnore && FScan->GitIgnore->IsIgnored(rec.Name, isDir)) {
      // As if it were not there: neither looked at nor counted.
    } else if (isDir) {
      if (FScan->Visited.Enter(rec)) {
        const QString sub = JoinPath(dir, rec.Name);
        // Enter and Leave enclose the descent, so that the rules of a subdirectory do not carry
        // over to its siblings.
        if (FScan->GitIgnore) FScan->GitIgnore->Enter(sub, rec.Name);
        ScanDirectory(sub);
        if (FScan->GitIgnore) FScan->GitIgnore->Leave();
      }
    } else {
      const QString folded = rec.Name.toCaseFolded();
      // Compared by device and inode, so the file is recognised under whatever name or link target
      // it is met. Without an excluded file the comparison is false.
      if (FExcluded == std::pair(rec.Device, rec.Inode)) {
        // As if it were not there; only whether the masks would have taken it counts.
        if (MatchesAny(FScan->Masks, folded)) FExcludedName = rec.Name;
      } else {
        // Counted before the masks are applied: this is the total that the status text sets
        // against the number of rows.
        ++FScannedCount;
        if (MatchesAny(FScan->Masks, folded)) {
          TListItem& row = FItems.emplace_back();
          SetListItemFromSearch(row, rec, dir, FBaseDir);
          // An excluded file is still listed, merely without a tick.
          row.Checked = !MatchesAny(FScan->Exclude, folded);
          row.Id = FNextId++;
        }
      }
    }
    if (FileLimitReached()) {
      // The listing counts as cut only if another entry follows. With a limit of 3, a third match
      // that is the last entry sets nothing here; one more entry after it, matching or not, sets
      // FListingCut to 3.
      if (search.FindNext(rec)) FListingCut = FScan->MaxFiles;
      break;
    }
  } while (search.FindNext(rec));
}

// Neither the masks nor the file limit apply to a drop.
int TFileList::AddDroppedFiles(const QStringList& paths) {
  int added = 0;
  const int first = Count();
  emit RowsAboutToBeReset();
  // Also when a path fails: the rows added before it are counted and shown.
  const auto done = qScopeGuard([&] {
    emit RowsReset();
    if (added == 0) return;
    FScannedCount += added;
    UpdateFileCountPanel();
    UpdateCheckedCountPanel();
    // The dropped rows sit at the end, from anywhere: no sort order holds any more.
    FManualOrder = true;
    FHasLocations = true;
    UpdateColumnCaptions();
    StartContentCheck(first);
  });
  for (const QString& path : paths) {
    // Rows added by this same call are searched too, so a path given twice is added once.
    if (IsDirectory(path) || FindListItem(FItems, path, FBaseDir) >= 0) continue;
    // Filled in a local first: if the path fails, no half-filled row is left in the list.
    TListItem row;
    SetListItemFromFile(row, path);
    row.Checked = true;
    row.Id = FNextId++;
    FItems.push_back(std::move(row));
    ++added;
  }
  return added;
}

int TFileList::ListNamedFiles(const QString& dir, const QStringList& paths) {
  FScannedCount = 0;
  FListingCut = 0;
  emit RowsAboutToBeReset();
  CancelContentChecks();
  FItems.clear();
  FFocused = -1;
  FBaseDir = IncludeTrailingPathDelimiter(dir);
  FExcludedName.clear();
  FUnreadableDirs.clear();
  emit RowsReset();
  // Runs after AddDroppedFiles has returned or thrown. The status texts are refreshed here as well
  // because a drop that adds nothing leaves them alone, and they would still describe the previous
  // list.
  const auto done = qScopeGuard([this] {
    if (FFocused < 0 && !FItems.empty()) SetFocused(0);
    UpdateFileCountPanel();
    UpdateCheckedCountPanel();
  });
  return AddDroppedFiles(paths);
}

bool TFileList::FileLimitReached() const {
  // During a listing the limit taken at its start holds; at other times it comes from the current
  // configuration.
  const int maxFiles = FScan ? FScan->MaxFiles : (FPrintConfig && !FUnlimited ? FPrintConfig->MaxFiles : 0);
  return maxFiles > 0 && Count() >= maxFiles;
}

// ---- Status texts ----

void TFileList::UpdateFileCountPanel() {
  // Twelve files scanned and twelve listed give the text with one number; twelve scanned and five
  // listed give the text with both.
  FFileCountText = FScannedCount == Count() ? Format(Str::FileCount(), {FScannedCount})
                                            : Format(Str::FileCountOf(), {FScannedCount, Count()});
  // The user must not take a cut listing for the whole directory.
  if (FListingCut > 0) FFileCountText += Format(Str::FileListCut(), {FListingCut});
  emit FileCountPanelChanged(FFileCountText);
}

void TFileList::UpdateCheckedCountPanel() {
  FCheckedCount = static_cast<int>(
      std::count_if(FItems.begin(), FItems.end(), [](const TListItem& r) { return r.Checked; }));
  FCheckedCountText = Format(Str::CheckedCount(), {FCheckedCount});
  emit CheckedCountPanelChanged(FCheckedCountText);
}

// ---- Ticks, selection, focus ----

void TFileList::ItemStateChanged() {
  if (FUpdateLock <= 0) UpdateCheckedCountPanel();
}

void TFileList::SetChecked(int i, bool checked) {
  TListItem& row = FItems.at(static_cast<std::size_t>(i));
  // Set before the early return: confirming the state a row already has also counts as the user's
  // decision and keeps a later content result from unticking it.
  row.CheckedByUser = true;
  if (row.Checked == checked) return;
  row.Checked = checked;
  emit RowsChanged(i, i);
  ItemStateChanged();
}

void TFileList::SetSelected(int i, bool selected) {
  TListItem& row = FItems.at(static_cast<std::size_t>(i));
  if (row.Selected == selected) return;
  row.Selected = selected;
  ItemStateChanged();
}

void TFileList::SetFocused(int i) {
  if (FFocused >= 0 && FFocused < Count()) FItems[static_cast<std::size_t>(FFocused)].Focused = false;
  // An index outside the list clears the focus. The Focused flag of the row and FFocused are set
  // together here, since SortItems finds the focus again from the flag.
  FFocused = (i >= 0 && i < Count()) ? i : -1;
  if (FFocused >= 0) FItems[static_cast<std::size_t>(FFocused)].Focused = true;
}

void TFileList::SetCheckOfSelected(TCheckMode mode) {
  {
    BeginUpdate();
    const auto unlock = qScopeGuard([this] { EndUpdate(); });
    for (TListItem& row : FItems) {
      if (!row.Selected) continue;
      row.CheckedByUser = true;
      row.Checked = mode == ckCheck ? true : mode == ckUncheck ? false : !row.Checked;
    }
  }
  if (!FItems.empty()) emit RowsChanged(0, Count() - 1);
  UpdateCheckedCountPanel();
}

void TFileList::SelectAll() {
  BeginUpdate();
  const auto unlock = qScopeGuard([this] { EndUpdate(); });
  for (TListItem& row : FItems)
    row.Selected = true;
  emit SelectionChanged();
}

void TFileList::InvertSelection() {
  BeginUpdate();
  const auto unlock = qScopeGuard([this] { EndUpdate(); });
  for (TListItem& row : FItems)
    row.Selected = !row.Selected;
  emit SelectionChanged();
}

// ---- Printing ----

std::unique_ptr<TPrintDocument> TFileList::BuildDocument(bool forPreview, bool selectedOnly) const {
  auto doc = std::make_unique<TPrintDocument>();
  doc->BaseDir = FBaseDir;
  if (FPrintOptions) doc->SetOptions(*FPrintOptions);
  for (const TListItem& row : FItems)
    if (selectedOnly ? row.Selected : row.Checked) doc->AddFile(GetListItemPath(row, FBaseDir), row.Encoding);
  // The page limit is for previews; a real print gets 0, as does a preview without a
  // configuration.
  doc->PageLimit = forPreview && FPrintConfig ? FPrintConfig->MaxPreviewPages : 0;
  return doc;
}

bool TFileList::CanPrint(bool selectedOnly) const {
  return selectedOnly ? HasSelection() : FCheckedCount > 0;
}

// ---- Order ----

void TFileList::SetSortInfo(const TSortInfo& info) {
  FSortInfo = info;
  if (FSortInfo.SortColumn < lcName || FSortInfo.SortColumn > lcLocation) FSortInfo.SortColumn = lcName;
}

void TFileList::SortItems(std::uint32_t flags) {
  // The sort is stable, so rows that compare equal under these flags keep their present order.
  std::stable_sort(FItems.begin(), FItems.end(), [flags](const TListItem& a, const TListItem& b) {
    return ListItemSortProc(a, b, flags) < 0;
  });
  // The focus is a state of its row and travels with it.
  FFocused = -1;
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<std::size_t>(i)].Focused) FFocused = i;
}

void TFileList::SortFileList() {
  SortItems(MakeSortFlags(FSortInfo, FManualOrder));
  if (!FItems.empty()) emit RowsChanged(0, Count() - 1);
  emit SelectionChanged();
}

void TFileList::AfterSortRequest() {
  SortFileList();
  // Cleared only after the sort, because SortFileList passes the flag on when it makes the sort
  // flags.
  FManualOrder = false;
  UpdateColumnCaptions();
}

void TFileList::ColumnClick(int column) {
  // A click on the sorted column reverses it, and another column starts ascending. After a
  // hand-made order the first click on the same column restores ascending order instead of
  // reversing.
  if (column == FSortInfo.SortColumn && !FManualOrder)
    FSortInfo.SortDescend = !FSortInfo.SortDescend;
  else
    FSortInfo.SortDescend = false;
  FSortInfo.SortColumn = column;
  AfterSortRequest();
}

void TFileList::SortBy(int key) {
  FSortInfo.SortColumn = key;
  AfterSortRequest();
}

void TFileList::SetSortDescend(bool descend) {
  FSortInfo.SortDescend = descend;
  AfterSortRequest();
}

void TFileList::ToggleSortGrouped() {
  FSortInfo.SortGrouped = !FSortInfo.SortGrouped;
  // A hand-made order stays; the new setting applies from the next sort.
  if (FManualOrder) return;
  AfterSortRequest();
}

void TFileList::UpdateColumnCaptions() {
  const int sorted = static_cast<int>(MakeSortFlags(FSortInfo, false) & sfColumnMask);
  for (int c = 0; c < 5; ++c) {
    const QString& designed = FColumnCaptions[static_cast<std::size_t>(c)];
    // Built anew from the designed caption each time, so arrows do not pile up.
    FCaptions[static_cast<std::size_t>(c)] =
        c == sorted ? designed + (FSortInfo.SortDescend ? QStringLiteral("↑") : QStringLiteral("↓"))
                    : designed;
  }
  emit ColumnCaptionsChanged();
}

void TFileList::SwapListItems(int i, int j) {
  TListItem& a = FItems.at(static_cast<std::size_t>(i));
  TListItem& b = FItems.at(static_cast<std::size_t>(j));
  // Everything but the focus changes places; the focus stays at its position.
  std::swap(a, b);
  std::swap(a.Focused, b.Focused);
  // Under the update lock the caller reports the change; MoveSelected does so once for all its
  // swaps.
  if (FUpdateLock <= 0) {
    emit RowsChanged(std::min(i, j), std::max(i, j));
    emit SelectionChanged();
  }
}

// Moves the selected rows by delta places, one place per pass. The distance must fit the list,
// which CanMoveSelected tells for one step and GetDropDistance sees to for a drop.
void TFileList::MoveSelected(int delta) {
  // Worked out beforehand, as the loops count delta down to 0 and the swaps leave the focus at its
  // position. A focused row that is selected takes the focus along; otherwise the focus stays
  // where it is.
  const int focus =
      (FFocused >= 0 && FItems[static_cast<std::size_t>(FFocused)].Selected) ? FFocused + delta : -1;
  {
    BeginUpdate();
    const auto unlock = qScopeGuard([this] { EndUpdate(); });
    const int n = Count();
    // Moving up goes from the front, so a block stays together: with B and C selected, A B C
    // becomes B A C and then B C A. Moving down must run from the end for the same reason.
    for (; delta < 0; ++delta)
      for (int i = 1; i < n; ++i)
        if (FItems[static_cast<std::size_t>(i)].Selected) SwapListItems(i, i - 1);
    for (; delta > 0; --delta)
      for (int i = n - 2; i >= 0; --i)
        if (FItems[static_cast<std::size_t>(i)].Selected) SwapListItems(i, i + 1);
    if (focus >= 0 && focus < n) SetFocused(focus);
  }
  FManualOrder = true;
  if (!FItems.empty()) emit RowsChanged(0, Count() - 1);
  emit SelectionChanged();
  UpdateColumnCaptions();
}

bool TFileList::CanMoveSelected(int direction) const {
  if (FItems.empty()) return false;
  // A negative direction means up. A selected row at the edge it would move towards blocks the
  // whole move.
  const TListItem& edge = direction < 0 ? FItems.front() : FItems.back();
  return !edge.Selected && HasSelection();
}

int TFileList::GetDropDistance(int target) const {
  int first = -1, last = -1;
  for (int i = 0; i < Count(); ++i) {
    if (!FItems[static_cast<std::size_t>(i)].Selected) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return 0;
  int d = target - first;
  // A row moved down leaves its own place free, which shifts the target by one: row 2 dropped
  // before row 6 moves by 3, to row 5.
  if (d > 0) --d;
  // Keeps the last selected row inside the list. With 10 rows, 7 and 8 selected and target 10, the
  // distance 3 becomes 2 and is then cut to 1, so they end at 8 and 9.
  if (last + d > Count() - 1) d = Count() - 1 - last;
  return d;
}
