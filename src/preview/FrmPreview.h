#pragma once
// The preview window: one page of the print document at a time in a preview box,
// page navigation, zoom commands, the jump to a file's first page, and a toolbar
// that docks at the top or the bottom of the window or floats in a window of its
// own. There is one such window; it is made on first use and hidden, not
// destroyed, when the user closes it.

#include "settings/ConfigMan.h"

#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QRubberBand;
class QTimer;
class QToolButton;
class TPreviewBox;
class TPrintDocument;
struct TPageGeometry;
class QWheelEvent;

// The floating window of the preview's toolbar: a tool window without a close box
// that refuses to close; the toolbar goes back into the window by dragging.
class TPreviewToolBarDockForm : public QWidget {
  Q_OBJECT
public:
  explicit TPreviewToolBarDockForm(QWidget* owner);

protected:
  void closeEvent(QCloseEvent* event) override;
};

// The horizontal up-down control beside the page box: the left arrow asks for the
// previous page, the right arrow for the next. It keeps a position within its range
// and shows it in its buddy edit box.
class TPageUpDown : public QWidget {
  Q_OBJECT
public:
  explicit TPageUpDown(QWidget* parent = nullptr);
  void SetBuddy(QLineEdit* buddy) { FBuddy = buddy; }
  void SetRange(int min, int max);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  // Clamped to the range; the buddy shows the number.
  void SetPosition(int position);
  QToolButton* PrevButton() const { return FPrev; }
  QToolButton* NextButton() const { return FNext; }

signals:
  // delta -1 for the left arrow, +1 for the right one.
  void Clicked(int delta);

private:
  QLineEdit* FBuddy = nullptr;
  QToolButton* FPrev;
  QToolButton* FNext;
  int FMin = 1;
  int FMax = 1;
  int FPosition = 1;
};

// The handle at the toolbar's start by which the user drags it to another dock
// site or off the window.
class TToolBarGrip : public QWidget {
  Q_OBJECT
public:
  explicit TToolBarGrip(QWidget* parent = nullptr);
  QSize sizeHint() const override;

signals:
  // globalPos: the pointer; offset: where the toolbar was taken hold of, from the
  // toolbar's top-left corner.
  void DragMoved(QPoint globalPos, QPoint offset);
  void DragEnded(QPoint globalPos, QPoint offset);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QPoint FPressPos; // global
  QPoint FOffset;
  bool FPressed = false;
  bool FDragging = false;
};

// Where the preview's toolbar is; the ordinals are those of "ToolBarState".
enum TToolBarState : int { tsDockedTop = 0, tsDockedBottom = 1, tsFloating = 2 };

class TForm_Preview : public QWidget {
  Q_OBJECT
public:
  explicit TForm_Preview(QWidget* parent = nullptr);
  ~TForm_Preview() override;

  // Takes the document, frees the one shown before and shows page 1. An error of
  // the layout passes on; the window keeps the document. The first sheet is shown
  // as soon as its rows are known; the rest of the document is laid out while the
  // window waits for input, and the page count beside the page box grows until it
  // is complete.
  void SetDocument(std::unique_ptr<TPrintDocument> doc);
  void RefreshPages();
  // Lays out at once what is left of the document, for what needs all its pages.
  // False when that failed: the window is then closed and the error shown.
  bool FinishLayout();
  // What is done once the whole document is laid out, with it: at once when it is
  // laid out by the time the window shows, later otherwise.
  void SetLaidOutCommand(std::function<void(TPrintDocument&)> laidOut);
  // Runs the command above if the document is laid out and it has not run yet.
  void TellLaidOut();
  // A page outside 1..PageCount stays on the current page; the page box shows the
  // number either way. The box's scroll position is left alone.
  // The first page of the sheet delta sheets from the one shown.
  int SheetStep(int delta) const;
  void GoToPage(int n);
  void GoToTypedPage();
  // Scrolls the page shown into view where its sheet holds several.
  void RevealCurrentPage();
  void RedrawPage();
  // The rate clamped to 1..1000 under ztNormal.
  void ApplyZoomRate(int rate);
  void UpdateZoomChecks();
  void FitFirstSize();
  void LoadPreviewSettings();
  void SavePreviewSettings();

