#include "main/FrmMain.h"

#include "ui_FrmMain.h"

#include "main/BatchPrint.h"
#include "main/DirTreeModel.h"
#include "main/DlgAbout.h"
#include "main/DlgFileProperty.h"
#include "main/DlgNetwork.h"
#include "main/FileListModel.h"
#include "main/InputNotes.h"
#include "platform/FileName.h"
#include "main/FrmHelp.h"
#include "options/DlgOption.h"
#include "engine/FrmPrint.h"
#include "engine/PrintDocument.h"
#include "engine/SourceHighlight.h"
#include "platform/Printer.h"
#include "printer/QtPrinter.h"
#include "preview/FrmPreview.h"
#include "settings/DlgConfig.h"
#include "settings/PrintConfig.h"
#include "options/PrintOptions.h"
#include "res/Strings.h"
#include "ui/Application.h"
#include "platform/SysUtils.h"
#include "platform/WaitCursor.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileSystemWatcher>
#include <QShowEvent>
#include <QDir>
#include <QDrag>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStorageInfo>
#include <QTextLayout>
#include <QtMath>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <type_traits>

// ---- The filter box ----

void TFilterBox::showPopup() {
  emit DropDown();
  QComboBox::showPopup();
}

void TFilterBox::hidePopup() {
  QComboBox::hidePopup();
  QMetaObject::invokeMethod(
      this, [this] { emit CloseUp(); }, Qt::QueuedConnection);
}

// ---- The views of the file list ----

template <typename TBase> void TFileViewBase<TBase>::startDrag(Qt::DropActions) {
  const QModelIndexList rows = this->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  QMimeData* data = this->model()->mimeData(rows);
  if (!data) return;
  auto* drag = new QDrag(this); // deletes itself when the drag ends
  drag->setMimeData(data);
  // The drop moves the rows itself; whatever exec reports, nothing is removed here.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
}

template <typename TBase> void TFileViewBase<TBase>::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this && event->mimeData()->hasFormat(TFileListModel::RowsMimeType())) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

template <typename TBase> void TFileViewBase<TBase>::dragMoveEvent(QDragMoveEvent* event) {
  TBase::dragMoveEvent(event); // scrolls near the edges
  const QPoint point = event->position().toPoint();
  const int distance = (event->source() == this && DropDistance) ? DropDistance(this, point) : 0;
  if (distance != 0) {
    ShowDropMark(point);
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    HideDropMark();
    event->ignore();
  }
}

template <typename TBase> void TFileViewBase<TBase>::dragLeaveEvent(QDragLeaveEvent* event) {
  HideDropMark();
  TBase::dragLeaveEvent(event);
}

template <typename TBase> void TFileViewBase<TBase>::ShowDropMark(QPoint point) {
  QRect mark;
  const int rows = this->model() ? this->model()->rowCount() : 0;
  if (DropDistance && DropTarget && rows > 0 && DropDistance(this, point) != 0) {
    const int target = DropTarget(this, point);
    const bool atEnd = target >= rows;
    const QRect item = this->visualRect(this->model()->index(atEnd ? rows - 1 : target, 0));
    bool across = true; // the rows run downwards: a bar across the list
    if constexpr (std::is_base_of_v<QListView, TBase>) across = this->flow() == QListView::TopToBottom;
    if (across) {
      const int y = atEnd ? item.bottom() + 1 : item.top();
      const int left = std::is_base_of_v<QListView, TBase> ? item.left() : 0;
      const int width = std::is_base_of_v<QListView, TBase> ? item.width() : this->viewport()->width();
      mark = QRect(left, y - 1, width, 3);
    } else {
      const int x = atEnd ? item.right() + 1 : item.left();
      mark = QRect(x - 1, item.top(), 3, item.height());
    }
  }
  if (mark == FDropMark) return;
  this->viewport()->update(FDropMark.adjusted(-1, -1, 1, 1));
  FDropMark = mark;
  this->viewport()->update(FDropMark.adjusted(-1, -1, 1, 1));
}

template <typename TBase> void TFileViewBase<TBase>::HideDropMark() {
  if (FDropMark.isEmpty()) return;
  this->viewport()->update(FDropMark.adjusted(-1, -1, 1, 1));
  FDropMark = QRect();
}

template <typename TBase> void TFileViewBase<TBase>::paintEvent(QPaintEvent* event) {
  TBase::paintEvent(event);
  if (FDropMark.isEmpty()) return;
  QPainter painter(this->viewport());
  painter.fillRect(FDropMark, this->palette().color(QPalette::Highlight));
}

template <typename TBase> void TFileViewBase<TBase>::dropEvent(QDropEvent* event) {
  HideDropMark();
  this->stopAutoScroll();
  this->setState(QAbstractItemView::NoState);
  if (event->source() != this || !DropDistance) {
    event->ignore();
    return;
  }
  const int distance = DropDistance(this, event->position().toPoint());
  if (distance != 0 && Drop) Drop(distance);
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

template class TFileViewBase<QTreeView>;
template class TFileViewBase<QListView>;

TFileDetailView::TFileDetailView(QWidget* parent) : TFileViewBase<QTreeView>(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
}

QSize TFileItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (WrapWidth <= 0) return QStyledItemDelegate::sizeHint(option, index);
  // The icon style: the icon above, the name wrapped below it, the check box beside.
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
  QTextLayout layout(opt.text, opt.font);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(wrap);
  qreal width = 0, height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(WrapWidth - 2 * margin);
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
  }
  layout.endLayout();
  const int check = (opt.features & QStyleOptionViewItem::HasCheckIndicator)
                        ? style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget) + 2 * margin
                        : 0;
  return {check + std::max(opt.decorationSize.width(), qCeil(width) + 2 * margin),
          opt.decorationSize.height() + 2 * margin + qCeil(height)};
}

TFileIconView::TFileIconView(QWidget* parent)
    : TFileViewBase<QListView>(parent), FDelegate(new TFileItemDelegate(this)) {
  setItemDelegate(FDelegate);
  // Every item is as wide as its own name needs.
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSelectionRectVisible(true);
}

// ---- The main window ----

namespace {

int Tag(QObject* action) {
  return action ? action->property("Tag").toInt() : 0;
}

void SetTag(QAction* action, int tag) {
  action->setProperty("Tag", tag);
}

// The encodings the list's context menu offers by name; any other is typed.
constexpr const char* CommonEncodings[] = {
    "Shift_JIS",  "EUC-JP",     "ISO-2022-JP", "UTF-8",      "UTF-16LE",     "UTF-16BE",     "windows-1252",
    "ISO-8859-1", "ISO-8859-2", "ISO-8859-5",  "ISO-8859-7", "windows-1250", "windows-1251", "KOI8-R",
    "KOI8-U",     "GB18030",    "Big5",        "EUC-KR",     "TIS-620",
};

} // namespace

TForm_Main::TForm_Main(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::Form_Main>()), FArgs(arguments) {
  InitProgramResources();
  FUi->setupUi(this);
  setWindowIcon(ApplicationIcon());
  FFileList = new TFileList(this);
  FFileList->SetContentCheck(true);
  FFileModel = new TFileListModel(*FFileList, this);
  // In both sizes, so that the large icons are not a small one among large ones.
  QIcon fallback;
  for (const char* name : {":/icons/file.png", ":/icons/file-32.png"})
    fallback.addFile(QString::fromLatin1(name));
  FFileModel->SetFallbackIcon(fallback);
  BuildToolBar();
  BuildStatusBar();
  BuildFileViews();
  BindActions();
  FormCreate();
  FCreating = false;
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &TForm_Main::UpdateActions);
  UpdateActions();
}

