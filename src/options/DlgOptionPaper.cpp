// The page "用紙" of the print settings dialog: paper printed on both sides and
// bound. Its controls are made here, not in the window design, and found by name.

#include "options/DlgOption.h"

#include "ui_DlgOption.h"

#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The help context of the page and its controls.
constexpr int PaperHelpContext = 130;

template <typename T> T* Named(const QObject* dialog, const char* name) {
  return dialog->findChild<T*>(QLatin1String(name));
}

QLabel* Label(const char* name, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);
  return label;
}

} // namespace

QPixmap PaperPicture(const TPaperPictureChoice& c, qreal pixelRatio) {
  // Drawn on a plan of 152 by 80 and enlarged to the picture's size.
  const QSize size(152, 80);
  QPixmap picture(PaperPictureSize * pixelRatio);
  picture.setDevicePixelRatio(pixelRatio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.scale(static_cast<qreal>(PaperPictureSize.width()) / size.width(),
          static_cast<qreal>(PaperPictureSize.height()) / size.height());
  // The contents page first, when there is one; then an even page and an odd one
  // open side by side, and the next odd page. The first file ends on the first of
  // them; where the next begins is the alignment's: on the odd page beside it, or
  // one leaf on (a fresh sheet). In a booklet the two open pages are its spread,
  // folded between them, and their inner sides are the fold's.
  const QSizeF page(32, 45);
  const double top = (size.height() - page.height()) / 2;
  const double first = 4 + page.width() + 8;
  const QRectF pages[] = {QRectF(QPointF(first, top), page), QRectF(QPointF(first + page.width(), top), page),
                          QRectF(QPointF(size.width() - 4 - page.width(), top), page)};
  const int nextFileOn = c.FileAlign == faNone ? 0 : c.FileAlign == faOdd || c.Booklet ? 1 : 2;
  const bool mirror = c.Mirror || c.Booklet;
  const auto underlay = [&](const QRectF& r) {
    if (c.Underlay.trimmed().isEmpty()) return;
    p.save();
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(r.center());
    p.rotate(-std::atan2(r.height(), r.width()) * 180 / M_PI);
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.drawText(QRectF(-r.width(), -8, 2 * r.width(), 16), Qt::AlignCenter, c.Underlay.left(8));
    p.restore();
  };
  if (c.Contents) {
    // One row a file: its name and, at the right, its first page's number.
    const QRectF r(QPointF(4, top), page);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawRect(r);
    underlay(r);
    for (double y = r.top() + 5; y + 2 <= r.top() + 25; y += 4) {
      p.fillRect(QRectF(r.left() + 4, y, 14, 2), QColor(60, 60, 60));
      p.fillRect(QRectF(r.right() - 7, y, 3, 2), QColor(60, 60, 60));
    }
  }
  for (int i = 0; i < 3; ++i) {
    const QRectF r = pages[i];
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // The bound side: the left of an odd page, the right of an even one when mirrored.
    const bool even = i == 0;
    const bool boundRight = even && mirror;
    const double strip = c.Binding ? page.width() * 0.18 : 0;
    if (c.Binding)
      p.fillRect(boundRight ? QRectF(r.right() - strip, r.top() + 1, strip, r.height() - 1)
                            : QRectF(r.left() + 1, r.top() + 1, strip, r.height() - 1),
                 QColor(200, 200, 230));
    underlay(r.adjusted(3, 4, -3, -4));
    const double margin = page.width() * 0.1;
    const double left = r.left() + margin + (boundRight ? 0 : strip);
    const double right = r.right() - margin - (boundRight ? strip : 0);
    // Bars of text: the first file's on the even page, the next file's from where it
    // begins on. A page left out so that the next file starts on a fresh sheet stays
    // white, hatched so that it reads as left blank on purpose.
    const bool firstFile = i == 0;
    if (i > 0 && i < nextFileOn) {
      p.save();
      p.setPen(Qt::NoPen);
      p.setBrush(QBrush(QColor(170, 170, 170), Qt::BDiagPattern));
      p.drawRect(r.adjusted(2, 2, -1, -1));
      p.restore();
      continue;
    }
    int row = 0;
    for (double y = r.top() + 5; y + 2 <= r.bottom() - 4; y += 4, ++row) {
      if (nextFileOn == 0 && i == 0 && row == 5) {
        y += 2; // the next file follows on the same page
        continue;
      }
      const bool dark = !firstFile || (nextFileOn == 0 && row > 5);
      const bool wrapped = row % 4 == 1;
      const double length = wrapped ? right - left : (right - left) * (0.5 + 0.1 * (row % 4));
      p.fillRect(QRectF(left, y, length, 2), dark ? QColor(60, 60, 60) : QColor(150, 150, 150));
      if (c.WrapMark && wrapped) {
        p.setPen(QPen(Qt::black, 0));
        const double x = right + 1;
        p.drawLine(QPointF(x + 2, y - 1), QPointF(x + 2, y + 1));
        p.drawLine(QPointF(x + 2, y + 1), QPointF(x, y + 1));
      }
    }
  }
  if (c.Booklet) {
    const double fold = pages[1].left();
    p.setPen(QPen(Qt::black, 0, Qt::DashLine));
    p.drawLine(QPointF(fold, top - 5), QPointF(fold, top + page.height() + 5));
  }
  return picture;
}

void TForm_Option::BuildPaperPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("PagePaper"));
  page->setProperty("HelpContext", PaperHelpContext);
  // Binding over what is printed on the left, the office group beside them
  // (BuildOfficePage), one picture of all they do below them.
  auto* layout = new QVBoxLayout(page);
  auto* groups = new QHBoxLayout;
  groups->setObjectName(QStringLiteral("LayoutPaperGroups"));
  layout->addLayout(groups);
  auto* column = new QVBoxLayout;
  column->setObjectName(QStringLiteral("LayoutPaperColumn"));
  groups->addLayout(column, 2);

  auto* group = new QGroupBox(Str::OptionPaperGroup());
  group->setObjectName(QStringLiteral("GrpPaper"));
  auto* grid = new QGridLayout(group);

  auto* align = new QComboBox;
  align->setObjectName(QStringLiteral("LstFileAlign"));
  align->addItems(Str::OptionFileAlignItems().split(u','));
  grid->addWidget(Label("LblFileAlign", Str::OptionFileAlignLabel(), align), 0, 0);
  grid->addWidget(align, 0, 1);

  auto* binding = new QLineEdit;
  binding->setObjectName(QStringLiteral("EditMarginBinding"));
  binding->setMaxLength(32);
  binding->setAttribute(Qt::WA_InputMethodEnabled, false);
  grid->addWidget(Label("LblMarginBinding", Str::OptionBindingLabel(), binding), 1, 0);
  grid->addWidget(binding, 1, 1);

  auto* mirror = new QCheckBox(Str::OptionMirrorMargins());
  mirror->setObjectName(QStringLiteral("ChkMirrorMargins"));
  grid->addWidget(mirror, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* printed = new QGroupBox(Str::OptionPrintedGroup());
  printed->setObjectName(QStringLiteral("GrpPrinted"));
  auto* printedGrid = new QGridLayout(printed);

  auto* lines = new QLineEdit;
  lines->setObjectName(QStringLiteral("EditLineRange"));
  lines->setMaxLength(32);
  lines->setPlaceholderText(Str::OptionLineRangeHint());
  lines->setAttribute(Qt::WA_InputMethodEnabled, false);
  printedGrid->addWidget(Label("LblLineRange", Str::OptionLineRangeLabel(), lines), 0, 0);
  printedGrid->addWidget(lines, 0, 1);

  auto* date = new QComboBox;
  date->setObjectName(QStringLiteral("LstDateSource"));
  date->addItems(Str::OptionDateSourceItems().split(u','));
  printedGrid->addWidget(Label("LblDateSource", Str::OptionDateSourceLabel(), date), 1, 0);
  printedGrid->addWidget(date, 1, 1);

  auto* mark = new QCheckBox(Str::OptionWrapMark());
  mark->setObjectName(QStringLiteral("ChkWrapMark"));
  printedGrid->addWidget(mark, 2, 0, 1, 2);
  printedGrid->setColumnStretch(1, 1);

  column->addWidget(group);
  column->addWidget(printed);
  column->addStretch(1);
  // The boxes of both groups begin at one line.
  int labels = 0;
  for (QGridLayout* g : {grid, printedGrid})
    for (int row = 0; row < 2; ++row)
      labels = std::max(labels, g->itemAtPosition(row, 0)->widget()->sizeHint().width());
  grid->setColumnMinimumWidth(0, labels);
  printedGrid->setColumnMinimumWidth(0, labels);

  auto* picture = new QLabel;
  picture->setObjectName(QStringLiteral("PicPaper"));
  picture->setFixedSize(PaperPictureSize);
  picture->setToolTip(Str::OptionPaperPictureHelp());

  layout->addSpacing(8);
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  FUi->OptionPages->addTab(page, Str::OptionPaperPage());

  const auto update = [this] {
    if (FUpdating <= 0) UpdatePaperControls();
  };
  connect(align, &QComboBox::currentIndexChanged, this, update);
  connect(mirror, &QCheckBox::toggled, this, update);
  connect(mark, &QCheckBox::toggled, this, update);
  connect(binding, &QLineEdit::textChanged, this, update);
}

