#include "preview/FrmPreview.h"

#include "ui_FrmPreview.h"

#include "engine/PrintDocument.h"
#include "main/FrmHelp.h"
#include "platform/Printer.h"
#include "platform/SysUtils.h"
#include "platform/WaitCursor.h"
#include "preview/DlgFileList.h"
#include "preview/DlgZoomRate.h"
#include "preview/PreviewBox.h"
#include "ui/Application.h"
#include "res/Strings.h"
#include "ui/Application.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <QIcon>
#include <QWheelEvent>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

TForm_Preview* GPreview = nullptr;

// Scroll-bar codes the box hands to OnNavigate.
constexpr int SbLineUp = 0, SbLineDown = 1, SbPageUp = 2, SbPageDown = 3, SbTop = 6, SbBottom = 7;

// How far the pointer of a dragged toolbar may stay off a dock band and still dock.
constexpr int DockInfluence = 10;

} // namespace

// ---------------------------------------------------------------------------
// The floating toolbar window

TPreviewToolBarDockForm::TPreviewToolBarDockForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("PreviewToolBarDockForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPreviewToolBarDockForm::closeEvent(QCloseEvent* event) {
  // The toolbar leaves its floating window by being docked, never by closing it.
  event->ignore();
}

// ---------------------------------------------------------------------------
// The page up-down control

TPageUpDown::TPageUpDown(QWidget* parent)
    : QWidget(parent), FPrev(new QToolButton(this)), FNext(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* button : {FPrev, FNext}) {
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 20);
    layout->addWidget(button);
  }
  FPrev->setObjectName(QStringLiteral("ScrollPagePrev"));
  FNext->setObjectName(QStringLiteral("ScrollPageNext"));
  FPrev->setArrowType(Qt::LeftArrow);
  FNext->setArrowType(Qt::RightArrow);
  connect(FPrev, &QToolButton::clicked, this, [this] { emit Clicked(-1); });
  connect(FNext, &QToolButton::clicked, this, [this] { emit Clicked(1); });
}

void TPageUpDown::SetRange(int min, int max) {
  FMin = min;
  FMax = std::max(min, max);
  // What is being typed into the box stays while the position does.
  if (const int position = std::clamp(FPosition, FMin, FMax); position != FPosition) SetPosition(position);
}

void TPageUpDown::SetPosition(int position) {
  FPosition = std::clamp(position, FMin, FMax);
  if (FBuddy) FBuddy->setText(QString::number(FPosition));
}

// ---------------------------------------------------------------------------
// The toolbar's grip

TToolBarGrip::TToolBarGrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolBarGrip"));
  setCursor(Qt::SizeAllCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize TToolBarGrip::sizeHint() const {
  QStyleOption option;
  option.initFrom(this);
  const int extent = style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, &option, this);
  return {std::max(extent, 8), 20};
}

void TToolBarGrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  option.state |= QStyle::State_Horizontal;
  style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

// A left press only arms the drag. The offset is measured from the toolbar's corner, not the
// grip's, because the floated toolbar is placed at the pointer minus this offset.
void TToolBarGrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  FPressed = true;
  FDragging = false;
  FPressPos = event->globalPosition().toPoint();
  FOffset = mapTo(window(), event->position().toPoint());
  if (QWidget* bar = parentWidget()) FOffset = mapTo(bar, event->position().toPoint());
}

void TToolBarGrip::mouseMoveEvent(QMouseEvent* event) {
  if (!FPressed) return;
  const QPoint pos = event->globalPosition().toPoint();
  if (!FDragging && (pos - FPressPos).manhattanLength() < QApplication::startDragDistance()) return;
  FDragging = true;
  emit DragMoved(pos, FOffset);
}

void TToolBarGrip::mouseReleaseEvent(QMouseEvent* event) {
  if (!FPressed) return;
  FPressed = false;
  if (!FDragging) return;
  FDragging = false;
  emit DragEnded(event->globalPosition().toPoint(), FOffset);
}

// ---------------------------------------------------------------------------
// The preview window