TForm_Main::~TForm_Main() {
  // The preview shows a document built from this window's list; it goes first.
  FreePreview();
}

void TForm_Main::BuildToolBar() {
  QToolBar* bar = FUi->MainToolBar;
  auto* label = new QLabel(Str::FilterLabel(), bar);
  label->setObjectName(QStringLiteral("LblFilter"));
  FLstFilter = new TFilterBox(bar);
  FLstFilter->setObjectName(QStringLiteral("LstFilter"));
  FLstFilter->setEditable(true);
  FLstFilter->setInsertPolicy(QComboBox::NoInsert);
  FLstFilter->setCompleter(nullptr); // a mask is typed as it stands, never completed
  FLstFilter->setMinimumContentsLength(18);
  FLstFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FLstFilter->setStatusTip(Str::FilterHint());
  // Masks are ASCII; the input method stays closed in the box.
  FLstFilter->setAttribute(Qt::WA_InputMethodEnabled, false);
  FLstFilter->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
  label->setBuddy(FLstFilter);
  bar->addWidget(label);
  bar->addWidget(FLstFilter);

  FCmdFilter = new QToolButton(bar);
  FCmdFilter->setObjectName(QStringLiteral("CmdFilter"));
  FCmdFilter->setDefaultAction(FUi->ActApplyFilter);
  FCmdFilter->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FCmdFilter->setFixedHeight(22);
  bar->addWidget(FCmdFilter);
  bar->addSeparator();

  FChkRecursive = new QCheckBox(FUi->ActRecursive->text(), bar);
  FChkRecursive->setObjectName(QStringLiteral("ChkRecursive"));
  FChkRecursive->setToolTip(FUi->ActRecursive->toolTip());
  FChkRecursive->setStatusTip(FUi->ActRecursive->statusTip());
  bar->addWidget(FChkRecursive);
  connect(FChkRecursive, &QCheckBox::clicked, FUi->ActRecursive, &QAction::trigger);
  connect(FUi->ActRecursive, &QAction::toggled, FChkRecursive, &QCheckBox::setChecked);

  bar->addSeparator();
  // The print buttons carry their own short captions and no tooltips; they follow
  // their commands' enabled states, and show their commands' hints in panel 0.
  const auto addCommandButton = [bar](const char* name, const QString& caption, QAction* action) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setStatusTip(action->statusTip());
    button->setIcon(action->icon());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedHeight(22);
    button->setEnabled(action->isEnabled());
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] {
      button->setEnabled(action->isEnabled());
      button->setIcon(action->icon());
    });
    bar->addWidget(button);
  };
  addCommandButton("CmdPrintExecute", Str::CmdPrintExecuteCaption(), FUi->ActPrintExecute);
  addCommandButton("CmdPrintPreview", Str::CmdPrintPreviewCaption(), FUi->ActPrintPreview);
  addCommandButton("CmdPrintSetup", Str::CmdPrintSetupCaption(), FUi->ActPrintSetup);

  connect(FLstFilter, &TFilterBox::DropDown, this, &TForm_Main::LstFilterDropDown);
  connect(FLstFilter, &TFilterBox::CloseUp, this, &TForm_Main::LstFilterCloseUp);
  // While the box has the focus, Enter applies the typed text, as the filter
  // button would as the window's default button.
  connect(FLstFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    UpdateActions();
    if (FUi->ActApplyFilter->isEnabled()) FUi->ActApplyFilter->trigger();
  });
}

void TForm_Main::BuildStatusBar() {
  QStatusBar* bar = FUi->FileStatusBar;
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(2, 0, 2, 0);
    FPanels[i] = panel;
  }
  FPanels[1]->setText(FFileList->FileCountText());
  FPanels[2]->setText(FFileList->CheckedCountText());
  bar->setMinimumHeight(FPanels[1]->sizeHint().height() + 4);
  bar->installEventFilter(this);
  // A longer count than measured for widens its panel.
  connect(FFileList, &TFileList::FileCountPanelChanged, this, [this](const QString& text) {
    FPanels[1]->setText(text);
    FileStatusBarResize();
  });
  connect(FFileList, &TFileList::CheckedCountPanelChanged, this, [this](const QString& text) {
    FPanels[2]->setText(text);
    FileStatusBarResize();
  });
}

void TForm_Main::BuildFileViews() {
  TFileDetailView* detail = FUi->LstFilesDetail;
  TFileIconView* icons = FUi->LstFilesIcons;
  detail->setModel(FFileModel);
  icons->setModel(FFileModel);
  FSelection = detail->selectionModel();
  QItemSelectionModel* own = icons->selectionModel();
  icons->setSelectionModel(FSelection); // one selection behind every view style
  delete own;

  // The tree keeps its width when the window grows; the list takes the rest.
  FUi->Splitter->setStretchFactor(1, 1);
  FUi->Splitter->setSizes({220, 540});

  QHeaderView* header = detail->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(true);

  header->setMinimumSectionSize(header->fontMetrics().averageCharWidth() * 4);
  connect(header, &QHeaderView::sectionClicked, this, &TForm_Main::LstFilesColumnClick);

  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(detail), static_cast<QAbstractItemView*>(icons)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setDropIndicatorShown(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](QPoint pos) { ShowListContextMenu(view, pos); });
    view->installEventFilter(this);
    // A double-click on a file shows it in the preview, from its first page.
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      if (!index.isValid() || index.row() >= FFileList->Count() || !FFileList->Item(index.row()).Selected)
        return;
      UpdateActions();
      if (FUi->ActPrintPreviewSel->isEnabled()) FUi->ActPrintPreviewSel->trigger();
    });
  }
  // SetSystemImageList: the small icons for the details, list and small-icon
  // styles, the large ones for the icon style (SetViewStyle switches them).
  detail->setIconSize(QSize(16, 16));
  for (int c = 0; c < 4; ++c)
    header->resizeSection(c, DefaultColumnWidth(c));
  // The encoding stands before the location, which takes the remaining width.
  header->moveSection(header->visualIndex(lcEncoding), header->visualIndex(lcLocation));
  header->resizeSection(lcEncoding, DefaultColumnWidth(lcEncoding));
  const auto distance = [this](QAbstractItemView* view, QPoint p) { return GetDropDistance(view, p); };
  const auto drop = [this](int d) {
    FUi->LstFiles->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { FUi->LstFiles->setUpdatesEnabled(true); });
    FFileList->MoveSelected(d);
  };
  const auto target = [this](QAbstractItemView* view, QPoint p) { return GetDropTarget(view, p); };
  detail->DropDistance = distance;
  detail->DropTarget = target;
  detail->Drop = drop;
  icons->DropDistance = distance;
  icons->DropTarget = target;
  icons->Drop = drop;

  connect(FSelection, &QItemSelectionModel::selectionChanged, this, &TForm_Main::ViewSelectionChanged);
  connect(FSelection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!FSyncingSelection) FFileList->SetFocused(current.isValid() ? current.row() : -1);
  });
  connect(FFileList, &TFileList::SelectionChanged, this, &TForm_Main::PushSelection);
  connect(FFileList, &TFileList::RowsReset, this, &TForm_Main::PushSelection);

  FPopupListContext = new QMenu(this);
  FPopupListContext->setObjectName(QStringLiteral("PopupListContext"));
  FPopupListContext->addActions({FUi->ActListCheck, FUi->ActListUncheck, FUi->ActListToggle});
  FPopupListContext->addSeparator();
  FPopupListContext->addActions({FUi->ActMoveUp, FUi->ActMoveDown});
  FPopupListContext->addSeparator();
  FPopupListContext->addActions({FUi->ActPrintExecuteSel, FUi->ActPrintPreviewSel});
  FPopupListContext->addSeparator();
  FPopupListContext->addMenu(BuildEncodingMenu());
  FPopupListContext->addSeparator();
  FPopupListContext->addAction(FUi->ActFileProperty);
}

