#include "options/DlgOption.h"

#include "ui_DlgOption.h"

#include "options/HighlightSampleBox.h"

#include "engine/PrintDocument.h"
#include "highlight/Highlighter.h"
#include "main/FrmHelp.h"
#include "platform/Printer.h"
#include "printer/QtPrinter.h"
#include "platform/SysUtils.h"
#include "preview/FrmPreview.h"
#include "res/Strings.h"
#include "ui/Application.h"
#include "ui/PrinterProperties.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The frame widths the sample page and the wrap-style items are laid out with, in
// pixels: a sunken edge and a thin border.
constexpr int EdgeWidth = 2;
constexpr int BorderWidth = 1;
// The wrap-style pictures.
constexpr int WrapImageWidth = 16;
constexpr int WrapImageHeight = 14;
// The smallest item height of the wrap-style list.
constexpr int WrapItemMinHeight = 13;

// Page-sample names by separation; the suffix 1 is without, 2 with file headers.
const char* const PageSampleNames[] = {"Page", "Single", "Double", "Cont", "Solid", "Dotted"};

// Check boxes and the print flags they show, in the order the flags are stored.
struct TFlagBox {
  QCheckBox* Ui::Form_Option::*Box;
  TPrintFlag Flag;
};
const TFlagBox FlagBoxes[] = {
    {&Ui::Form_Option::ChkFileHeader, PrintFileHeader},
    {&Ui::Form_Option::ChkLineNumber, PrintLineNumber},
    {&Ui::Form_Option::ChkPageNumber, PrintPageNumber},
    {&Ui::Form_Option::ChkTotalPages, PrintTotalPages},
    {&Ui::Form_Option::ChkPerFile, FileLocalPageNumber},
    {&Ui::Form_Option::ChkFileName, PrintFileName},
    {&Ui::Form_Option::ChkDate, PrintDate},
};

// A font of the options at the screen's resolution, as the sample page shows it.
QFont ScreenFont(const TFont& font, int dpi) {
  QFont f = font.ToQFont(font.PixelHeight(dpi));
  f.setStyleStrategy(QFont::PreferDefault);
  return f;
}

// Marks the item that shows a stored language the library's list does not have.
constexpr int ExtraLanguageRole = Qt::UserRole + 1;

// The installed family a face name of the options is printed in.
QString ResolvedFamily(const QString& face) {
  return QFontInfo(QFont(face)).family();
}

// The font dialog of the platform, without the effects it cannot give the printer
// (underline and strike-out come from the options, never from here).
std::optional<QFont> RunFontDialog(QWidget* owner, const QFont& initial) {
  QFontDialog dialog(initial, owner);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  int effectsHeight = 0;
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
    if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget())) {
      effectsHeight = std::max(effectsHeight, group->sizeHint().height());
      group->hide();
    }
  // The sample takes only the height its row has left, which the effects gave it,
  // and shows the text the program prints most.
  if (auto* sample = dialog.findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
    sample->setMinimumHeight(std::max(effectsHeight, 3 * sample->fontMetrics().height()));
    sample->setText(Str::OptionSampleTextJapanese() + Str::OptionSampleSuffix());
    // The lists keep the height they had beside the effects.
    dialog.resize(dialog.size() + QSize(0, effectsHeight));
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFont();
}

} // namespace

// ---- The sample page ----

TFontSampleBox::TFontSampleBox(QWidget* parent) : QWidget(parent) {
  setMinimumSize(240, 150);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TFontSampleBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (Paint) Paint(painter);
}

std::vector<TSampleItem> LayoutFontSample(const QRect& client, const TSampleFonts& fonts,
                                          const QFont& canvasFont, bool japaneseBody, const QDate& date) {
  std::vector<TSampleItem> items;
  items.push_back({TSampleItem::skFrame, client, BodyFont, {}, {}});
  // Right and bottom are exclusive here.
  int left = client.left() + EdgeWidth + BorderWidth;
  int right = client.left() + client.width() - EdgeWidth - BorderWidth;
  int top = client.top() + EdgeWidth + BorderWidth;
  int bottom = client.top() + client.height() - EdgeWidth - BorderWidth;
  const int gap = BorderWidth;
  QFont current = canvasFont;
  const auto use = [&](TFontIndex role) -> QFontMetrics {
    if (fonts[role]) current = *fonts[role];
    return QFontMetrics(current);
  };
  const auto text = [&](TFontIndex role, const QString& s, QRect rect) {
    items.push_back({TSampleItem::skText, rect, role, s, current});
  };
  const auto line = [&](int y) {
    items.push_back({TSampleItem::skLine, QRect(left, y, right - left, 1), BodyFont, {}, {}});
  };

  // Header: the file name flush left, the date flush right.
  {
    const QFontMetrics m = use(HeaderFont);
    const QString name = Format(TPrintOptions::DefaultFormat(FormatFileName), {Str::OptionSampleFileName()});
    const QString day = FormatDateTime(QStringLiteral("ddddd"), QDateTime(date, QTime(0, 0)));
    const int dayWidth = m.horizontalAdvance(day);
    text(HeaderFont, name, QRect(left, top, m.horizontalAdvance(name), m.height()));
    text(HeaderFont, day, QRect(right - dayWidth, top, dayWidth, m.height()));
    const int y = top + m.height() + gap;
    line(y);
    top = y + gap + 1;
  }
  // Footer: the page number, centred.
  {
    const QFontMetrics m = use(FooterFont);
    const QString number = Format(TPrintOptions::DefaultFormat(FormatPageNumber), {123});
    const int h = m.height(), w = m.horizontalAdvance(number);
    text(FooterFont, number, QRect((left + right - w) / 2, bottom - h, w, h));
    const int y = bottom - h - gap;
    line(y);
    bottom = y - gap - 1;
  }
  // Body rows, numbered, until the next one would not fit.
  const QString body =
      (japaneseBody ? Str::OptionSampleTextJapanese() : Str::OptionSampleText()) + Str::OptionSampleSuffix();
  for (int n = 1; top < bottom; ++n) {
    const int h = use(BodyFont).height();
    if (top + h > bottom) break;
    const QFontMetrics numbers = use(LineNumberFont);
    const QString number = Format(TPrintOptions::DefaultFormat(FormatLineNumber), {n});
    const int w = numbers.horizontalAdvance(number);
    text(LineNumberFont, number, QRect(left, top, w, numbers.height()));
    use(BodyFont);
    text(BodyFont, body, QRect(left + w, top, std::max(0, right - left - w), h));
    top += h;
  }
  return items;
}