TForm_Preview::TForm_Preview(QWidget* parent) : QWidget(parent, Qt::Window) {
  Ui::Form_Preview design;
  design.setupUi(this);
  setBackgroundRole(QPalette::Button);
  CreateActions();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FDockSiteTop = new QWidget(this);
  FDockSiteTop->setObjectName(QStringLiteral("DockSiteTop"));
  FDockSiteBottom = new QWidget(this);
  FDockSiteBottom->setObjectName(QStringLiteral("DockSiteBottom"));
  for (QWidget* site : {FDockSiteTop, FDockSiteBottom}) {
    auto* siteLayout = new QVBoxLayout(site);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    siteLayout->setSpacing(0);
    site->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  FPreviewBox = new TPreviewBox(this);
  FPreviewBox->setObjectName(QStringLiteral("PreviewBox"));
  FPreviewBox->setMinimumHeight(100);
  FPreviewBox->setFocusPolicy(Qt::StrongFocus);
  FPreviewBox->OnDraw = [this](TPreviewBox&, TCanvas& canvas) {
    // The sheet that holds the current page, as it comes out of the printer.
    if (FDocument) FDocument->DrawSheetOfPage(FCurrentPage, canvas);
  };
  FPreviewBox->OnNavigate = [this](TPreviewBox&, int code) { return PreviewNavigate(code); };
  FPreviewBox->viewport()->installEventFilter(this);

  layout->addWidget(FDockSiteTop);
  layout->addWidget(FPreviewBox, 1);
  layout->addWidget(FDockSiteBottom);

  CreateToolBar();
  FToolBarHeight = FToolBar->sizeHint().height();
  DockToolBar(FDockSiteTop);
  setTabOrder(FPreviewBox, FEditPage);

  // The layout of the pages after the first goes on in slices while the window
  // waits for input.
  FLayoutTimer = new QTimer(this);
  FLayoutTimer->setSingleShot(true);
  FLayoutTimer->setInterval(0);
  connect(FLayoutTimer, &QTimer::timeout, this, &TForm_Preview::ContinueLayout);

  FDragOutline = new QRubberBand(QRubberBand::Rectangle);
  InstallContextHelp(this);
  LoadPreviewSettings();
}

TForm_Preview::~TForm_Preview() {
  delete FDragOutline;
  if (GPreview == this) GPreview = nullptr;
}

QAction* TForm_Preview::Action(const QString& name) const {
  return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TForm_Preview::CreateActions() {
  const auto bind = [this](const char* name, auto handler) {
    QAction* action = Action(QLatin1String(name));
    Q_ASSERT(action);
    // The shortcuts act anywhere in the window, the page box included.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  bind("CmdPagePrev", [this] { GoToPage(SheetStep(-1)); });
  bind("CmdPageNext", [this] { GoToPage(SheetStep(1)); });
  bind("CmdPageFirst", [this] { GoToPage(1); });
  bind("CmdPageLast", [this] {
    if (FinishLayout()) GoToPage(FPageCount);
  });
  bind("CmdGotoPage", [this] { CmdGotoPageExecute(); });
  bind("CmdChooseFile", [this] { CmdChooseFileExecute(); });

  FZoomGroup = new QActionGroup(this);
  // One of the six marks the zoom shown, or none at a rate of its own.
  FZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const auto zoom = [this, &bind](const char* name, auto apply) {
    FZoomGroup->addAction(bind(name, [this, apply] {
      apply();
      UpdateZoomChecks();
    }));
  };
  zoom("CmdZoomNormal", [this] { FPreviewBox->SetNormalZoom(100); });
  zoom("CmdZoomDouble", [this] { FPreviewBox->SetNormalZoom(200); });
  zoom("CmdZoomHalf", [this] { FPreviewBox->SetNormalZoom(50); });
  zoom("CmdFitWidth", [this] { FPreviewBox->SetZoomType(ztFitWidth); });
  zoom("CmdFitHeight", [this] { FPreviewBox->SetZoomType(ztFitHeight); });
  zoom("CmdFitBoth", [this] { FPreviewBox->SetZoomType(ztFitBoth); });
  QAction* zoomIn = bind("CmdZoomIn", [this] { ApplyZoomRate(FPreviewBox->CurrentZoomRate() + 10); });
  QAction* zoomOut = bind("CmdZoomOut", [this] { ApplyZoomRate(FPreviewBox->CurrentZoomRate() - 10); });
  // Beside the menus' own keys, those every viewer zooms with: Ctrl and plus (or the
  // equals key that carries it) and Ctrl and minus.
  zoomIn->setShortcuts(
      {zoomIn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  zoomOut->setShortcuts({zoomOut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  bind("CmdZoomCustom", [this] { CmdZoomCustomExecute(); });
  bind("CmdClose", [this] { close(); });

  // Printing what is shown, without leaving the preview for the main window first.
  auto* print = new QAction(Str::CmdPrintExecuteCaption(), this);
  print->setObjectName(QStringLiteral("CmdPrint"));
  print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  print->setIcon(CommandIcon(QStringLiteral("document-print")));
  print->setEnabled(false);
  bind("CmdPrint", [this] {
    // The command closes this window; the call must not run on a moved-from copy.
    if (const std::function<void()> run = FPrint) run();
  });

  FPopupPage = new QMenu(this);
  FPopupPage->setObjectName(QStringLiteral("PopupPage"));
  for (const char* name : {"CmdPagePrev", "CmdPageNext", "CmdPageFirst", "CmdPageLast"})
    FPopupPage->addAction(Action(QLatin1String(name)));
  FPopupPage->addSeparator();
  for (const char* name : {"CmdGotoPage", "CmdChooseFile"})
    FPopupPage->addAction(Action(QLatin1String(name)));

  FPopupZoom = new QMenu(this);
  FPopupZoom->setObjectName(QStringLiteral("PopupZoom"));
  for (const char* name :
       {"CmdZoomNormal", "CmdZoomDouble", "CmdZoomHalf", "CmdFitWidth", "CmdFitHeight", "CmdFitBoth"})
    FPopupZoom->addAction(Action(QLatin1String(name)));
  FPopupZoom->addSeparator();
  for (const char* name : {"CmdZoomIn", "CmdZoomOut"})
    FPopupZoom->addAction(Action(QLatin1String(name)));
  FPopupZoom->addSeparator();
  FPopupZoom->addAction(Action(QStringLiteral("CmdZoomCustom")));
}

void TForm_Preview::CreateToolBar() {
  FToolBar = new QToolBar(Str::PreviewToolBarCaption(), this);
  FToolBar->setObjectName(QStringLiteral("PreviewToolBar"));
  FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FToolBar->setMovable(false);
  FToolBar->setFloatable(false);
  FToolBar->setContentsMargins(2, 2, 2, 2);

  auto* grip = new TToolBarGrip(FToolBar);
  FToolBar->addWidget(grip);
  connect(grip, &TToolBarGrip::DragMoved, this, &TForm_Preview::ToolBarDragMoved);
  connect(grip, &TToolBarGrip::DragEnded, this, &TForm_Preview::ToolBarDragEnded);

  const auto menuButton = [this](const char* name, const QString& caption, QMenu* menu) {
    auto* button = new QToolButton(FToolBar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMinimumSize(65, 20);
    button->setFocusPolicy(Qt::NoFocus);
    FToolBar->addWidget(button);
  };
  menuButton("CmdPage", Str::PreviewPageButton(), FPopupPage);

  FEditPage = new QLineEdit(QStringLiteral("1"), FToolBar);
  FEditPage->setObjectName(QStringLiteral("EditPage"));
  FEditPage->setAttribute(Qt::WA_InputMethodEnabled, false);
  FEditPage->setAlignment(Qt::AlignRight);
  FEditPage->setFixedWidth(FEditPage->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8);
  FEditPage->installEventFilter(this);
  FToolBar->addWidget(FEditPage);

  FScrollPage = new TPageUpDown(FToolBar);
  FScrollPage->setObjectName(QStringLiteral("ScrollPage"));
  FScrollPage->SetBuddy(FEditPage);
  FScrollPage->SetRange(1, 1);
  FScrollPage->SetPosition(1);
  connect(FScrollPage, &TPageUpDown::Clicked, this, [this](int delta) { GoToPage(FCurrentPage + delta); });
  FToolBar->addWidget(FScrollPage);

  auto* sep = new QLabel(Str::PreviewPageSeparator(), FToolBar);
  sep->setObjectName(QStringLiteral("LblPageSep"));
  FToolBar->addWidget(sep);
  FLblTotalPages = new QLabel(QStringLiteral("0"), FToolBar);
  FLblTotalPages->setObjectName(QStringLiteral("LblTotalPages"));
  FToolBar->addWidget(FLblTotalPages);
  FLblPageLimit = new QLabel(FToolBar);
  FLblPageLimit->setObjectName(QStringLiteral("LblPageLimit"));
  FLblPageLimitAction = FToolBar->addWidget(FLblPageLimit);
  FLblPageLimitAction->setVisible(false);

  FToolBar->addSeparator();
  menuButton("CmdZoom", Str::PreviewZoomButton(), FPopupZoom);
  FToolBar->addSeparator();
  auto* printButton = new QToolButton(FToolBar);
  printButton->setObjectName(QStringLiteral("tbPrint"));
  printButton->setDefaultAction(Action(QStringLiteral("CmdPrint")));
  printButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  printButton->setMinimumSize(65, 20);
  printButton->setFocusPolicy(Qt::NoFocus);
  FToolBar->addWidget(printButton);
  auto* close = new QToolButton(FToolBar);
  close->setObjectName(QStringLiteral("tbClose"));
  close->setDefaultAction(Action(QStringLiteral("CmdClose")));
  // Beside the print button, alike: an icon and the caption.
  Action(QStringLiteral("CmdClose"))->setIcon(CommandIcon(QStringLiteral("window-close")));
  close->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  close->setMinimumSize(65, 20);
  close->setFocusPolicy(Qt::NoFocus);
  FToolBar->addWidget(close);
}

// ---------------------------------------------------------------------------
// Pages

void TForm_Preview::SetDocument(std::unique_ptr<TPrintDocument> doc) {
  FLayoutTimer->stop();
  FLaidOutTold = false;
  FDocument = std::move(doc);
  // Counted before the layout, which drops the files that start past the page limit.
  FFilesGiven = FDocument ? FDocument->FileCount() : 0;
  if (FDocument) FDocument->Previewing = true;
  RefreshPages();
}

void TForm_Preview::RefreshPages() {
  if (!FDocument) return;
  FLayoutTimer->stop();
  // The first sheet waits for its own rows and those of the file after them, not for
  // every file of the document.
  const bool done = FDocument->LayoutFirstPages(FDocument->PagesPerSheet());
  FCurrentPage = 1;
  FPreviewBox->SetSheetTurned(FDocument->SheetTurned());
  ShowPageCount();
  FScrollPage->SetRange(1, FPageCount);
  FScrollPage->SetPosition(1);
  RedrawPage();
  RevealCurrentPage();
  if (!done) FLayoutTimer->start();
}

void TForm_Preview::ShowPageCount() {
  const bool done = FDocument && FDocument->LaidOut();
  FPageCount = FDocument ? FDocument->PagesLaidOut() : 0;
  FLblTotalPages->setText(done ? QString::number(FPageCount)
                               : Format(Str::PreviewPagesCounting(), {FPageCount}));
  // Beside the page count, so that nobody takes it for the length of the document.
  const bool cut = PageLimitCut();
  FLblPageLimit->setText(cut ? Format(Str::PreviewPagesCut(), {FPageCount}) : QString());
  FLblPageLimit->setToolTip(cut ? Str::PreviewPagesCutHint() : QString());
  FLblPageLimitAction->setVisible(cut);
  // The page box keeps its range while the count grows: what is typed into it stays.
  if (done) FScrollPage->SetRange(1, FPageCount);
}

void TForm_Preview::ContinueLayout() {
  if (!FDocument || FDocument->LaidOut()) return;
  const TPageGeometry before = FDocument->Geometry();
  // A slice short enough that typing and scrolling keep up.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
  try {
    FDocument->ContinueLayout(INT_MAX, until);
  } catch (const Exception& e) {
    close();
    TApplication::ShowException(e.Message());
    return;
  } catch (const std::exception& e) {
    close();
    TApplication::ShowException(QString::fromLocal8Bit(e.what()));
    return;
  }
  ShowPageCount();
  if (FDocument->LaidOut())
    LayoutEnded(before);
  else
    FLayoutTimer->start();
}

bool TForm_Preview::FinishLayout() {
  if (!FDocument || FDocument->LaidOut()) return static_cast<bool>(FDocument);
  FLayoutTimer->stop();
  const TPageGeometry before = FDocument->Geometry();
  try {
    TWaitCursor wait;
    FDocument->Layout();
  } catch (const Exception& e) {
    close();
    TApplication::ShowException(e.Message());
    return false;
  } catch (const std::exception& e) {
    close();
    TApplication::ShowException(QString::fromLocal8Bit(e.what()));
    return false;
  }
  ShowPageCount();
  LayoutEnded(before);
  return true;
}

void TForm_Preview::LayoutEnded(const TPageGeometry& before) {
  // Ink that reaches into the next row, found in a later file, makes every row taller.
  const TPageGeometry& after = FDocument->Geometry();
  if (after.LinePitch != before.LinePitch || after.TextOffset != before.TextOffset ||
      after.RowsPerPage != before.RowsPerPage)
    RedrawPage();
  TellLaidOut();
}

int TForm_Preview::PageCount() {
  FinishLayout();
  return FPageCount;
}

void TForm_Preview::SetLaidOutCommand(std::function<void(TPrintDocument&)> laidOut) {
  FLaidOut = std::move(laidOut);
}

void TForm_Preview::TellLaidOut() {
  if (FLaidOutTold || !FLaidOut || !FDocument || !FDocument->LaidOut() || !isVisible()) return;
  FLaidOutTold = true;
  FLaidOut(*FDocument);
}

bool TForm_Preview::PageLimitCut() const {
  if (!FDocument || !FDocument->LaidOut()) return false;
  if (FDocument->PageLimit <= 0 || FPageCount < FDocument->PageLimit) return false;
  const int files = FDocument->FileCount();
  if (files < FFilesGiven) return true;
  if (files == 0) return false;
  TPrintFileInfo last;
  FDocument->GetFileInfo(files - 1, last);
  return last.LastPage > FPageCount;
}

void TForm_Preview::GoToPage(int n) {
  // A page past those laid out may still be in the document.
  if (n > FPageCount && !FinishLayout()) return;
  if (n < 1 || n > FPageCount) n = FCurrentPage;
  FScrollPage->SetPosition(n);
  FEditPage->setText(QString::number(n));
  if (n != FCurrentPage) {
    // A page on the sheet shown needs no new picture.
    const bool sameSheet = FDocument && FDocument->SheetOfPage(n) == FDocument->SheetOfPage(FCurrentPage);
    FCurrentPage = n;
    if (!sameSheet) RedrawPage();
  }
  RevealCurrentPage();
}

void TForm_Preview::RevealCurrentPage() {
  // A booklet's first page is the right half of its sheet: at a rate that shows
  // less than the sheet, the view would open on the blank half beside it.
  if (!FDocument || FDocument->PagesPerSheet() == 1 || FPageCount <= 0) return;
  FPreviewBox->RevealSheetRect(FDocument->PageRectOnSheet(FCurrentPage));
}

int TForm_Preview::SheetStep(int delta) const {
  if (!FDocument) return FCurrentPage + delta;
  // The first page of the sheet before or after the one shown: turning the page
  // turns the sheet.
  return FDocument->FirstPageOfSheet(FDocument->SheetOfPage(FCurrentPage) + delta);
}

void TForm_Preview::GoToTypedPage() {
  bool ok = false;
  const int n = FEditPage->text().trimmed().toInt(&ok, 10);
  GoToPage(ok ? n : 0);
}

void TForm_Preview::RedrawPage() {
  FPreviewBox->UpdatePage();
}

bool TForm_Preview::PreviewNavigate(int scrollCode) {
  const int old = FCurrentPage;
  int target = old;
  switch (scrollCode) {
  case SbLineUp:
  case SbPageUp:
    target = SheetStep(-1);
    break;
  case SbLineDown:
  case SbPageDown:
    target = SheetStep(1);
    break;
  case SbTop:
    target = 1;
    break;
  case SbBottom:
    if (!FinishLayout()) return false;
    target = FPageCount;
    break;
  default:
    break;
  }
  GoToPage(target);
  if (FDocument) return FDocument->SheetOfPage(FCurrentPage) != FDocument->SheetOfPage(old);
  return FCurrentPage != old;
}

void TForm_Preview::CmdGotoPageExecute() {
  if (!FEditPage->isVisible() || !FEditPage->isEnabled()) return;
  FEditPage->setFocus(Qt::ShortcutFocusReason);
  FEditPage->selectAll();
  FPageByKey = FEditPage->hasFocus();
}

void TForm_Preview::CmdChooseFileExecute() {
  // The list names every file with its pages.
  if (!FinishLayout()) return;
  TForm_FileList dialog(this);
  dialog.LoadFiles(FDocument.get());
  if (FDocument) dialog.SelectIndex(FDocument->FileOfPage(FCurrentPage));
  if (dialog.exec() != QDialog::Accepted) return;
  const int i = dialog.SelectedIndex();
  if (i >= 0 && FDocument) GoToFile(i);
}

void TForm_Preview::GoToFile(int index) {
  if (!FDocument || index < 0 || index >= FDocument->FileCount()) return;
  GoToPage(FDocument->FirstPageOfFile(index));
  // Down to the file's first lines, with a little of what stands above them: the
  // scroll position of the page left before would hide them as often as not.
  QScrollBar* bar = FPreviewBox->verticalScrollBar();
  const int ph = FPreviewBox->Metrics().PhysicalHeight;
  const QSize page = FPreviewBox->GetPageSize();
  if (FDocument->PagesPerSheet() != 1 || ph <= 0 || page.isEmpty() || FDocument->RowsPerPage() <= 0) {
    bar->setValue(bar->minimum());
    RevealCurrentPage();
    return;
  }
  const int rowInPage = FDocument->FirstRowOfFile(index) % FDocument->RowsPerPage();
  const int rowInColumn = FDocument->RowsPerColumn() > 0 ? rowInPage % FDocument->RowsPerColumn() : rowInPage;
  const int offset = Printer() ? Printer()->Handle().GetDeviceCaps(PHYSICALOFFSETY) : 0;
  const int y = offset + FDocument->BodyTop() + (rowInColumn - 3) * FDocument->LinePitch();
  const qreal scale =
      std::min(static_cast<qreal>(page.width()) / std::max(1, FPreviewBox->Metrics().PhysicalWidth),
               static_cast<qreal>(page.height()) / ph);
  bar->setValue(std::clamp(qRound(y * scale), bar->minimum(), bar->maximum()));
}

void TForm_Preview::SetPrintCommand(std::function<void()> print) {
  FPrint = std::move(print);
  Action(QStringLiteral("CmdPrint"))->setEnabled(static_cast<bool>(FPrint));
}

void TForm_Preview::WheelZoom(const QWheelEvent* event) {
  FWheelZoom += event->angleDelta().y();
  constexpr int notch = QWheelEvent::DefaultDeltasPerStep;
  int steps = 0;
  while (FWheelZoom >= notch || FWheelZoom <= -notch) {
    const int step = FWheelZoom > 0 ? 1 : -1;
    FWheelZoom -= step * notch;
    steps += step;
  }
  if (steps != 0) ApplyZoomRate(FPreviewBox->CurrentZoomRate() + 10 * steps);
}

// ---------------------------------------------------------------------------
// Zoom

void TForm_Preview::ApplyZoomRate(int rate) {
  // The steps of ten can overshoot the range: 995 plus 10 is held at 1000, 5 minus 10 at 1.
  FPreviewBox->SetNormalZoom(std::clamp(rate, 1, 1000));
  UpdateZoomChecks();
}

// The marks are derived from the box each time, not from the command that ran. In ztNormal a rate
// of 150 matches none of the three fixed rates and leaves all six clear; in a fit mode the rate is
// ignored.
void TForm_Preview::UpdateZoomChecks() {
  const TZoomType type = FPreviewBox->ZoomType();
  const int rate = FPreviewBox->ZoomRate();
  const bool normal = type == ztNormal;
  Action(QStringLiteral("CmdZoomNormal"))->setChecked(normal && rate == 100);
  Action(QStringLiteral("CmdZoomDouble"))->setChecked(normal && rate == 200);
  Action(QStringLiteral("CmdZoomHalf"))->setChecked(normal && rate == 50);
  Action(QStringLiteral("CmdFitWidth"))->setChecked(type == ztFitWidth);
  Action(QStringLiteral("CmdFitHeight"))->setChecked(type == ztFitHeight);
  Action(QStringLiteral("CmdFitBoth"))->setChecked(type == ztFitBoth);
}

void TForm_Preview::CmdZoomCustomExecute() {
  TForm_ZoomRate dialog(this);
  dialog.SetRate(FPreviewBox->CurrentZoomRate());
  if (dialog.exec() == QDialog::Accepted) ApplyZoomRate(dialog.GetRate());
}

// ---------------------------------------------------------------------------
// Settings

bool IsRectOnScreen(const TRect& r) {
  if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
  // Any screen of the desktop will do, not only the first.
  const std::optional<QRect> rect = r.ToQRect();
  // A rectangle that does not convert is refused too, so callers may dereference ToQRect after a
  // true result.
  if (!rect) return false;
  for (const QScreen* screen : QGuiApplication::screens())
    if (rect->intersects(screen->geometry())) return true;
  return false;
}

void TForm_Preview::LoadPreviewSettings() {
  TConfigIo io(QStringLiteral("Preview"), cmRead);
  // A zoom type or rate outside its range (a hand-edited file) falls back to the
  // defaults rather than reaching the box.
  const int type = io.ReadInteger(QStringLiteral("ZoomType"), ztNormal);
  const int rate = io.ReadInteger(QStringLiteral("ZoomRate"), 100);
  FPreviewBox->SetZoomType(type >= ztNormal && type <= ztFitBoth ? static_cast<TZoomType>(type) : ztNormal);
  FPreviewBox->SetZoomRate(rate >= 1 && rate <= 1000 ? rate : 100);
  UpdateZoomChecks();

  TRect r;
  // No larger than the screen it shows on: a window of a stored 100000 pixels would
  // take all the memory its backing store can get.
  if (io.ReadRect(QStringLiteral("WindowPlacement"), r) && IsRectOnScreen(r)) {
    // Wholly on it, too: a place saved on a larger screen would run off this one.
    const QRect stored = *r.ToQRect();
    const QRect area = AvailableAreaFor(stored);
    setGeometry(MoveIntoArea(LimitSizeToArea(stored, area), area));
  } else {
    FitFirstSize();
  }
  if (io.ReadBool(QStringLiteral("WindowMaximized"), false))
    setWindowState(windowState() | Qt::WindowMaximized);
  else
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));

  const int state = io.ReadInteger(QStringLiteral("ToolBarState"), tsDockedTop);
  TRect bar;
  if (state == tsDockedBottom)
    DockToolBar(FDockSiteBottom);
  else if (state == tsFloating && io.ReadRect(QStringLiteral("ToolBarPlacement"), bar) &&
           IsRectOnScreen(bar)) {
    const QRect area = AvailableAreaFor(*bar.ToQRect());
    FloatToolBar(LimitSizeToArea(*bar.ToQRect(), area));
    // At the size it takes, which may be another than the one saved.
    FFloatingForm->move(MoveIntoArea(FFloatingForm->geometry(), area).topLeft());
  } else
    DockToolBar(FDockSiteTop);
}

void TForm_Preview::FitFirstSize() {
  // Shown the first time: most of the screen's height, and wide enough for a whole
  // page at 100 % where the screen allows it.
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown) return;
  const QRect area = shown->availableGeometry();
  int page = FPreviewBox->Metrics().PageSize(ztNormal, 100, QSize()).width();
  if (page <= 0) page = qRound(210 / 25.4 * FPreviewBox->logicalDpiX()); // A4
  const int chrome = 2 * FPreviewBox->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 48;
  const QSize size(std::clamp(page + chrome, std::min(640, area.width()), area.width() * 9 / 10),
                   std::max(std::min(480, area.height()), area.height() * 17 / 20));
  setGeometry(QRect(QPoint(0, 0), size).translated(area.center() - QRect(QPoint(0, 0), size).center()));
}

void TForm_Preview::SavePreviewSettings() {
  TConfigIo io(QStringLiteral("Preview"), cmWrite);
  io.WriteInteger(QStringLiteral("ZoomType"), FPreviewBox->ZoomType());
  io.WriteInteger(QStringLiteral("ZoomRate"), FPreviewBox->ZoomRate());
  const Qt::WindowStates state = windowState();
  io.WriteBool(QStringLiteral("WindowMaximized"), state.testFlag(Qt::WindowMaximized));
  // The geometry of a maximized, minimized or full-screen window is not its normal one, so no
  // placement is written in those states.
  if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    io.WriteRect(QStringLiteral("WindowPlacement"), TRect::FromQRect(geometry()));
  const TToolBarState bar = ToolBarState();
  io.WriteInteger(QStringLiteral("ToolBarState"), bar);
  if (bar == tsFloating && FFloatingForm)
    io.WriteRect(QStringLiteral("ToolBarPlacement"), TRect::FromQRect(FFloatingForm->geometry()));
}

// ---------------------------------------------------------------------------
// Docking

TToolBarState TForm_Preview::ToolBarState() const {
  if (FFloatingForm && FToolBar->parentWidget() == FFloatingForm) return tsFloating;
  return FToolBar->parentWidget() == FDockSiteBottom ? tsDockedBottom : tsDockedTop;
}

void TForm_Preview::DockToolBar(QWidget* site) {
  // Read before the move, because giving a widget a new parent hides it; a toolbar hidden on
  // purpose stays hidden and a shown one comes back.
  const bool shown = FToolBar->isVisibleTo(FToolBar->parentWidget()) || !FToolBar->parentWidget();
  site->layout()->addWidget(FToolBar);
  FToolBar->setVisible(shown);
  if (FFloatingForm) {
    // The toolbar has already left this window, so deleting it does not take the toolbar along.
    // Deletion is deferred because the call can come from a drag that began in that very window,
    // with its mouse event still being handled.
    FFloatingForm->hide();
    FFloatingForm->deleteLater();
    FFloatingForm = nullptr;
  }
}

// Moves the toolbar into the floating window, which is made on demand. Only the top left corner of
// bounds counts; the size comes from the layout.
void TForm_Preview::FloatToolBar(const QRect& bounds) {
  if (!FFloatingForm) {
    FFloatingForm = new TPreviewToolBarDockForm(this);
    FFloatingForm->setWindowTitle(FToolBar->windowTitle());
  }
  FFloatingForm->layout()->addWidget(FToolBar);
  FToolBar->show();
  // The bounds are those of the window's inside, as they are saved.
  FFloatingForm->setGeometry(QRect(bounds.topLeft(), FFloatingForm->sizeHint()));
  // During construction the form is not visible yet, so the floating window waits hidden until
  // showEvent brings it up.
  FFloatingForm->setVisible(isVisible());
}

// The band the toolbar would fill, in screen coordinates. An emptied bottom site is a line at the
// window's lower edge, so the band is raised by the toolbar's height: with the site at y 700 and a
// height of 28 it starts at 672.
QRect TForm_Preview::GetDockRect(const QWidget* site) const {
  QPoint origin = site->mapToGlobal(QPoint(0, 0));
  if (site == FDockSiteBottom) origin.ry() -= FToolBarHeight;
  return QRect(origin, QSize(site->width(), FToolBarHeight));
}

// A band's reach is 10 pixels wider on each side: one at y 100 with a height of 28 accepts the
// pointer from y 90 to 137. The top band is asked first and wins where the two overlap.
QWidget* TForm_Preview::DockSiteAt(QPoint globalPos) const {
  for (QWidget* site : {FDockSiteTop, FDockSiteBottom}) {
    const QRect influence =
        GetDockRect(site).adjusted(-DockInfluence, -DockInfluence, DockInfluence, DockInfluence);
    if (influence.contains(globalPos)) return site;
  }
  return nullptr;
}

void TForm_Preview::ToolBarDragMoved(QPoint globalPos, QPoint offset) {
  // The outline shows where the toolbar would go: a dock band, or its own size
  // under the pointer.
  const QWidget* site = DockSiteAt(globalPos);
  // Subtracting the offset keeps the grabbed spot under the pointer: a pointer at (500, 300) with
  // offset (4, 10) puts the corner at (496, 290).
  const QRect outline = site ? GetDockRect(site) : QRect(globalPos - offset, FToolBar->size());
  FDragOutline->setGeometry(outline);
  FDragOutline->show();
}

void TForm_Preview::ToolBarDragEnded(QPoint globalPos, QPoint offset) {
  FDragOutline->hide();
  if (QWidget* site = DockSiteAt(globalPos)) {
    DockToolBar(site);
    return;
  }
  FloatToolBar(QRect(globalPos - offset, FToolBar->size()));
  FFloatingForm->raise();
}

void TForm_Preview::ShowToolBar(bool shown) {
  FToolBar->setVisible(shown);
  if (FFloatingForm) FFloatingForm->setVisible(shown);
}

// ---------------------------------------------------------------------------
// Events

void TForm_Preview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return; // a window coming back from the taskbar
  FPreviewBox->setFocus(Qt::ActiveWindowFocusReason);
  FPreviewBox->ResetScrollPos();
  RevealCurrentPage();
  ShowToolBar(true);
}

void TForm_Preview::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return; // minimized: the window is still in use
  // Closing also hides the window, so the settings are saved on that path as well; the document
  // may already be gone by then, and saving does not use it.
  SavePreviewSettings();
  // A floating toolbar would stay on the screen otherwise.
  ShowToolBar(false);
}

void TForm_Preview::closeEvent(QCloseEvent* event) {
  // Closing only hides the window; the document goes at once.
  FLayoutTimer->stop();
  FDocument.reset();
  event->accept();
}

void TForm_Preview::contextMenuEvent(QContextMenuEvent* event) {
  // The zoom menu, and the print command below it while it is the context menu.
  QAction* separator = FPopupZoom->addSeparator();
  FPopupZoom->addAction(Action(QStringLiteral("CmdPrint")));
  connect(
      FPopupZoom, &QMenu::aboutToHide, this,
      [this, separator] {
        FPopupZoom->removeAction(Action(QStringLiteral("CmdPrint")));
        FPopupZoom->removeAction(separator);
        separator->deleteLater();
      },
      Qt::SingleShotConnection);
  FPopupZoom->popup(event->globalPos());
  event->accept();
}

bool TForm_Preview::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl with the wheel over the page zooms, ten points a notch, as in viewers.
  if (watched == FPreviewBox->viewport() && event->type() == QEvent::Wheel &&
      (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
    WheelZoom(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (watched == FEditPage) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      const Qt::KeyboardModifiers mods =
          key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      if (enter && mods == Qt::NoModifier) {
        GoToTypedPage();
        FEditPage->selectAll();
        // Come by Ctrl+G, the page box is left for the page, whose keys (Ctrl+A,
        // Ctrl+Z) the edit box would otherwise take.
        if (FPageByKey) FPreviewBox->setFocus(Qt::OtherFocusReason);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      FPageByKey = false;
      GoToTypedPage();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The single window

TForm_Preview* Form_Preview() {
  return GPreview;
}

void ShowPreview(std::unique_ptr<TPrintDocument> doc, std::function<void()> print,
                 std::function<void(TPrintDocument&)> laidOut) {
  {
    TWaitCursor wait;
    if (!GPreview) GPreview = new TForm_Preview();
    GPreview->SetPrintCommand(std::move(print));
    GPreview->SetLaidOutCommand(std::move(laidOut));
    // The layout's error passes on from here; the window is not shown.
    GPreview->SetDocument(std::move(doc));
  }
  GPreview->show();
  GPreview->setWindowState(GPreview->windowState() & ~Qt::WindowMinimized);
  GPreview->raise();
  GPreview->activateWindow();
  GPreview->TellLaidOut();
}

void ClosePreview() {
  if (GPreview) GPreview->close();
}

void FreePreview() {
  if (!GPreview) return;
  TForm_Preview* preview = GPreview;
  // Cleared first, so that code reached while the window closes finds no preview through
  // Form_Preview.
  GPreview = nullptr;
  // A window on the screen is closed first, so that its settings are kept.
  if (preview->isVisible()) preview->close();
  delete preview;
}