QMenu* TForm_Main::BuildEncodingMenu() {
  auto* menu = new QMenu(Str::MenuFileEncoding(), this);
  menu->setObjectName(QStringLiteral("MenuFileEncoding"));
  menu->menuAction()->setObjectName(QStringLiteral("ActFileEncoding"));
  const auto choose = [this](const QString& name) { FFileList->SetEncodingOfSelected(name); };
  QAction* automatic = menu->addAction(Str::MenuEncodingAuto());
  automatic->setObjectName(QStringLiteral("ActEncodingAuto"));
  connect(automatic, &QAction::triggered, this, [choose] { choose(QString()); });
  menu->addSeparator();
  for (const char* name : CommonEncodings) {
    QAction* a = menu->addAction(QString::fromLatin1(name));
    a->setData(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [choose, a] { choose(a->data().toString()); });
  }
  menu->addSeparator();
  QAction* other = menu->addAction(Str::MenuEncodingOther());
  other->setObjectName(QStringLiteral("ActEncodingOther"));
  connect(other, &QAction::triggered, this, &TForm_Main::ActEncodingOtherExecute);
  // Only rows can be given an encoding.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* a : menu->actions())
      a->setEnabled(FFileList->HasSelection());
  });
  return menu;
}

void TForm_Main::ActEncodingOtherExecute() {
  // The name the selected rows share, to start from.
  QString current;
  for (const TListItem& row : FFileList->Items())
    if (row.Selected) {
      current = row.Encoding;
      break;
    }
  bool ok = false;
  const QString name = QInputDialog::getText(this, Str::EncodingPromptCaption(), Str::EncodingPrompt(),
                                             QLineEdit::Normal, current, &ok);
  if (!ok) return;
  try {
    FFileList->SetEncodingOfSelected(name);
  } catch (const Exception& e) {
    QMessageBox::critical(this, QApplication::applicationName(), e.Message());
  }
}

void TForm_Main::ReportInputFaults(TPrintDocument& doc) {
  const QStringList faults = DecompressionFaults(doc.FileMan());
  if (!faults.isEmpty()) QMessageBox::critical(this, QApplication::applicationName(), faults.join(u'\n'));
}

void TForm_Main::BindActions() {
  Ui::Form_Main& u = *FUi;
  SetTag(u.ActViewLarge, vsIcon);
  SetTag(u.ActViewList, vsList);
  SetTag(u.ActViewDetail, vsReport);
  for (QAction* a : {u.ActViewLarge, u.ActViewList, u.ActViewDetail})
    connect(a, &QAction::triggered, this, &TForm_Main::ActViewExecute);
  // The view menu shows its own captions for the view commands.
  const std::pair<QAction*, QAction*> viewItems[] = {{u.MenuViewLarge, u.ActViewLarge},
                                                     {u.MenuViewList, u.ActViewList},
                                                     {u.MenuViewDetail, u.ActViewDetail}};
  auto* viewGroup = new QActionGroup(this);
  viewGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const auto& [item, action] : viewItems) {
    viewGroup->addAction(item);
    connect(item, &QAction::triggered, action, &QAction::trigger);
  }

  connect(u.ActListSelectAll, &QAction::triggered, this, &TForm_Main::ActListSelectAllExecute);
  connect(u.ActListInvertSel, &QAction::triggered, this, &TForm_Main::ActListInvertSelExecute);
  SetTag(u.ActListCheck, ckCheck);
  SetTag(u.ActListUncheck, ckUncheck);
  SetTag(u.ActListToggle, ckToggle);
  for (QAction* a : {u.ActListCheck, u.ActListUncheck, u.ActListToggle})
    connect(a, &QAction::triggered, this, &TForm_Main::ActListCheckExecute);
  SetTag(u.ActMoveUp, -1);
  SetTag(u.ActMoveDown, 1);
  for (QAction* a : {u.ActMoveUp, u.ActMoveDown})
    connect(a, &QAction::triggered, this, &TForm_Main::ActMoveExecute);

  QAction* sortBy[] = {u.ActSortByName, u.ActSortBySize, u.ActSortByType, u.ActSortByDate,
                       u.ActSortByLocation};
  auto* sortGroup = new QActionGroup(this);
  sortGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (int k = 0; k < 5; ++k) {
    SetTag(sortBy[k], k);
    sortGroup->addAction(sortBy[k]);
    connect(sortBy[k], &QAction::triggered, this, &TForm_Main::ActSortByExecute);
  }
  auto* orderGroup = new QActionGroup(this);
  orderGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  SetTag(u.ActSortAscend, 0);
  SetTag(u.ActSortDescend, 1);
  for (QAction* a : {u.ActSortAscend, u.ActSortDescend}) {
    orderGroup->addAction(a);
    connect(a, &QAction::triggered, this, &TForm_Main::ActSortOrderExecute);
  }
  connect(u.ActSortDisc, &QAction::triggered, this, &TForm_Main::ActSortDiscExecute);
  connect(u.ActApplyFilter, &QAction::triggered, this, &TForm_Main::ActApplyFilterExecute);
  connect(u.ActRecursive, &QAction::triggered, this, &TForm_Main::ActRecursiveExecute);
  connect(u.ActRefresh, &QAction::triggered, this, &TForm_Main::ActRefreshExecute);
  connect(u.ActQuit, &QAction::triggered, this, &QWidget::close);
  connect(u.ActHelpContents, &QAction::triggered, this, &TForm_Main::ActHelpContentsExecute);
  // The print commands' pictures come from the icon theme.
  const std::pair<QAction*, const char*> pictures[] = {{u.ActPrintExecute, "document-print"},
                                                       {u.ActPrintExecuteSel, "document-print"},
                                                       {u.ActPrintPreview, "document-print-preview"},
                                                       {u.ActPrintPreviewSel, "document-print-preview"}};
  for (const auto& [action, name] : pictures)
    action->setIcon(CommandIcon(QLatin1String(name)));
  connect(u.ActConfig, &QAction::triggered, this, &TForm_Main::ActConfigExecute);
  // Alt+Enter with either Enter key, the main one or the keypad's.
  u.ActFileProperty->setShortcuts(
      {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
  connect(u.ActFileProperty, &QAction::triggered, this, &TForm_Main::ActFilePropertyExecute);
  connect(u.ActNetworkConnect, &QAction::triggered, this, &TForm_Main::ActNetworkConnectExecute);
  // The button shows the command's whole caption, dots included.
  u.CmdNetworkConnect->setText(u.ActNetworkConnect->text());
  u.CmdNetworkConnect->setToolTip(u.ActNetworkConnect->toolTip());
  u.CmdNetworkConnect->setStatusTip(u.ActNetworkConnect->statusTip());
  connect(u.CmdNetworkConnect, &QToolButton::clicked, u.ActNetworkConnect, &QAction::trigger);
  // The drive box gives way to the button: a mount point's long name would otherwise
  // widen the box and push the button off the pane, which never gets narrower than
  // the row needs.
  u.CmdNetworkConnect->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  u.LstDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  u.LstDrive->setMinimumContentsLength(4);
  u.PanelLeft->setMinimumWidth(std::max(100, u.PanelDrive->minimumSizeHint().width()));
  u.ActPrintSetup->setIcon(
      CommandIcon(QStringLiteral("document-page-setup"), CommandIcon(QStringLiteral("document-properties"))));
  connect(u.ActPrintSetup, &QAction::triggered, this, &TForm_Main::ActPrintSetupExecute);
  for (QAction* a : {u.ActPrintExecute, u.ActPrintExecuteSel})
    connect(a, &QAction::triggered, this, &TForm_Main::ActPrintExecuteExecute);
  for (QAction* a : {u.ActPrintPreview, u.ActPrintPreviewSel})
    connect(a, &QAction::triggered, this, &TForm_Main::ActPrintPreviewExecute);
  connect(u.ActHelpAbout, &QAction::triggered, this, &TForm_Main::ActHelpAboutExecute);

  ResetDirModel();
  connect(u.LstDrive, &QComboBox::activated, this, &TForm_Main::LstDriveClick);
}

void TForm_Main::ResetDirModel() {
  TDirTreeModel* old = FDirModel;
  FDirModel = new TDirTreeModel(this);
  QItemSelectionModel* oldSelection = FUi->LstDir->selectionModel();
  FUi->LstDir->setModel(FDirModel);
  delete oldSelection;
  connect(FUi->LstDir->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (FSettingDirectory || !current.isValid()) return;
            FDirectory = FDirModel->PathOf(current);
            LstDirChange();
          });
  delete old;
}