// ---- Pictures ----

QPixmap PageSamplePicture(int distribution, bool fileHeader, qreal pixelRatio) {
  if (distribution < 0 || distribution >= static_cast<int>(std::size(PageSampleNames))) return {};
  const QString base = QStringLiteral(":/pictures/%1%2")
                           .arg(QLatin1String(PageSampleNames[distribution]))
                           .arg(fileHeader ? 2 : 1);
  if (pixelRatio > 1.0) {
    QPixmap sharp(base + QStringLiteral("@2x.png"));
    if (!sharp.isNull()) {
      sharp.setDevicePixelRatio(2.0);
      return sharp;
    }
  }
  return QPixmap(base + QStringLiteral(".png"));
}

QPixmap PageLayoutPicture(int columns, bool rule, int perSheet, bool frame, qreal pixelRatio) {
  const QSize size(84, 60);
  QPixmap picture(size * pixelRatio);
  picture.setDevicePixelRatio(pixelRatio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The sheet: the paper (portrait), turned for two pages side by side.
  const bool turned = perSheet == 2;
  const QSizeF paper(30, 42);
  const QSizeF sheetSize = turned ? paper.transposed() * 1.35 : paper * 1.35;
  const QRectF sheet(
      QPointF((size.width() - sheetSize.width()) / 2, (size.height() - sheetSize.height()) / 2), sheetSize);
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(Qt::white);
  p.drawRect(sheet);
  const int across = perSheet == 1 ? 1 : 2;
  const int down = perSheet == 4 ? 2 : 1;
  const double cellWidth = sheet.width() / across;
  const double cellHeight = sheet.height() / down;
  const double scale = std::min(cellWidth / paper.width(), cellHeight / paper.height());
  for (int cell = 0; cell < perSheet; ++cell) {
    const QSizeF pageSize = paper * scale;
    const QRectF page(
        QPointF(sheet.left() + cell % across * cellWidth + (cellWidth - pageSize.width()) / 2,
                sheet.top() + cell / across * cellHeight + (cellHeight - pageSize.height()) / 2),
        pageSize);
    if (frame && perSheet > 1) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Qt::darkGray, 0));
      p.drawRect(page.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Grey text bars in the body's columns, a rule in each gap.
    const QRectF body = page.adjusted(pageSize.width() * 0.12, pageSize.height() * 0.1,
                                      -pageSize.width() * 0.12, -pageSize.height() * 0.1);
    const double gap = body.width() * 0.08;
    const double column = (body.width() - (columns - 1) * gap) / columns;
    const double bar = std::max(1.0, body.height() / 14);
    for (int c = 0; c < columns; ++c) {
      const double left = body.left() + c * (column + gap);
      for (double y = body.top(); y + bar <= body.bottom(); y += 2 * bar) {
        const double length = column * (0.55 + 0.45 * ((static_cast<int>(y * 7 + c * 3) % 5) / 4.0));
        p.fillRect(QRectF(left, y, length, bar), QColor(128, 128, 128));
      }
      if (rule && c > 0) {
        p.setPen(QPen(Qt::black, 0));
        const double x = left - gap / 2;
        p.drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));
      }
    }
  }
  return picture;
}

void TWrapStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QRect rect = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& pal = option.palette;
  painter->save();
  painter->fillRect(rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QPixmap picture = icon.pixmap(QSize(WrapImageWidth, WrapImageHeight), ratio);
  painter->drawPixmap(rect.left() + EdgeWidth, (rect.top() + rect.bottom() + 1 - WrapImageHeight) / 2,
                      picture);
  painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
  painter->setFont(option.font);
  const QRect textRect(rect.left() + EdgeWidth + WrapImageWidth + BorderWidth + EdgeWidth, rect.top(),
                       rect.width(), rect.height());
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
  painter->restore();
}

QSize TWrapStyleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  const QFontMetrics m(option.font);
  const int height = std::max(m.height(), WrapImageHeight) + 2 * BorderWidth;
  return {EdgeWidth + WrapImageWidth + BorderWidth + EdgeWidth + m.horizontalAdvance(text) + 2 * EdgeWidth,
          std::max(height, WrapItemMinHeight)};
}

// ---- The dialog ----