  TPrintDocument* Document() const { return FDocument.get(); }
  int CurrentPage() const { return FCurrentPage; }
  // The document's pages, the layout finished first.
  int PageCount();
  // The pages known so far.
  int PagesShown() const { return FPageCount; }
  TPreviewBox* PreviewBox() const { return FPreviewBox; }
  QToolBar* PreviewToolBar() const { return FToolBar; }
  QLineEdit* EditPage() const { return FEditPage; }
  TPageUpDown* ScrollPage() const { return FScrollPage; }
  QLabel* LblTotalPages() const { return FLblTotalPages; }
  QLabel* LblPageLimit() const { return FLblPageLimit; }
  // The preview's page limit left part of the document out: a file that would start
  // past it, or the rest of the last file shown.
  bool PageLimitCut() const;
  QMenu* PopupPage() const { return FPopupPage; }
  QMenu* PopupZoom() const { return FPopupZoom; }
  // An action of the action list by its name ("CmdPageNext"), null if none.
  QAction* Action(const QString& name) const;
  // What the print command ("CmdPrint") does: the command that made the document,
  // printing the same files without the preview's page limit. Without one, the
  // command is off.
  void SetPrintCommand(std::function<void()> print);
  // The file jump: the first page of file index, scrolled to its first lines.
  void GoToFile(int index);

  // The toolbar's place.
  TToolBarState ToolBarState() const;
  QWidget* DockSiteTop() const { return FDockSiteTop; }
  QWidget* DockSiteBottom() const { return FDockSiteBottom; }
  // The floating window, null while the toolbar is docked.
  TPreviewToolBarDockForm* FloatingForm() const { return FFloatingForm; }
  void DockToolBar(QWidget* site);
  // Floats the toolbar in a window with the given bounds (screen coordinates).
  void FloatToolBar(const QRect& bounds);
  // The band, in screen coordinates, that a toolbar docked in site occupies.
  QRect GetDockRect(const QWidget* site) const;
  // The site a toolbar dragged with the pointer at globalPos would dock in, or null.
  QWidget* DockSiteAt(QPoint globalPos) const;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void WheelZoom(const QWheelEvent* event);
  void CreateToolBar();
  bool PreviewNavigate(int scrollCode);
  void CmdChooseFileExecute();
  void CmdZoomCustomExecute();
  void CmdGotoPageExecute();
  void ToolBarDragMoved(QPoint globalPos, QPoint offset);
  void ToolBarDragEnded(QPoint globalPos, QPoint offset);
  void ShowToolBar(bool shown);
  // The count beside the page box, and the page box's range once it is complete.
  void ShowPageCount();
  // A slice of the layout, while the window waits for input.
  void ContinueLayout();
  // Where the layout's end changed the rows of the page shown, the page is drawn again.
  void LayoutEnded(const TPageGeometry& before);

  TPreviewBox* FPreviewBox = nullptr;
  std::unique_ptr<TPrintDocument> FDocument;
  int FCurrentPage = 1;
  int FPageCount = 0;
  int FToolBarHeight = 0;

  QToolBar* FToolBar = nullptr;
  QLineEdit* FEditPage = nullptr;
  TPageUpDown* FScrollPage = nullptr;
  QLabel* FLblTotalPages = nullptr;
  QLabel* FLblPageLimit = nullptr; // shown when the page limit cut the document
  QAction* FLblPageLimitAction = nullptr;
  int FFilesGiven = 0;     // the document's files before its layout
  int FWheelZoom = 0;      // Ctrl+wheel turned by less than a notch so far
  bool FPageByKey = false; // the page box has the focus from Ctrl+G
  QWidget* FDockSiteTop = nullptr;
  QWidget* FDockSiteBottom = nullptr;
  QMenu* FPopupPage = nullptr;
  QMenu* FPopupZoom = nullptr;
  std::function<void()> FPrint;
  std::function<void(TPrintDocument&)> FLaidOut;
  bool FLaidOutTold = false;
  QTimer* FLayoutTimer = nullptr;
  QActionGroup* FZoomGroup = nullptr;
  QPointer<TPreviewToolBarDockForm> FFloatingForm;
  QRubberBand* FDragOutline = nullptr;
};

// Whether a stored rectangle is worth restoring: not empty, and overlapping a screen.
bool IsRectOnScreen(const TRect& r);

// The single preview window; null until the first ShowPreview.
TForm_Preview* Form_Preview();
// Shows doc in the preview window, which takes it over. An error of the layout
// passes on and leaves the window hidden.
// laidOut runs once the whole document is laid out (SetLaidOutCommand).
void ShowPreview(std::unique_ptr<TPrintDocument> doc, std::function<void()> print = {},
                 std::function<void(TPrintDocument&)> laidOut = {});
// Closes the preview window if there is one.
void ClosePreview();
// Destroys the preview window, if any; a window on screen is closed first, so that
// its settings are kept.
void FreePreview();