// ---- Creation and destruction ----

void TForm_Main::FormCreate() {
  FFileList->SetMasks({});
  // Files and folders dragged from the desktop's file manager.
  setAcceptDrops(true);
  // The toolbar's buttons are 22 high (BuildToolBar); the image lists are attached
  // in BuildFileViews.
  const QString helpFile = qApp->property("HelpFile").toString();
  if (!helpFile.isEmpty() && QDir::isRelativePath(helpFile))
    qApp->setProperty("HelpFile", QDir(QCoreApplication::applicationDirPath()).filePath(helpFile));

  FPrintConfig = std::make_unique<TPrintConfig>();
  FPrintConfig->LoadConfig();
  FFileList->SetPrintConfig(FPrintConfig.get());

  RefreshDriveList();
  FitDefaultSize();
  LoadWindowSettings();
  LoadSettings();
  SelectDriveOf(FDirectory);
  FDriveIndex = FUi->LstDrive->currentIndex();

  QStringList masks;
  SplitMasks(FLstFilter->currentText(), masks);
  FFileList->SetMasks(masks);
  FFilterIndex = FLstFilter->currentIndex();
  FAppliedFilter = FLstFilter->currentText();
  FFileList->SetManualOrder(false);
  if (FStartFiles.isEmpty())
    RefreshFileList();
  else
    ListStartFiles();

  FPrintOptions = std::make_unique<TPrintOptions>();
  LoadUserOptions(*FPrintOptions);
  FFileList->SetPrintOptions(FPrintOptions.get());
}

void TForm_Main::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  FreePreview();
  SaveSettings();
}

void TForm_Main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The tree has its height only now: the start directory is placed again, with its
  // parents above it.
  if (!event->spontaneous() && FUi->LstDir->currentIndex().isValid())
    QTimer::singleShot(0, this, [this] {
      if (FUi->LstDir->currentIndex().isValid()) ScrollTreeTo(FUi->LstDir->currentIndex());
    });
}

void TForm_Main::closeEvent(QCloseEvent* event) {
  // The window's settings are written once, when it closes (which ends the program).
  FormDestroy();
  event->accept();
}

void TForm_Main::LoadSettings() {
  const TStartup start = TStartup::Resolve(FArgs, FPrintConfig->FilterList);
  SetDirectory(start.Directory);
  SetFilterList(start.Filter);
  FUi->ActRecursive->setChecked(start.Recursive);
  if (start.Settings.ViewStyle >= vsIcon && start.Settings.ViewStyle <= vsReport)
    SetViewStyle(start.Settings.ViewStyle);
  FFileList->SetSortInfo(start.Settings.SortInfo);
  FStartFiles = start.Files;
}

void TForm_Main::ListStartFiles() {
  const TWaitCursor wait;
  FUi->LstFiles->setUpdatesEnabled(false);
  const auto resume = qScopeGuard([this] { FUi->LstFiles->setUpdatesEnabled(true); });
  try {
    FFileList->ListNamedFiles(FDirectory, FStartFiles);
  } catch (const Exception& e) {
    // The window is not up yet: the error shows as soon as it is.
    QTimer::singleShot(0, this, [message = e.Message()] { throw Exception(message); });
  }
}

namespace {

// Whether a window at frame would show its top edge (where it is taken hold of) on
// some screen.
bool IsOnSomeScreen(const QRect& frame) {
  const QRect top(frame.left(), frame.top(), frame.width(), std::min(frame.height(), 24));
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect shown = top.intersected(screen->availableGeometry());
    if (shown.width() >= 24 && !shown.isEmpty()) return true;
  }
  return false;
}

} // namespace

void TForm_Main::FitDefaultSize() {
  // Wide enough that the details view shows all its columns at their starting
  // widths, the location at least as wide as its caption, without scrolling sideways.
  const TFileDetailView* detail = FUi->LstFilesDetail;
  int list = 2 * detail->frameWidth() + detail->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  for (int c = 0; c < ListColumnCount; ++c)
    list += DefaultColumnWidth(c);
  // The tree's starting width, as designed, unless its drive row needs more.
  const int tree = std::max(220, FUi->PanelLeft->minimumWidth());
  // The splitter's handle and the margins of the window's layout.
  const int chrome = FUi->Splitter->handleWidth() + 24;
  FColumnsFitWidth = tree + list + chrome;
  resize(std::max(width(), FColumnsFitWidth), height());
  FUi->Splitter->setSizes({tree, list});
}