TForm_Option::TForm_Option(QWidget* owner, THost host)
    : QDialog(owner), FUi(std::make_unique<Ui::Form_Option>()), FHost(std::move(host)) {
  InitProgramResources();
  FUi->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // Modal to the main window only: the preview it opens is a window of its own
  // that the user pages through while the dialog stays open.
  setWindowModality(Qt::WindowModal);
  ChooseFont = RunFontDialog;
  FormCreate();
  BuildOfficePage();
  BindControls();
}

TForm_Option::~TForm_Option() = default;

void TForm_Option::FormCreate() {
  Ui::Form_Option& u = *FUi;
  QStringList lines{u.LblUnitDesc->text()};
  const QStringList names = Str::OptionUnitNames().split(u',');
  for (int unit = luMillimeter; unit <= luPoint; ++unit) {
    const QString suffix = UnitSuffix(static_cast<TLengthUnit>(unit));
    lines << (unit < names.size() ? Format(Str::OptionUnitLine(), {suffix, names.at(unit)}) : suffix);
  }
  u.LblUnitDesc->setText(lines.join(u'\n'));

  for (auto& font : FFonts)
    font.reset();

  // The wrap styles show their pictures in the list and in the closed box.
  u.LstWrapStyle->setItemDelegate(new TWrapStyleDelegate(u.LstWrapStyle));
  u.LstWrapStyle->setIconSize(QSize(WrapImageWidth, WrapImageHeight));
  for (int i = 0; i < u.LstWrapStyle->count(); ++i) {
    // Both sizes, so the sharp one is there on any screen the dialog moves to.
    QIcon picture;
    picture.addFile(QStringLiteral(":/pictures/Wrap%1.png").arg(i), QSize(WrapImageWidth, WrapImageHeight));
    picture.addFile(QStringLiteral(":/pictures/Wrap%1@2x.png").arg(i),
                    QSize(2 * WrapImageWidth, 2 * WrapImageHeight));
    u.LstWrapStyle->setItemIcon(i, picture);
  }

  auto* distribution = new QButtonGroup(this);
  distribution->setObjectName(QStringLiteral("GrpDistributionItems"));
  const QList<QRadioButton*> radios = {u.GrpDistributionItem0, u.GrpDistributionItem1,
                                       u.GrpDistributionItem2, u.GrpDistributionItem3,
                                       u.GrpDistributionItem4, u.GrpDistributionItem5};
  for (int i = 0; i < radios.size(); ++i)
    distribution->addButton(radios.at(i), i);

  // Lengths, numbers and units are typed in ASCII; the input method stays closed.
  for (QWidget* edit : {static_cast<QWidget*>(u.EditMarginLeft), static_cast<QWidget*>(u.EditMarginRight),
                        static_cast<QWidget*>(u.EditMarginTop), static_cast<QWidget*>(u.EditMarginBottom),
                        static_cast<QWidget*>(u.EditSepHeader), static_cast<QWidget*>(u.EditSepFooter),
                        static_cast<QWidget*>(u.SpinLineSpace), static_cast<QWidget*>(u.EditColumnGap),
                        static_cast<QWidget*>(u.SpinColumns)})
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  if (QLineEdit* spinEdit = u.SpinLineSpace->findChild<QLineEdit*>()) {
    spinEdit->setObjectName(QStringLiteral("EditLineSpace"));
    spinEdit->setMaxLength(3);
    spinEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
  }

  QTreeWidget* fonts = u.LstFonts;
  fonts->setSelectionMode(QAbstractItemView::SingleSelection);
  fonts->header()->setSectionsClickable(false);
  fonts->header()->setSectionsMovable(false);
  fonts->header()->setStretchLastSection(true);
  fonts->setColumnWidth(0, fonts->fontMetrics().horizontalAdvance(QStringLiteral("行番号")) + 24);
  const QFontMetrics cell(fonts->font());
  fonts->setMinimumWidth(fonts->columnWidth(0) +
                         cell.horizontalAdvance(QStringLiteral("ＭＳ Ｐゴシック, 10pt, 太字, 斜体, 下線")) +
                         24);
  // Four rows need no more room than this; the highlighting group gets the rest.
  fonts->setMaximumHeight(fonts->header()->sizeHint().height() + 4 * fonts->sizeHintForRow(0) +
                          2 * fonts->frameWidth() + 4);
  u.LayoutFontList->insertStretch(u.LayoutFontList->indexOf(u.GrpHighlight), 1);
  // The chosen row stays marked while the buttons have the focus.
  QPalette pal = fonts->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
  fonts->setPalette(pal);
  fonts->installEventFilter(this);
  u.PicFontSample->Paint = [this](QPainter& painter) { PicFontSamplePaint(painter); };

  // The languages by name; the first item leaves the choice to each file's name
  // and first line.
  u.LstHighlightLanguage->addItem(Str::OptionHighlightAuto(), QString());
  for (const QString& language : THighlighter::Languages())
    u.LstHighlightLanguage->addItem(language, language);
  // A list of its own height that scrolls, not one as tall as the screen.
  u.LstHighlightLanguage->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
  u.PicPageSample->setFixedSize(112, 80);
  BuildPaperPage();
}