void TForm_Option::PaperToDialog(const TPrintOptions& options) {
  Named<QComboBox>(this, "LstFileAlign")
      ->setCurrentIndex(options.FileAlign <= faSheet ? options.FileAlign : -1);
  Named<QLineEdit>(this, "EditMarginBinding")->setText(LengthToText(options.BindingMargin));
  Named<QCheckBox>(this, "ChkMirrorMargins")->setChecked(options.MirrorMargins);
  Named<QCheckBox>(this, "ChkWrapMark")->setChecked(options.WrapMark);
  Named<QComboBox>(this, "LstDateSource")
      ->setCurrentIndex(options.DateSource <= dtFileTime ? options.DateSource : -1);
  Named<QLineEdit>(this, "EditLineRange")->setText(LineRangeToText(options.LineFrom, options.LineTo));
}

void TForm_Option::DialogToPaper(TPrintOptions& options) {
  if (const int align = Named<QComboBox>(this, "LstFileAlign")->currentIndex(); align >= 0)
    options.FileAlign = static_cast<TFileAlign>(align);
  options.BindingMargin = ReadLength(Named<QLineEdit>(this, "EditMarginBinding"));
  options.MirrorMargins = Named<QCheckBox>(this, "ChkMirrorMargins")->isChecked();
  options.WrapMark = Named<QCheckBox>(this, "ChkWrapMark")->isChecked();
  if (const int date = Named<QComboBox>(this, "LstDateSource")->currentIndex(); date >= 0)
    options.DateSource = static_cast<TDateSource>(date);
  QLineEdit* lines = Named<QLineEdit>(this, "EditLineRange");
  if (!TextToLineRange(lines->text(), options.LineFrom, options.LineTo)) {
    FFaultyEdit = lines;
    throw EConvertError(Format(Str::OptionBadLineRange(), {lines->text()}));
  }
}

void TForm_Option::UpdatePaperControls() {
  bool binding = false;
  try {
    binding = TextToLength(Named<QLineEdit>(this, "EditMarginBinding")->text()).Value > 0;
  } catch (const EConvertError&) {
  }
  TPaperPictureChoice c;
  c.FileAlign = std::max(0, Named<QComboBox>(this, "LstFileAlign")->currentIndex());
  c.Binding = binding;
  c.Mirror = Named<QCheckBox>(this, "ChkMirrorMargins")->isChecked();
  c.WrapMark = Named<QCheckBox>(this, "ChkWrapMark")->isChecked();
  // The office group's, once it is there.
  if (auto* contents = Named<QCheckBox>(this, "ChkPrintContents")) c.Contents = contents->isChecked();
  if (auto* underlay = Named<QLineEdit>(this, "EditUnderlay")) c.Underlay = underlay->text();
  if (auto* booklet = Named<QCheckBox>(this, "ChkBooklet")) c.Booklet = booklet->isChecked();
  Named<QLabel>(this, "PicPaper")->setPixmap(PaperPicture(c, devicePixelRatioF()));
}