void TForm_Main::LoadWindowSettings() {
  TMainWindowSettings s;
  s.Load();
  QHeaderView* header = FUi->LstFilesDetail->header();
  for (int c = 0; c < 4; ++c)
    if (s.ColumnWidths[c] > 0)
      header->resizeSection(c, std::max(s.ColumnWidths[c], header->minimumSectionSize()));
  if (s.Width > 0 && s.Height > 0) {
    // A frame whose edges lie beyond the coordinates keeps only its size, and a size
    // larger than the screen shrinks to it: a window of a stored 100000 pixels would
    // take all the memory its backing store can get.
    const std::optional<QRect> frame = s.Bounds();
    const QRect area = AvailableAreaFor(frame.value_or(QRect(QPoint(0, 0), QSize(s.Width, s.Height))));
    const QRect limited = LimitSizeToArea(QRect(0, 0, s.Width, s.Height), area);
    resize(limited.size());
    // A place that is off every screen now (a screen taken away) is not used. A
    // place kept moves as far as the whole window needs to show on its screen: one
    // saved on a larger screen, or at a smaller scale, would run off this one.
    if (frame && IsOnSomeScreen(*frame))
      move(MoveIntoArea(QRect(frame->topLeft(), limited.size()), area).topLeft());
  } else if (const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen()) {
    // The first time: a good share of the screen, in the middle of it, as wide as
    // the columns need where the screen has the room, and never beyond the screen:
    // on a small one the list scrolls sideways instead.
    const QRect area = shown->availableGeometry();
    const QSize size =
        QSize(area.width() * 2 / 3, area.height() * 3 / 4).expandedTo(this->size()).boundedTo(area.size());
    QRect frame = QRect(QPoint(0, 0), size).translated(area.center() - QRect(QPoint(0, 0), size).center());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    setGeometry(frame);
  }
  if (s.TreeWidth > 0) {
    // Both panes keep their least widths, however the width was stored. The
    // splitter has no size of its own before it shows: the window's, less the
    // margins of its layout and the handle, is what it will get.
    const int total = std::max(0, width() - 4 - FUi->Splitter->handleWidth());
    const int least = FUi->PanelLeft->minimumWidth();
    const int tree = std::clamp(s.TreeWidth, least, std::max(least, total - FUi->PanelRight->minimumWidth()));
    FUi->Splitter->setSizes({tree, std::max(FUi->PanelRight->minimumWidth(), total - tree)});
  }
  if (s.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm_Main::SaveWindowSettings() {
  TMainWindowSettings s;
  s.Maximized = isMaximized();
  // A maximised window keeps the place it goes back to.
  const QRect normal = s.Maximized ? normalGeometry() : geometry();
  const QPoint frameOffset = geometry().topLeft() - pos(); // the frame's top-left to the client's
  s.Left = normal.left() - frameOffset.x();
  s.Top = normal.top() - frameOffset.y();
  s.Width = normal.width();
  s.Height = normal.height();
  const QHeaderView* header = FUi->LstFilesDetail->header();
  for (int c = 0; c < 4; ++c)
    s.ColumnWidths[c] = header->sectionSize(c);
  s.TreeWidth = FUi->Splitter->sizes().value(0);
  s.Save();
}

void TForm_Main::SaveSettings() {
  SaveWindowSettings();
  TFileListSettings s;
  s.LastDirectory = FDirectory;
  s.Filter = FLstFilter->currentText();
  s.IncludeSubdir = FUi->ActRecursive->isChecked();
  s.ViewStyle = FViewStyle;
  s.SortInfo = FFileList->SortInfo();
  s.Save();
}

// ---- Directory and drive ----

QString TForm_Main::DriveOf(const QString& dir) const {
  // The volume's table knows only names Qt can spell; a mount point is very seldom
  // named otherwise, so the nearest such parent tells the volume.
  QString probe = dir;
  while (HasEscapedBytes(probe))
    probe = ExtractFileDir(probe);
  const QStorageInfo info(probe);
  return info.isValid() ? info.rootPath() : QStringLiteral("/");
}

void TForm_Main::SelectDriveOf(const QString& dir) {
  const QSignalBlocker block(FUi->LstDrive);
  FUi->LstDrive->setCurrentIndex(FUi->LstDrive->findData(DriveOf(dir)));
}

void TForm_Main::SetDirectory(const QString& dir) {
  const QString path = AbsolutePath(dir);
  FDirectory = path;
  {
    FSettingDirectory = true;
    const auto done = qScopeGuard([this] { FSettingDirectory = false; });
    // The volume's root is the tree's top item, so it can be shown and chosen too.
    // A path that reaches its volume through a link is shown from "/".
    QString root = DriveOf(path);
    if (path != root && !path.startsWith(IncludeTrailingPathDelimiter(root))) root = QStringLiteral("/");
    FDirModel->SetRootPath(root);
    const QModelIndex index = FDirModel->IndexOf(path);
    if (index.isValid()) {
      FUi->LstDir->setCurrentIndex(index);
      FUi->LstDir->expand(index);
      ScrollTreeTo(index);
    } else {
      // A directory the tree does not show (a hidden one): no other item claims it.
      FUi->LstDir->setCurrentIndex(QModelIndex());
    }
  }
  LstDirChange();
}

void TForm_Main::ScrollTreeTo(const QModelIndex& index) {
  // The folder with as many of its parents as fit above it: the outermost parent at
  // the top where the folder then still shows, else the next one down.
  QTreeView* tree = FUi->LstDir;
  QList<QModelIndex> chain;
  for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
    chain.prepend(i);
  // The upper two thirds leave room for the first of its own subdirectories.
  const QRect shown = tree->viewport()->rect();
  const QRect upper(shown.topLeft(), QSize(shown.width(), std::max(1, shown.height() * 2 / 3)));
  for (const QModelIndex& parent : chain) {
    tree->scrollTo(parent, QAbstractItemView::PositionAtTop);
    if (upper.contains(tree->visualRect(index))) return;
  }
  tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TForm_Main::UpdateTitle() {
  const QString path = DisplayFileName(FDirectory);
  const QString name = DisplayFileName(ExtractFileName(FDirectory));
  setWindowTitle(name.isEmpty() ? Format(Str::MainTitleRoot(), {path})
                                : Format(Str::MainTitle(), {name, path}));
}

void TForm_Main::LstDirChange() {
  UpdateTitle();
  WatchDirectory();
  // The drive box always names the volume of the listed directory.
  SelectDriveOf(FDirectory);
  FDriveIndex = FUi->LstDrive->currentIndex();
  if (!FCreating) RefreshFileList();
}

void TForm_Main::LstDriveClick(int index) {
  if (index < 0) return;
  const QString root = FUi->LstDrive->itemData(index).toString();
  if (root == DriveOf(FDirectory)) {
    // The drive already shown: the tree stays at its directory.
    FDriveIndex = index;
    return;
  }
  {
    const TWaitCursor wait;
    const QFileInfo info(root);
    if (info.isDir() && info.isReadable() && info.isExecutable()) {
      SetDirectory(root);
    } else {
      const QSignalBlocker block(FUi->LstDrive);
      FUi->LstDrive->setCurrentIndex(FDriveIndex);
      QMessageBox::critical(this, QApplication::applicationName(),
                            Format(QStringLiteral("%s: %s"), {root, Str::DriveNotReady()}));
    }
  }
  FDriveIndex = FUi->LstDrive->currentIndex();
}

void TForm_Main::RefreshDriveList() {
  const QSignalBlocker block(FUi->LstDrive);
  FUi->LstDrive->clear();
  QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
  std::sort(volumes.begin(), volumes.end(),
            [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
  for (const QStorageInfo& v : volumes) {
    if (!v.isValid() || !v.isReady() || !QFileInfo(v.rootPath()).isDir()) continue;
    if (FUi->LstDrive->findData(v.rootPath()) >= 0) continue;
    QString text = v.rootPath();
    const QString name = v.displayName();
    if (!name.isEmpty() && name != v.rootPath()) text += QStringLiteral(" [%1]").arg(name);
    FUi->LstDrive->addItem(text, v.rootPath());
  }
  SelectDriveOf(FDirectory.isEmpty() ? CurrentDirectory() : FDirectory);
}

// ---- Filter ----

void TForm_Main::SetFilterList(const QString& text) {
  const QSignalBlocker block(FLstFilter);
  FLstFilter->clear();
  FLstFilter->addItems(FPrintConfig->FilterList);
  const int index = FindFilterEntry(FPrintConfig->FilterList, text);
  FLstFilter->setCurrentIndex(index);
  if (index < 0) FLstFilter->setEditText(text);
}

namespace {
// The item the box shows; -1 once the text has been edited away from it.
int ChosenIndex(const QComboBox* box) {
  const int i = box->currentIndex();
  return (i >= 0 && box->itemText(i) == box->currentText()) ? i : -1;
}
} // namespace

void TForm_Main::LstFilterDropDown() {
  FFilterIndex = ChosenIndex(FLstFilter);
}

void TForm_Main::LstFilterCloseUp() {
  const int i = ChosenIndex(FLstFilter);
  if (i >= 0 && i != FFilterIndex) ApplyFilter(FLstFilter->itemText(i));
}

void TForm_Main::ApplyFilter(const QString& text) {
  QStringList masks;
  SplitMasks(text, masks);
  FFileList->SetMasks(masks);
  FFilterIndex = ChosenIndex(FLstFilter);
  FAppliedFilter = text;
  RefreshFileList();
}

// ---- The file list ----

void TForm_Main::RefreshFileList() {
  const TWaitCursor wait;
  FUi->LstFiles->setUpdatesEnabled(false);
  const auto resume = qScopeGuard([this] { FUi->LstFiles->setUpdatesEnabled(true); });
  FFileList->RefreshFileList(FDirectory, FUi->ActRecursive->isChecked());
}

QAbstractItemView* TForm_Main::CurrentFileView() const {
  return FViewStyle == vsReport ? static_cast<QAbstractItemView*>(FUi->LstFilesDetail)
                                : static_cast<QAbstractItemView*>(FUi->LstFilesIcons);
}

void TForm_Main::SetViewStyle(int style) {
  TFileIconView* icons = FUi->LstFilesIcons;
  const bool hadFocus = CurrentFileView()->hasFocus();
  FViewStyle = style;
  if (style != vsReport) {
    // Each style sets all of its own layout, whichever style was shown before.
    const int ch = QFontMetrics(icons->font()).averageCharWidth();
    const bool large = style == vsIcon;
    icons->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    icons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    icons->setWordWrap(large);
    icons->ItemDelegate()->WrapWidth = large ? std::max(64, ch * 14) : 0;
    icons->setSpacing(style == vsList ? 1 : ch);
    icons->setGridSize(QSize()); // a grid cell would cut off the longer names
    icons->setUniformItemSizes(false);
    icons->setMovement(QListView::Static); // rows move by commands and drops only
    icons->setWrapping(true);
    icons->setResizeMode(QListView::Adjust);
    // Last: a change of mode measures the items afresh, with all of the above.
    icons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    icons->doItemsLayout();
  }
  FUi->LstFiles->setCurrentWidget(CurrentFileView());
  if (hadFocus) CurrentFileView()->setFocus();
}

void TForm_Main::ViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (FSyncingSelection) return;
  FFileList->BeginUpdate();
  {
    const auto unlock = qScopeGuard([this] { FFileList->EndUpdate(); });
    for (const QItemSelection* changes : {&deselected, &selected})
      for (const QItemSelectionRange& range : *changes)
        for (int r = range.top(); r <= range.bottom(); ++r)
          FFileList->SetSelected(r, FSelection->isSelected(FFileModel->index(r, 0)));
  }
  // One change or many, the ticks are counted once.
  if (FFileList->UpdateLock() <= 0) FFileList->UpdateCheckedCountPanel();
}

void TForm_Main::PushSelection() {
  QItemSelection selection;
  const int n = FFileList->Count();
  for (int i = 0; i < n;) {
    if (!FFileList->Item(i).Selected) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < n && FFileList->Item(j + 1).Selected)
      ++j;
    selection.select(FFileModel->index(i, 0), FFileModel->index(j, lcEncoding));
    i = j + 1;
  }
  FSyncingSelection = true;
  const auto done = qScopeGuard([this] { FSyncingSelection = false; });
  FSelection->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int focus = FFileList->FocusedIndex();
  FSelection->setCurrentIndex(focus >= 0 ? FFileModel->index(focus, 0) : QModelIndex(),
                              QItemSelectionModel::NoUpdate);
}

int TForm_Main::GetDropDistance(QAbstractItemView* view, QPoint point) const {
  return FFileList->GetDropDistance(GetDropTarget(view, point));
}

int TForm_Main::GetDropTarget(QAbstractItemView* view, QPoint point) const {
  const int count = FFileList->Count();
  int target = count;
  if (point.y() < view->viewport()->height()) {
    const QModelIndex at = view->indexAt(point);
    if (at.isValid()) {
      target = at.row();
    } else {
      // The row nearest to the point, in any direction, among those in view.
      int nearest = -1;
      qint64 best = std::numeric_limits<qint64>::max();
      const QRect visible = view->viewport()->rect();
      for (int r = 0; r < count; ++r) {
        const QRect rect = view->visualRect(FFileModel->index(r, 0));
        if (!rect.intersects(visible)) continue;
        const int dx =
            point.x() < rect.left() ? rect.left() - point.x() : std::max(0, point.x() - rect.right());
        const int dy =
            point.y() < rect.top() ? rect.top() - point.y() : std::max(0, point.y() - rect.bottom());
        const qint64 d = qint64(dx) * dx + qint64(dy) * dy;
        if (d < best) {
          best = d;
          nearest = r;
        }
      }
      if (nearest >= 0) target = nearest + 1;
    }
  }
  return target;
}

void TForm_Main::ShowListContextMenu(QAbstractItemView* view, QPoint pos) {
  UpdateActions();
  FPopupListContext->popup(view->viewport()->mapToGlobal(pos));
}

void TForm_Main::LstFilesColumnClick(int column) {
  if (column > lcLocation) return; // the encoding is no sort key
  FFileList->ColumnClick(column);
}

int TForm_Main::DefaultColumnWidth(int column) const {
  // The designed widths are minimums; a column is as wide as its caption with the
  // sort arrow and as its usual contents need in the font the view has.
  static const int designed[] = {150, 80, 120, 120, 80, 100};
  const TFileDetailView* detail = FUi->LstFilesDetail;
  const QFontMetrics cell(detail->font());
  const QFontMetrics head(detail->header()->font());
  const int pad = 2 * cell.averageCharWidth() + 2 * detail->style()->pixelMetric(QStyle::PM_HeaderMargin);
  const QString caption = column == lcEncoding ? Str::ColumnEncoding() : FFileList->ColumnCaption(column);
  int need = head.horizontalAdvance(caption + QStringLiteral("↓")) + pad;
  switch (column) {
  case lcName: // room for the check box, the icon and a name of twenty characters
    need = std::max(need, cell.averageCharWidth() * 20 + 2 * detail->iconSize().width() + pad);
    break;
  case lcSize:
    need = std::max(need, cell.horizontalAdvance(FormatFileSize(Q_INT64_C(9999999999))) + pad);
    break;
  case lcDate:
    need = std::max(need, cell.horizontalAdvance(FormatFileTime(1798555199)) + pad); // 2026-12-31 23:59:59
    break;
  case lcType: // a compressed file's type says what the text inside is
    need = std::max(need, cell.horizontalAdvance(Format(Str::CompressedFileType(),
                                                        {QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment(), QStringLiteral("gzip")})) +
                              pad);
    break;
  default:
    break;
  }
  return std::max(designed[column], need);
}

// ---- Status bar ----

QLabel* TForm_Main::StatusPanel(int index) const {
  return FPanels[index];
}

namespace {

// The width a status panel needs to show text whole, and at least minimum.
int PanelWidth(const QLabel* panel, const QString& text, int minimum) {
  const QMargins m = panel->contentsMargins();
  const int chrome = m.left() + m.right() + 2 * panel->frameWidth() + 2 * panel->margin() + 4;
  return std::max(minimum, panel->fontMetrics().horizontalAdvance(text) + chrome);
}

} // namespace

int TForm_Main::StatusPanelWidth(int index) const {
  // The designed widths are minimums; the texts are measured with counts of five
  // digits, and the text shown now, in the panel's own font.
  if (index == 1)
    return std::max(PanelWidth(FPanels[1], Format(Str::FileCountOf(), {99999, 99999}), 200),
                    PanelWidth(FPanels[1], FPanels[1]->text(), 0));
  return std::max(PanelWidth(FPanels[2], Format(Str::CheckedCount(), {99999}), 140),
                  PanelWidth(FPanels[2], FPanels[2]->text(), 0));
}

void TForm_Main::FileStatusBarResize() {
  QStatusBar* bar = FUi->FileStatusBar;
  const int w1 = StatusPanelWidth(1), w2 = StatusPanelWidth(2);
  const int w0 = std::max(40, bar->width() - w1 - w2);
  const int h = bar->height();
  FPanels[0]->setGeometry(0, 0, w0, h);
  FPanels[1]->setGeometry(w0, 0, w1, h);
  FPanels[2]->setGeometry(w0 + w1, 0, w2, h);
}

bool TForm_Main::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // The long part of the hint goes to panel 0, not over the whole bar.
    FPanels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FUi->FileStatusBar && event->type() == QEvent::Resize) FileStatusBarResize();
  // Space turns the ticks of all the selected rows over, not only the current one's.
  if ((watched == FUi->LstFilesDetail || watched == FUi->LstFilesIcons) &&
      event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int current = CurrentFileView()->currentIndex().row();
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && FFileList->SelectedCount() > 1 &&
        current >= 0 && current < FFileList->Count() && FFileList->Item(current).Selected) {
      FFileList->SetCheckOfSelected(ckToggle);
      UpdateActions();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Commands ----

void TForm_Main::UpdateActions() {
  if (FDestroyed) return;
  Ui::Form_Main& u = *FUi;
  const TFileList& list = *FFileList;
  u.ActViewLarge->setChecked(FViewStyle == vsIcon);
  u.ActViewList->setChecked(FViewStyle == vsList);
  u.ActViewDetail->setChecked(FViewStyle == vsReport);
  u.MenuViewLarge->setChecked(FViewStyle == vsIcon);
  u.MenuViewList->setChecked(FViewStyle == vsList);
  u.MenuViewDetail->setChecked(FViewStyle == vsReport);

  const bool hasFiles = list.HasFiles();
  const bool hasSelection = list.HasSelection();
  u.ActListSelectAll->setEnabled(hasFiles);
  u.ActListInvertSel->setEnabled(hasFiles);
  for (QAction* a : {u.ActListCheck, u.ActListUncheck, u.ActListToggle})
    a->setEnabled(hasSelection);
  u.ActMoveUp->setEnabled(list.CanMoveSelected(-1));
  u.ActMoveDown->setEnabled(list.CanMoveSelected(1));

  const TSortInfo& sort = list.SortInfo();
  const bool sorted = !list.ManualOrder();
  QAction* sortBy[] = {u.ActSortByName, u.ActSortBySize, u.ActSortByType, u.ActSortByDate,
                       u.ActSortByLocation};
  for (int k = 0; k < 5; ++k)
    sortBy[k]->setChecked(sorted && sort.SortColumn == k);
  u.ActSortByLocation->setEnabled(list.HasLocations());
  u.ActSortAscend->setChecked(sorted && !sort.SortDescend);
  u.ActSortDescend->setChecked(sorted && sort.SortDescend);
  u.ActSortDisc->setEnabled(list.HasLocations());
  u.ActSortDisc->setChecked(sort.SortGrouped);

  u.ActApplyFilter->setEnabled(FLstFilter->currentText() != FAppliedFilter);
  u.ActFileProperty->setEnabled(list.SelectedCount() == 1);
  ActPrintExecuteUpdate();
  ActPrintPreviewUpdate();
}

void TForm_Main::ActPrintExecuteUpdate() {
  FUi->ActPrintExecute->setEnabled(FFileList->CanPrint(false));
  FUi->ActPrintExecuteSel->setEnabled(FFileList->CanPrint(true));
}

void TForm_Main::ActPrintPreviewUpdate() {
  FUi->ActPrintPreview->setEnabled(FFileList->CanPrint(false));
  FUi->ActPrintPreviewSel->setEnabled(FFileList->CanPrint(true));
}

void TForm_Main::ActViewExecute() {
  SetViewStyle(Tag(sender()));
  UpdateActions();
}

void TForm_Main::ActListSelectAllExecute() {
  FFileList->SelectAll();
}

void TForm_Main::ActListInvertSelExecute() {
  FFileList->InvertSelection();
}

void TForm_Main::ActListCheckExecute() {
  FFileList->SetCheckOfSelected(static_cast<TCheckMode>(Tag(sender())));
}

void TForm_Main::ActMoveExecute() {
  UpdateActions();
  auto* action = qobject_cast<QAction*>(sender());
  if (action && !action->isEnabled()) return; // a shortcut may fire before the idle update
  FUi->LstFiles->setUpdatesEnabled(false);
  const auto resume = qScopeGuard([this] { FUi->LstFiles->setUpdatesEnabled(true); });
  FFileList->MoveSelected(Tag(sender()));
  if (FFileList->FocusedIndex() >= 0)
    CurrentFileView()->scrollTo(FFileModel->index(FFileList->FocusedIndex(), 0));
}

void TForm_Main::ActSortByExecute() {
  FFileList->SortBy(Tag(sender()));
  UpdateActions();
}

void TForm_Main::ActSortOrderExecute() {
  FFileList->SetSortDescend(Tag(sender()) == 1);
  UpdateActions();
}

void TForm_Main::ActSortDiscExecute() {
  FFileList->ToggleSortGrouped();
  UpdateActions();
}

void TForm_Main::ActApplyFilterExecute() {
  const QString text = FLstFilter->currentText();
  QString dir, mask;
  if (ParseLocationText(text, dir, mask))
    GoToLocation(text, dir, mask);
  else
    ApplyFilter(text);
  UpdateActions();
}

void TForm_Main::GoToLocation(const QString& text, const QString& dir, const QString& mask) {
  if (dir.isEmpty()) {
    QMessageBox::warning(this, QApplication::applicationName(), Format(Str::LocationNotFound(), {text}));
    return;
  }
  // A path is where to go, not a filter: the box shows the filter in force again,
  // or the mask that came with the path, which then applies.
  const QString filter = mask.isEmpty() ? FAppliedFilter : mask;
  SetFilterList(filter);
  if (!mask.isEmpty()) {
    QStringList masks;
    SplitMasks(filter, masks);
    FFileList->SetMasks(masks);
    FFilterIndex = ChosenIndex(FLstFilter);
    FAppliedFilter = filter;
  }
  SetDirectory(dir);
}

void TForm_Main::ActRecursiveExecute() {
  // The action has already turned its own state over.
  RefreshFileList();
  UpdateActions();
}

void TForm_Main::ActRefreshExecute() {
  RefreshDriveList();
  // The tree reads its directories again, and what was open stays open.
  QStringList expanded;
  for (QModelIndex i = FDirModel->index(0, 0); i.isValid(); i = FUi->LstDir->indexBelow(i))
    if (FUi->LstDir->isExpanded(i)) expanded.append(FDirModel->PathOf(i));
  ResetDirModel();
  for (const QString& path : expanded)
    if (const QModelIndex i = FDirModel->IndexOf(path); i.isValid()) FUi->LstDir->expand(i);
  SetDirectory(FDirectory);
}

void TForm_Main::ActConfigExecute() {
  // New masks and limits apply from the next listing; the list stays as it is, but
  // for a listing the old file limit cut short that the new one would not.
  const int formerLimit = FPrintConfig->MaxFiles;
  if (!ExecuteConfigDialog(this, *FPrintConfig)) return;
  SetFilterList(FLstFilter->currentText());
  const int limit = FPrintConfig->MaxFiles;
  if (FFileList->ListingCut() && limit != formerLimit && (limit <= 0 || limit > formerLimit))
    RefreshFileList();
}

void TForm_Main::WatchDirectory() {
  // New subdirectories of the folder shown appear in the tree as they are made.
  if (!FWatcher) {
    FWatcher = new QFileSystemWatcher(this);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
      if (QDir::cleanPath(path) == QDir::cleanPath(FDirectory))
        FDirModel->Reload(FDirModel->IndexOf(FDirectory));
    });
  }
  if (const QStringList watched = FWatcher->directories(); !watched.isEmpty()) FWatcher->removePaths(watched);
  if (!HasEscapedBytes(FDirectory)) FWatcher->addPath(FDirectory);
}

void TForm_Main::ActFilePropertyExecute() {
  const TListItems& rows = FFileList->Items();
  const auto row = std::find_if(rows.begin(), rows.end(), [](const TListItem& r) { return r.Selected; });
  if (row == rows.end()) return;
  TForm_FileProperty dialog(GetListItemPath(*row, FFileList->BaseDir()), this);
  dialog.exec();
}

void TForm_Main::ActNetworkConnectExecute() {
  TForm_NetworkConnect dialog(this);
  if (dialog.exec() == QDialog::Accepted) RefreshDriveList();
}

QStringList TForm_Main::DroppedPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    // A file URL that names no local file is a null entry: the drop refuses it in
    // its turn.
    paths << LocalPathOfUrl(url).value_or(QString());
  }
  return paths;
}