void TForm_Option::BindControls() {
  Ui::Form_Option& u = *FUi;
  auto* distribution = findChild<QButtonGroup*>(QStringLiteral("GrpDistributionItems"));
  // The click handlers do nothing while the options are being shown.
  const auto guarded = [this](void (TForm_Option::*handler)()) {
    return [this, handler] {
      if (FUpdating <= 0) (this->*handler)();
    };
  };
  connect(distribution, &QButtonGroup::idToggled, this, guarded(&TForm_Option::UpdatePageSample));
  connect(u.ChkFileHeader, &QCheckBox::toggled, this, guarded(&TForm_Option::UpdatePageSample));
  connect(u.SpinColumns, &QSpinBox::valueChanged, this, guarded(&TForm_Option::UpdatePageLayoutControls));
  connect(u.ChkColumnRule, &QCheckBox::toggled, this, guarded(&TForm_Option::UpdatePageLayoutControls));
  connect(u.LstPagesPerSheet, &QComboBox::currentIndexChanged, this,
          guarded(&TForm_Option::UpdatePageLayoutControls));
  connect(u.ChkPageFrame, &QCheckBox::toggled, this, guarded(&TForm_Option::UpdatePageLayoutControls));
  connect(u.LstWrapStyle, &QComboBox::currentIndexChanged, this, guarded(&TForm_Option::UpdateWrapControls));
  connect(u.ChkPageNumber, &QCheckBox::toggled, this, guarded(&TForm_Option::UpdatePageNumberControls));
  connect(u.LstHighlight, &QComboBox::currentIndexChanged, this,
          guarded(&TForm_Option::UpdateHighlightControls));
  connect(u.LstFonts, &QTreeWidget::itemSelectionChanged, this, guarded(&TForm_Option::UpdateFontButton));
  connect(u.LstFonts, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (FUi->CmdModifyFont->isEnabled()) FUi->CmdModifyFont->click();
  });
  connect(u.CmdModifyFont, &QPushButton::clicked, this, &TForm_Option::CmdModifyFontClick);
  connect(u.CmdOK, &QPushButton::clicked, this, &TForm_Option::CmdOKClick);
  connect(u.CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(u.CmdPrinterSetup, &QPushButton::clicked, this, &TForm_Option::CmdPrinterSetupClick);
  connect(u.CmdHelp, &QPushButton::clicked, this, &TForm_Option::CmdHelpClick);
  connect(u.CmdPreview, &QPushButton::clicked, this, [this] {
    // What the preview raises is shown as any command's error; a bad length also
    // takes the focus to its box.
    FFaultyEdit = nullptr;
    try {
      CmdPreviewClick();
    } catch (const Exception& e) {
      TApplication::ShowException(e.Message());
      if (FFaultyEdit) {
        ShowPageOf(FFaultyEdit);
        FFaultyEdit->setFocus();
        FFaultyEdit->selectAll();
      }
    }
  });
}

void TForm_Option::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm_Option::FormShow() {
  Ui::Form_Option& u = *FUi;
  if (u.LstFonts->topLevelItemCount() > 0) u.LstFonts->setCurrentItem(u.LstFonts->topLevelItem(0));
  UpdateFontButton();
  u.CmdPreview->setEnabled(FHost.CanPrint && FHost.CanPrint());
  u.OptionPages->setCurrentIndex(0);
}

