#pragma once
// The print settings dialog: the options that have controls, on four pages, with a
// picture of the file separation, a sample page in the chosen fonts, the font and
// page setup dialogs, and a preview with the settings as they stand in the dialog.

#include "options/PrintOptions.h"

#include <QDate>
#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class TPrintDocument;
namespace Ui {
class Form_Option;
}

// The white area the sample page is painted on.
class TFontSampleBox : public QWidget {
  Q_OBJECT
public:
  explicit TFontSampleBox(QWidget* parent = nullptr);
  std::function<void(QPainter&)> Paint;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// One piece of the sample page: a text of a role in Font with its top-left corner
// at Rect's, clipped to Rect; or a line across from Rect's left to its right at its
// top; or the frame of the page.
struct TSampleItem {
  enum TKind { skFrame, skLine, skText } Kind;
  QRect Rect;
  TFontIndex Role = BodyFont;
  QString Text;
  QFont Font;
};

// The fonts of the sample page by role: the dialog's font of that role, or the body
// font where the role has none; none at all when neither exists.
using TSampleFonts = std::array<std::optional<QFont>, 4>;

// The sample page in the paint area client: header (file name and date) over a
// line, footer (page number) under a line, and numbered body rows between. A role
// without a font is drawn in the font the canvas has at that moment, canvasFont
// before the first.
std::vector<TSampleItem> LayoutFontSample(const QRect& client, const TSampleFonts& fonts,
                                          const QFont& canvasFont, bool japaneseBody, const QDate& date);

// The page-sample picture of a separation with or without file headers, at the
// given pixel ratio; null when there is none.
QPixmap PageSamplePicture(int distribution, bool fileHeader, qreal pixelRatio);

// The picture of a page layout: the sheet with its pages (reduced, side by side on
// the turned paper for two), each page's body in columns of grey text bars.
QPixmap PageLayoutPicture(int columns, bool rule, int perSheet, bool frame, qreal pixelRatio);

// The picture of the paper page: the contents page when there is one, an open leaf
// (an even page left of an odd one, a booklet's spread with its fold between them),
// the binding margin shaded on each page's bound side, the next file's first page
// where the alignment puts it (a page left out for it hatched), the marks of wrapped
// rows and the underlay.
struct TPaperPictureChoice {
  int FileAlign = 0;
  bool Binding = false;
  bool Mirror = false;
  bool WrapMark = false;
  bool Contents = false;
  QString Underlay;
  bool Booklet = false;
};
inline constexpr QSize PaperPictureSize{228, 120};
QPixmap PaperPicture(const TPaperPictureChoice& choice, qreal pixelRatio);

// The pages per sheet of the items of the layout list, in item order.
inline constexpr int PagesPerSheetItems[] = {1, 2, 4};

// Draws the items of the wrap-style list: the style's picture, then its caption.
class TWrapStyleDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TForm_Option : public QDialog {
  Q_OBJECT
public:
  // What the dialog asks of the main window.
  struct THost {
    // At least one file is ticked.
    std::function<bool()> CanPrint;
    // A printer is installed, or an error box says that none is.
    std::function<bool()> CheckPrinter;
    // A preview document of the ticked files, with a copy of the user's options.
    std::function<std::unique_ptr<TPrintDocument>()> BuildDocument;
  };

  explicit TForm_Option(QWidget* owner, THost host = {});
  ~TForm_Option() override;

  Ui::Form_Option& Controls() { return *FUi; }

  void OptionsToDialog(const TPrintOptions& options);
  // Raises EConvertError on a length that does not parse; the fields stored before
  // it stay changed in options.
  void DialogToOptions(TPrintOptions& options);

  void UpdateControls();
  void UpdateWrapControls();
  void UpdatePageNumberControls();
  void UpdateFontButton();
  void UpdatePageSample();
  // Gap and rule only with two or more columns, the frame only with several pages
  // on a sheet; the picture of the choice.
  void UpdatePageLayoutControls();
  void UpdateFontItem(int i);
  // The group of the office features on the paper page: contents, underlay and
  // booklet. The underlay font's description, and the page's picture anew.
  void BuildOfficePage();
  void UpdateOfficePicture();
  // Lets the user choose the role's font in the font dialog; false when cancelled.
  bool ChooseRoleFont(TFontIndex i);
  // The language choice only while highlighting is on; the sample in the body font
  // with the styles of the chosen mode.
  void UpdateHighlightControls();

  // The page "用紙": paper for binding (DlgOptionPaper.cpp). Its controls are found
  // by name; the line range raises EConvertError as a length does.
  void BuildPaperPage();
  void PaperToDialog(const TPrintOptions& options);
  void DialogToPaper(TPrintOptions& options);
  void UpdatePaperControls();

  // The dialog's working copy of a role's font; null when absent.
  const TFont* DialogFont(TFontIndex i) const { return FFonts.at(static_cast<std::size_t>(i)).get(); }
  // The page sample shown now (none before the first picture is found).
  QString PageSampleName() const { return FPageSampleName; }
  // The items of the sample page as it is painted now.
  std::vector<TSampleItem> FontSample() const;

  // The font dialog, given the font to start from; no answer when cancelled. Tests
  // replace it.
  std::function<std::optional<QFont>(QWidget* owner, const QFont& initial)> ChooseFont;

  // Handlers, named after control and event.
  void CmdOKClick();
  void CmdModifyFontClick();
  void CmdPrinterSetupClick();
  // Raises the error of a bad length, or of the layout; shows no preview then.
  void CmdPreviewClick();
  void CmdHelpClick();
  // The name of an edit box as its message says it: its group's title and its label.
  QString FieldName(const QWidget* control) const;
  void GoToField(QLineEdit* edit);

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void FormShow();
  void BindControls();
  TLength ReadLength(QLineEdit* edit);
  void ShowPageOf(QWidget* control);
  void PicFontSamplePaint(QPainter& painter);
  TSampleFonts SampleFonts() const;
  void LstFontsEnter();
  void LstFontsExit();

  std::unique_ptr<Ui::Form_Option> FUi;
  THost FHost;
  int FUpdating = 0;
  std::array<std::unique_ptr<TFont>, 5> FFonts; // by TFontIndex, the underlay's last
  QString FPageSampleName;
  // The box whose text did not parse, for the focus after the message.
  QLineEdit* FFaultyEdit = nullptr;
};

// The system's page setup for the current printer: paper and orientation for the
// PDF-file printer, the queue's own page setup otherwise. True when the user
// confirmed; later layouts measure on the new paper.
bool PrinterSetupDialog(QWidget* owner);