void TForm_Main::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm_Main::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm_Main::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedPaths(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  const qsizetype refused = paths.indexOf(QString());
  if (refused < 0) {
    DropFiles(paths);
    return;
  }
  // As for any path that fails: the paths before it are taken, those after it are
  // not looked at, and the drop ends with its error.
  FFileList->AddDroppedFiles(paths.first(refused));
  UpdateActions();
  throw Exception(Format(Str::FileNotFound(), {ShownUrl(event->mimeData()->urls().at(refused))}));
}

void TForm_Main::DropFiles(const QStringList& paths) {
  // One directory is listed; with other paths, directories are passed over.
  if (paths.size() == 1 && IsDirectory(paths.first())) {
    SetDirectory(paths.first());
    return;
  }
  FFileList->AddDroppedFiles(paths);
  UpdateActions();
}

void TForm_Main::ActHelpContentsExecute() {
  ShowHelp(this, 0);
}

bool TForm_Main::HasPrinter() const {
  // The built-in PDF printer is always listed, so an installed printer object is
  // enough.
  return Printer() != nullptr;
}

namespace {

// Files with a line that the highlighting could not match, which printed plain.
QString HighlightGaveUpNote(TPrintDocument& doc) {
  const TDocumentHighlight* highlight = doc.Highlight();
  if (!highlight) return {};
  const QStringList names = highlight->GaveUpNames();
  return names.isEmpty() ? QString()
                         : Format(Str::StatusHighlightGaveUp(), {names.join(Str::StatusReplacedCharsSeparator())});
}

} // namespace