bool TForm_Option::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FUi->LstFonts) {
    if (event->type() == QEvent::FocusIn) LstFontsEnter();
    if (event->type() == QEvent::FocusOut) LstFontsExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TForm_Option::LstFontsEnter() {
  // Enter in the list opens the font dialog instead of closing this one.
  FUi->CmdOK->setDefault(false);
  FUi->CmdModifyFont->setDefault(true);
}

void TForm_Option::LstFontsExit() {
  FUi->CmdModifyFont->setDefault(false);
  FUi->CmdOK->setDefault(true);
}

void TForm_Option::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    // A control outside the pages (OK, the help button) has the current page's topic.
    int context = ::HelpContextOf(focusWidget());
    if (context <= 0) context = ::HelpContextOf(FUi->OptionPages->currentWidget());
    ShowHelp(this, context);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm_Option::CmdHelpClick() {
  ShowHelp(this, ::HelpContextOf(FUi->OptionPages->currentWidget()));
}

// ---- Options in and out ----

void TForm_Option::OptionsToDialog(const TPrintOptions& options) {
  ++FUpdating;
  const auto done = qScopeGuard([this] { --FUpdating; });
  Ui::Form_Option& u = *FUi;

  auto* distribution = findChild<QButtonGroup*>(QStringLiteral("GrpDistributionItems"));
  if (QAbstractButton* button = distribution->button(options.Distribution)) {
    button->setChecked(true);
  } else {
    // A separation the dialog does not know (a hand-edited settings file) shows
    // no item, and is kept unless the user picks one.
    distribution->setExclusive(false);
    for (QAbstractButton* b : distribution->buttons())
      b->setChecked(false);
    distribution->setExclusive(true);
  }

  u.EditMarginLeft->setText(LengthToText(options.GetMargin(MarginLeft)));
  u.EditMarginRight->setText(LengthToText(options.GetMargin(MarginRight)));
  u.EditMarginTop->setText(LengthToText(options.GetMargin(MarginTop)));
  u.EditMarginBottom->setText(LengthToText(options.GetMargin(MarginBottom)));
  u.EditSepHeader->setText(LengthToText(options.SepHeader));
  u.EditSepFooter->setText(LengthToText(options.SepFooter));

  u.LstTabWidth->setCurrentIndex(u.LstTabWidth->findText(QString::number(options.TabWidth)));
  u.SpinLineSpace->setValue(options.LineSpace);
  u.LstWrapStyle->setCurrentIndex(options.WrapStyle < u.LstWrapStyle->count() ? options.WrapStyle : -1);
  u.ChkWordWrap->setChecked(options.WordWrap);
  u.ChkKinsoku->setChecked(options.Kinsoku);
  u.ChkHandlePageBreak->setChecked(options.HandlePageBreak);
  u.SpinColumns->setValue(std::clamp(options.Columns, 1, MaxColumns));
  u.EditColumnGap->setText(LengthToText(options.ColumnGap));
  u.ChkColumnRule->setChecked(options.ColumnRule);
  u.LstPagesPerSheet->setCurrentIndex(options.PagesPerSheet == 4 ? 2 : options.PagesPerSheet == 2 ? 1 : 0);
  u.ChkPageFrame->setChecked(options.PageFrame);
  // Contents, underlay, booklet.
  findChild<QCheckBox*>(QStringLiteral("ChkPrintContents"))->setChecked(options.PrintContents);
  findChild<QLineEdit*>(QStringLiteral("EditUnderlay"))->setText(options.Underlay);
  findChild<QCheckBox*>(QStringLiteral("ChkBooklet"))->setChecked(options.Booklet);
  for (const TFlagBox& f : FlagBoxes)
    (u.*f.Box)->setChecked(options.PrintFlags.Contains(f.Flag));

  u.LstHighlight->setCurrentIndex(options.Highlight < u.LstHighlight->count() ? options.Highlight : -1);
  QComboBox* languages = u.LstHighlightLanguage;
  for (int i = languages->count() - 1; i >= 0; --i)
    if (languages->itemData(i, ExtraLanguageRole).toBool()) languages->removeItem(i);
  int language = languages->findData(options.HighlightLanguage);
  if (language < 0) {
    // A language the list does not have (a hand-edited settings file, a library
    // that lost it) is shown and kept unless the user picks another.
    const QString& name = options.HighlightLanguage;
    languages->addItem(THighlighter::DefinitionOf(name).isEmpty()
                           ? Format(Str::OptionHighlightUnknownLanguage(), {name})
                           : name,
                       name);
    language = languages->count() - 1;
    languages->setItemData(language, true, ExtraLanguageRole);
  }
  languages->setCurrentIndex(language);

  for (TFontIndex i : AllFontRoles) {
    std::unique_ptr<TFont>& mine = FFonts.at(static_cast<std::size_t>(i));
    if (const TFont* font = options.GetFont(i))
      mine = std::make_unique<TFont>(*font);
    else
      mine.reset();
    if (i != UnderlayFont) UpdateFontItem(i);
  }
  u.PicFontSample->update();
  PaperToDialog(options);
  UpdateOfficePicture();
  UpdateControls();
}

void TForm_Option::ShowPageOf(QWidget* control) {
  // The page among the dialog's pages that holds the control.
  for (int i = 0; i < FUi->OptionPages->count(); ++i) {
    QWidget* page = FUi->OptionPages->widget(i);
    if (page->isAncestorOf(control)) {
      FUi->OptionPages->setCurrentWidget(page);
      return;
    }
  }
}

TLength TForm_Option::ReadLength(QLineEdit* edit) {
  try {
    return TextToLength(edit->text());
  } catch (const EConvertError&) {
    FFaultyEdit = edit;
    throw;
  }
}

void TForm_Option::DialogToOptions(TPrintOptions& options) {
  Ui::Form_Option& u = *FUi;
  auto* distribution = findChild<QButtonGroup*>(QStringLiteral("GrpDistributionItems"));
  if (distribution->checkedId() >= 0)
    options.Distribution = static_cast<TDistribution>(distribution->checkedId());

  // Each length is stored as soon as it parses; the first that does not ends here.
  options.SetMargin(MarginLeft, ReadLength(u.EditMarginLeft));
  options.SetMargin(MarginRight, ReadLength(u.EditMarginRight));
  options.SetMargin(MarginTop, ReadLength(u.EditMarginTop));
  options.SetMargin(MarginBottom, ReadLength(u.EditMarginBottom));
  options.SepHeader = ReadLength(u.EditSepHeader);
  options.SepFooter = ReadLength(u.EditSepFooter);

  int tabWidth = 4;
  if (!TryStrToInt(u.LstTabWidth->currentText(), tabWidth)) tabWidth = 4;
  options.TabWidth = tabWidth;
  u.SpinLineSpace->interpretText();
  options.LineSpace = u.SpinLineSpace->value();
  if (u.LstWrapStyle->currentIndex() >= 0)
    options.WrapStyle = static_cast<TWrapStyle>(u.LstWrapStyle->currentIndex());
  options.WordWrap = u.ChkWordWrap->isChecked();
  options.Kinsoku = u.ChkKinsoku->isChecked();
  options.HandlePageBreak = u.ChkHandlePageBreak->isChecked();
  u.SpinColumns->interpretText();
  options.Columns = u.SpinColumns->value();
  options.ColumnGap = ReadLength(u.EditColumnGap);
  options.ColumnRule = u.ChkColumnRule->isChecked();
  options.PagesPerSheet = PagesPerSheetItems[std::clamp(u.LstPagesPerSheet->currentIndex(), 0, 2)];
  options.PageFrame = u.ChkPageFrame->isChecked();
  // Contents, underlay, booklet.
  options.PrintContents = findChild<QCheckBox*>(QStringLiteral("ChkPrintContents"))->isChecked();
  options.Underlay = findChild<QLineEdit*>(QStringLiteral("EditUnderlay"))->text();
  options.Booklet = findChild<QCheckBox*>(QStringLiteral("ChkBooklet"))->isChecked();

  // Flags without a box (the full path) keep their values.
  TPrintFlags flags = options.PrintFlags;
  for (const TFlagBox& f : FlagBoxes)
    flags.Set(f.Flag, (u.*f.Box)->isChecked());
  options.PrintFlags = flags;

  if (u.LstHighlight->currentIndex() >= 0)
    options.Highlight = static_cast<THighlightMode>(u.LstHighlight->currentIndex());
  if (u.LstHighlightLanguage->currentIndex() >= 0)
    options.HighlightLanguage = u.LstHighlightLanguage->currentData().toString();

  for (TFontIndex i : AllFontRoles)
    options.SetFont(i, DialogFont(i));
  DialogToPaper(options);
}

// ---- Enabled states and pictures ----

void TForm_Option::UpdateControls() {
  UpdateWrapControls();
  UpdatePageNumberControls();
  UpdateFontButton();
  UpdatePageSample();
  UpdatePageLayoutControls();
  UpdatePaperControls();
  UpdateHighlightControls();
}

void TForm_Option::UpdateHighlightControls() {
  Ui::Form_Option& u = *FUi;
  // Without highlighting the language means nothing; the choice stays for when it
  // comes back.
  const int mode = u.LstHighlight->currentIndex();
  u.LblHighlightLanguage->setEnabled(mode > hmOff);
  u.LstHighlightLanguage->setEnabled(mode > hmOff);
  u.PicHighlightSample->SetMode(mode == hmMono || mode == hmColor ? THighlightMode(mode) : hmOff);
  const TFont* body = DialogFont(BodyFont);
  if (body)
    u.PicHighlightSample->SetBodyFont(ScreenFont(*body, u.PicHighlightSample->logicalDpiY()),
                                      body->Charset == SHIFTJIS_CHARSET);
  else
    u.PicHighlightSample->SetBodyFont(u.PicHighlightSample->font(), true);
}

void TForm_Option::BuildOfficePage() {
  // A group of its own on the paper page, beside the groups of binding and of what
  // is printed.
  QWidget* page = findChild<QWidget*>(QStringLiteral("PagePaper"));
  auto* group = new QGroupBox(Str::OptionOfficeGroup(), page);
  group->setObjectName(QStringLiteral("GrpOffice"));
  auto* inner = new QVBoxLayout(group);
  auto* contents = new QCheckBox(Str::OptionPrintContents(), group);
  contents->setObjectName(QStringLiteral("ChkPrintContents"));
  contents->setToolTip(Str::OptionPrintContentsHelp());
  contents->setWhatsThis(Str::OptionPrintContentsHelp());
  auto* label = new QLabel(Str::OptionUnderlay(), group);
  label->setObjectName(QStringLiteral("LblUnderlay"));
  auto* underlay = new QLineEdit(group);
  underlay->setObjectName(QStringLiteral("EditUnderlay"));
  underlay->setToolTip(Str::OptionUnderlayHelp());
  underlay->setWhatsThis(Str::OptionUnderlayHelp());
  label->setBuddy(underlay);
  auto* fontRow = new QHBoxLayout;
  auto* fontLabel = new QLabel(group);
  fontLabel->setObjectName(QStringLiteral("LblUnderlayFont"));
  auto* fontButton = new QPushButton(Str::OptionUnderlayFont(), group);
  fontButton->setObjectName(QStringLiteral("CmdUnderlayFont"));
  fontButton->setToolTip(Str::OptionUnderlayFontHelp());
  fontButton->setWhatsThis(Str::OptionUnderlayFontHelp());
  fontRow->addWidget(fontLabel, 1);
  fontRow->addWidget(fontButton);
  connect(fontButton, &QPushButton::clicked, this, [this] {
    if (ChooseFont && ChooseRoleFont(UnderlayFont)) UpdateOfficePicture();
  });
  auto* booklet = new QCheckBox(Str::OptionBooklet(), group);
  booklet->setObjectName(QStringLiteral("ChkBooklet"));
  booklet->setToolTip(Str::OptionBookletHelp());
  booklet->setWhatsThis(Str::OptionBookletHelp());
  inner->addWidget(contents);
  inner->addWidget(label);
  inner->addWidget(underlay);
  inner->addLayout(fontRow);
  inner->addWidget(booklet);
  inner->addStretch(1);
  page->findChild<QHBoxLayout*>(QStringLiteral("LayoutPaperGroups"))->addWidget(group, 1);
  const auto changed = [this] {
    if (FUpdating) return;
    UpdateOfficePicture();
  };
  connect(contents, &QCheckBox::toggled, this, changed);
  connect(underlay, &QLineEdit::textChanged, this, changed);
  connect(booklet, &QCheckBox::toggled, this, [this, changed] {
    changed();
    UpdatePageLayoutControls();
  });
  UpdateOfficePicture();
}

void TForm_Option::UpdateOfficePicture() {
  // The underlay's font as the list of fonts describes the others; the body's face
  // stands in for an absent one.
  if (auto* fontLabel = findChild<QLabel*>(QStringLiteral("LblUnderlayFont"))) {
    const TFont* f = DialogFont(UnderlayFont);
    fontLabel->setText(f ? Format(Str::OptionFontDescription(), {f->Name, f->Size}) : QString());
  }
  UpdatePaperControls();
}

void TForm_Option::UpdatePageLayoutControls() {
  Ui::Form_Option& u = *FUi;
  // A gap and its rule exist only between columns; the ticks and the text stay.
  const bool columns = u.SpinColumns->value() > 1;
  u.LblColumnGap->setEnabled(columns);
  u.EditColumnGap->setEnabled(columns);
  u.ChkColumnRule->setEnabled(columns);
  int perSheet = PagesPerSheetItems[std::clamp(u.LstPagesPerSheet->currentIndex(), 0, 2)];
  // A booklet has two pages a side, whatever the box says.
  const auto* booklet = findChild<QCheckBox*>(QStringLiteral("ChkBooklet"));
  const bool folded = booklet && booklet->isChecked();
  u.LstPagesPerSheet->setEnabled(!folded);
  if (folded) perSheet = 2;
  u.ChkPageFrame->setEnabled(perSheet > 1);
  u.PicPageLayout->setPixmap(PageLayoutPicture(u.SpinColumns->value(),
                                               columns && u.ChkColumnRule->isChecked(), perSheet,
                                               u.ChkPageFrame->isChecked(), devicePixelRatioF()));
}

void TForm_Option::UpdateWrapControls() {
  // Without wrapping there is nothing to break by words or by kinsoku; the ticks
  // stay for when wrapping comes back.
  const bool wraps = FUi->LstWrapStyle->currentIndex() != wsNoWrap;
  FUi->ChkWordWrap->setEnabled(wraps);
  FUi->ChkKinsoku->setEnabled(wraps);
}

void TForm_Option::UpdatePageNumberControls() {
  FUi->ChkTotalPages->setEnabled(FUi->ChkPageNumber->isChecked());
}

void TForm_Option::UpdateFontButton() {
  FUi->CmdModifyFont->setEnabled(!FUi->LstFonts->selectedItems().isEmpty());
}

void TForm_Option::UpdatePageSample() {
  auto* distribution = findChild<QButtonGroup*>(QStringLiteral("GrpDistributionItems"));
  const int index = distribution->checkedId();
  const bool header = FUi->ChkFileHeader->isChecked();
  const QPixmap picture = PageSamplePicture(index, header, devicePixelRatioF());
  if (picture.isNull()) return; // the picture shown before stays
  FUi->PicPageSample->setPixmap(picture);
  FPageSampleName = QStringLiteral("%1%2").arg(QLatin1String(PageSampleNames[index])).arg(header ? 2 : 1);
}

void TForm_Option::UpdateFontItem(int i) {
  QTreeWidgetItem* item = FUi->LstFonts->topLevelItem(i);
  if (!item) return;
  QString text, tip;
  if (const TFont* font = FFonts.at(static_cast<std::size_t>(i)).get()) {
    text = Format(Str::OptionFontDescription(), {font->Name, font->Size});
    const QStringList styles = Str::OptionFontStyleNames().split(u',');
    const TFontStyle order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int k = 0; k < 4; ++k)
      if ((font->Style & order[k]) && k < styles.size())
        text += Format(Str::OptionFontStyle(), {styles.at(k)});
    const QString family = ResolvedFamily(font->Name);
    if (family != font->Name) tip = Format(Str::OptionFontResolved(), {font->Name, family});
  }
  item->setText(1, text);
  item->setToolTip(1, tip);
}

// ---- Fonts ----

void TForm_Option::CmdModifyFontClick() {
  const QList<QTreeWidgetItem*> selected = FUi->LstFonts->selectedItems();
  if (selected.isEmpty() || !ChooseFont) return;
  const int i = FUi->LstFonts->indexOfTopLevelItem(selected.first());
  if (i < 0 || i > 3) return;
  if (!ChooseRoleFont(static_cast<TFontIndex>(i))) return;
  UpdateFontItem(i);
  FUi->PicFontSample->update();
  UpdateHighlightControls();
}

bool TForm_Option::ChooseRoleFont(TFontIndex i) {
  std::unique_ptr<TFont>& font = FFonts.at(static_cast<std::size_t>(i));

  // The dialog starts from the installed font the face name stands for.
  QFont initial;
  if (font) {
    initial = QFont(ResolvedFamily(font->Name));
    initial.setPointSize(std::max(1, font->Size));
    initial.setBold(font->Style & fsBold);
    initial.setItalic(font->Style & fsItalic);
  }
  const std::optional<QFont> chosen = ChooseFont(this, initial);
  if (!chosen) return false;

  if (!font) font = std::make_unique<TFont>();
  // The options keep the face name they had while the user stays with the font it
  // stands for, so that the settings file reads the same on every system.
  const QString family = chosen->family();
  if (family != ResolvedFamily(font->Name)) {
    font->Name = family;
    font->Charset = QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese) ? SHIFTJIS_CHARSET
                                                                                            : DEFAULT_CHARSET;
    font->Pitch = fpDefault;
  }
  font->Size = chosen->pointSize() > 0 ? chosen->pointSize() : qRound(chosen->pointSizeF());
  std::uint8_t style = font->Style & (fsUnderline | fsStrikeOut);
  if (chosen->bold()) style |= fsBold;
  if (chosen->italic()) style |= fsItalic;
  font->Style = style;
  return true;
}