bool TForm_Main::CheckPrinter() {
  if (HasPrinter()) return true;
  QMessageBox::critical(this, QApplication::applicationName(), Str::NoPrinter());
  return false;
}

void TForm_Main::ActPrintExecuteExecute() {
  if (!CheckPrinter()) return;
  ClosePreview();
  const bool selectedOnly = sender() == FUi->ActPrintExecuteSel;
  std::unique_ptr<TPrintDocument> doc;
  {
    TWaitCursor wait;
    // A binary file the look has not reached yet must not print as a ticked one.
    FFileList->WaitForContentCheck();
    doc = FFileList->BuildDocument(false, selectedOnly);
  }
  QStringList notes = FontSubstitutions(doc->Options());
  if (!notes.isEmpty()) FPanels[0]->setText(notes.join(QStringLiteral("  ")));
  // A file shows nothing of its own when it is done: the status bar names it, and
  // what printed as marks and the files whose highlighting gave up on a line.
  // A queue's job shows nothing either once it is handed over: the status bar names
  // the queue and the request id, as lp does. Request ids are never reused, so a
  // cancelled command does not name an earlier job again.
  const auto* queueBefore = dynamic_cast<const TQtPrinter*>(Printer());
  const int jobBefore = queueBefore ? queueBefore->LastJobId() : 0;
  if (const QString pdf = ExecutePrint(this, *doc); !pdf.isEmpty())
    notes.prepend(Format(Str::PrintedToFile(), {DisplayFileName(pdf)}));
  else if (const auto* queue = dynamic_cast<const TQtPrinter*>(Printer());
           queue && queue->QueuePrinter() && queue->LastJobId() > 0 && queue->LastJobId() != jobBefore)
    notes.prepend(
        Format(Str::PrintedToQueue(), {queue->QueueName(), queue->QueueName(), queue->LastJobId()}));
  if (const QString replaced = ReplacedCharsSummary(doc->FileMan()); !replaced.isEmpty()) notes << replaced;
  if (const QString gaveUp = HighlightGaveUpNote(*doc); !gaveUp.isEmpty()) notes << gaveUp;
  if (!notes.isEmpty()) FPanels[0]->setText(notes.join(QStringLiteral("  ")));
  ReportInputFaults(*doc);
}