TSampleFonts TForm_Option::SampleFonts() const {
  const int dpi = FUi->PicFontSample->logicalDpiY();
  TSampleFonts fonts;
  for (TFontIndex i : AllFontIndices) {
    const TFont* font = DialogFont(i) ? DialogFont(i) : DialogFont(BodyFont);
    if (font) fonts.at(static_cast<std::size_t>(i)) = ScreenFont(*font, dpi);
  }
  return fonts;
}

std::vector<TSampleItem> TForm_Option::FontSample() const {
  const TFont* body = DialogFont(BodyFont);
  return LayoutFontSample(FUi->PicFontSample->rect(), SampleFonts(), FUi->PicFontSample->font(),
                          body && body->Charset == SHIFTJIS_CHARSET, QDate::currentDate());
}

void TForm_Option::PicFontSamplePaint(QPainter& painter) {
  for (const TSampleItem& item : FontSample()) {
    switch (item.Kind) {
    case TSampleItem::skFrame:
      painter.setPen(Qt::black);
      painter.setBrush(Qt::white);
      painter.drawRect(item.Rect.adjusted(0, 0, -1, -1));
      break;
    case TSampleItem::skLine:
      painter.setPen(Qt::black);
      painter.drawLine(item.Rect.left(), item.Rect.top(), item.Rect.right(), item.Rect.top());
      break;
    case TSampleItem::skText: {
      painter.setFont(item.Font);
      painter.setPen(Qt::black);
      painter.save();
      painter.setClipRect(item.Rect);
      painter.drawText(item.Rect.left(), item.Rect.top() + painter.fontMetrics().ascent(), item.Text);
      painter.restore();
      break;
    }
    }
  }
}

// ---- Buttons ----

namespace {

// A caption as the user reads it: without its access key and its colon.
QString PlainCaption(QString text) {
  static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)"));
  text.remove(accessKey);
  text.remove(u'&');
  text = text.trimmed();
  while (text.endsWith(u':') || text.endsWith(u'：'))
    text.chop(1);
  return text.trimmed();
}

// Whether a document on the current printer would have room for its body with
// these options; the message of the layout when it would not.
std::optional<QString> BodyFault(const TPrintOptions& options) {
  TPrinter* printer = Printer();
  if (!printer) return std::nullopt;
  TPrintDocument probe;
  probe.SetOptions(options);
  try {
    probe.PageCount(*printer);
  } catch (const EConvertError&) {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  }
  return std::nullopt;
}

} // namespace

QString TForm_Option::FieldName(const QWidget* control) const {
  QString name;
  for (const QLabel* label : findChildren<QLabel*>())
    if (label->buddy() == control) {
      name = PlainCaption(label->text());
      break;
    }
  for (const QWidget* w = control->parentWidget(); w && w != this; w = w->parentWidget())
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
      const QString title = PlainCaption(group->title());
      if (!title.isEmpty()) name = name.isEmpty() ? title : Format(Str::FieldOfGroup(), {title, name});
      break;
    }
  return name;
}

void TForm_Option::GoToField(QLineEdit* edit) {
  ShowPageOf(edit);
  edit->setFocus();
  edit->selectAll();
}

void TForm_Option::CmdOKClick() {
  FFaultyEdit = nullptr;
  TPrintOptions trial;
  try {
    DialogToOptions(trial);
  } catch (const EConvertError& e) {
    // The message names the box, which may lie on another page than the one shown.
    const QString name = FFaultyEdit ? FieldName(FFaultyEdit) : QString();
    QMessageBox::critical(this, QApplication::applicationName(),
                          name.isEmpty() ? e.Message() : Format(Str::FieldError(), {name, e.Message()}));
    if (FFaultyEdit) GoToField(FFaultyEdit);
    return;
  }
  // Margins that leave no body are told here, at the margins, not by the preview.
  if (const std::optional<QString> fault = BodyFault(trial)) {
    Ui::Form_Option& u = *FUi;
    // The sides to blame: the pair that still fails with the other pair at its defaults.
    TPrintOptions across;
    across.Assign(trial);
    const TPrintOptions defaults;
    across.SetMargin(MarginTop, defaults.GetMargin(MarginTop));
    across.SetMargin(MarginBottom, defaults.GetMargin(MarginBottom));
    QLineEdit* edit = BodyFault(across) ? u.EditMarginLeft : u.EditMarginTop;
    QMessageBox::critical(this, QApplication::applicationName(), *fault);
    GoToField(edit);
    return;
  }
  accept();
}

void TForm_Option::CmdPrinterSetupClick() {
  if (FHost.CheckPrinter && !FHost.CheckPrinter()) return;
  PrinterSetupDialog(this);
}

void TForm_Option::CmdPreviewClick() {
  if (!FHost.CheckPrinter || !FHost.CheckPrinter() || !FHost.BuildDocument) return;
  std::unique_ptr<TPrintDocument> doc = FHost.BuildDocument();
  if (!doc) return;
  // The document's copy of the user's options, with the dialog's settings over it.
  TPrintOptions options;
  options.Assign(doc->Options());
  DialogToOptions(options);
  doc->SetOptions(options);
  ShowPreview(std::move(doc));
}

bool PrinterSetupDialog(QWidget* owner) {
  TPrinter* printer = Printer();
  if (!printer) return false;
  auto* qt = dynamic_cast<TQtPrinter*>(printer);
  if (QPrinter* queue = qt ? qt->QueuePrinter() : nullptr) {
    QPageSetupDialog dialog(queue, owner);
    HideProgramLayoutControls(&dialog);
    return dialog.exec() == QDialog::Accepted;
  }
  // The PDF-file printer has no QPrinter of its own: the dialog edits a stand-in
  // with the same paper, and the printer takes its size and orientation.
  QPrinter stand(QPrinter::HighResolution);
  stand.setOutputFormat(QPrinter::PdfFormat);
  stand.setFullPage(true);
  stand.setPageLayout(printer->PageLayout());
  QPageSetupDialog dialog(&stand, owner);
  HideProgramLayoutControls(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  printer->SetPageLayout(stand.pageLayout());
  return true;
}