void TForm_Main::ActPrintPreviewExecute() {
  if (!CheckPrinter()) return;
  const bool selectedOnly = sender() == FUi->ActPrintPreviewSel;
  // Listing the rows' files and laying out the first pages can take a while.
  TWaitCursor wait;
  FFileList->WaitForContentCheck();
  // The preview's print command prints the same rows, without the page limit.
  QAction* print = selectedOnly ? FUi->ActPrintExecuteSel : FUi->ActPrintExecute;
  // Characters of UTF-8 and UTF-16 files that Shift_JIS lacks show as marks, and a
  // font may print in another face; say so once every file has been read.
  ShowPreview(
      FFileList->BuildDocument(true, selectedOnly),
      [this, print] {
        UpdateActions();
        if (print->isEnabled()) print->trigger();
      },
      [this](TPrintDocument& doc) {
        QStringList notes = FontSubstitutions(doc.Options());
        if (const QString replaced = ReplacedCharsSummary(doc.FileMan()); !replaced.isEmpty())
          notes.prepend(replaced);
        if (const QString gaveUp = HighlightGaveUpNote(doc); !gaveUp.isEmpty()) notes << gaveUp;
        if (!notes.isEmpty()) FPanels[0]->setText(notes.join(QStringLiteral("  ")));
        ReportInputFaults(doc);
      });
}

void TForm_Main::ActPrintSetupExecute() {
  ClosePreview();
  TForm_Option::THost host;
  host.CanPrint = [this] { return FFileList->CanPrint(false); };
  host.CheckPrinter = [this] { return CheckPrinter(); };
  host.BuildDocument = [this] { return FFileList->BuildDocument(true, false); };
  TForm_Option dialog(this, std::move(host));
  dialog.OptionsToDialog(*FPrintOptions);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.DialogToOptions(*FPrintOptions);
  FPrintOptions->SaveOptions();
}

void TForm_Main::ActHelpAboutExecute() {
  TForm_About about(this);
  about.exec();
}
