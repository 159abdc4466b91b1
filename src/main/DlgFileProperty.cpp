/*
 * Shows a snapshot of one file's properties, taken with a single stat call in the constructor.
 * Each property passes through AddRow, which builds a label, or a wrapping text box for long
 * values, and tags it with its caption. Value finds a row again by that tag. When stat fails the
 * constructor throws, so no dialog comes into being.
 */
#include "main/DlgFileProperty.h"

#include "main/FileUtil.h"
#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

// "-rw-r--r-- (644)"
QString PermissionText(mode_t mode) {
  // Walks the nine permission bits from the owner's read bit (0400) down, pairing each with its
  // letter: 0644 gives "rw-r--r--". The octal number also covers the three bits above them, so
  // 04755 ends in "(4755)".
  QString text = S_ISDIR(mode) ? QStringLiteral("d") : QStringLiteral("-");
  const char* flags = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i)
    text += (mode & (0400 >> i)) ? QLatin1Char(flags[i]) : QLatin1Char('-');
  return text + QStringLiteral(" (%1)").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

QString OwnerText(uid_t uid, gid_t gid) {
  // An id without an entry in the user or group database gives a null pointer, and the bare number
  // is shown instead, as in "1000/1000".
  const passwd* user = ::getpwuid(uid);
  const group* grp = ::getgrgid(gid);
  const QString u = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
  const QString g = grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(gid);
  return u + u'/' + g;
}

} // namespace

TForm_FileProperty::TForm_FileProperty(const QString& path, QWidget* owner)
    : QDialog(owner) {
  setObjectName(QStringLiteral("Form_FileProperty"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const QString name = ExtractFileName(path);
  setWindowTitle(Format(Str::PropertyTitle(), {DisplayFileName(name)}));

  struct stat st {};
  // stat follows symbolic links, so the size, times, permissions and owner are those of the link's
  // target.
  if (::stat(EncodeFileName(path).constData(), &st) != 0)
    throw Exception(PathWithReason(DisplayFileName(path), errno));
  // Made once the file is known to be there, so that a failure leaves nothing behind.
  FForm = new QFormLayout;
  QString type;
  int icon = 0;
  GetFileTypeInfo(path, type, icon);
  const QLocale locale;
  AddRow(Str::PropertyName(), DisplayFileName(name), true);
  AddRow(Str::PropertyLocation(), DisplayFileName(ExtractFileDir(path)), true);
  AddRow(Str::PropertyType(), type);
  AddRow(Str::PropertySize(), Format(Str::PropertySizeValue(), {FormatFileSize(st.st_size),
                                                                locale.toString(static_cast<qint64>(st.st_size))}));
  AddRow(Str::PropertyModified(), FormatFileTime(st.st_mtime));
  AddRow(Str::PropertyPermissions(), PermissionText(st.st_mode));
  AddRow(Str::PropertyOwner(), OwnerText(st.st_uid, st.st_gid));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(Str::CloseButton());
  // Close has the reject role, so its click arrives as rejected; the dialog still ends with the
  // accepted result.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(FForm);
  layout->addWidget(buttons);
  // The dialog keeps to the size its rows ask for and cannot be resized, which is why AddRow
  // limits the size of the long values.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm_FileProperty::AddRow(const QString& caption, const QString& value, bool wrap) {
  if (wrap) {
    // A label breaks lines only between words, and a name of 255 bytes has none: a
    // read-only text box breaks it anywhere, and copies it whole.
    auto* text = new QTextEdit(this);
    text->setReadOnly(true);
    text->setPlainText(value);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFocusPolicy(Qt::NoFocus);
    text->setFrameShape(QFrame::NoFrame);
    // Lets the dialog's background show through, so the box looks like the plain labels beside it.
    text->viewport()->setAutoFillBackground(false);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextDocument* doc = text->document();
    doc->setDocumentMargin(0);
    // At most 40 characters wide, and never more than half the screen.
    const QFontMetrics fm(text->font());
    // With an average character of 7 pixels the limit is 280. A value 100 pixels wide then gets a
    // box of 104, and one of 900 gets 280 and wraps.
    int most = fm.averageCharWidth() * 40;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      most = std::min(most, screen->availableGeometry().width() / 2);
    // The inner max keeps the upper bound from falling below 1, as std::clamp is undefined when
    // its bounds are reversed.
    const int width = std::clamp(fm.horizontalAdvance(value) + 4, 1, std::max(1, most));
    // The document must know its width before its height is asked for, since the height depends on
    // where the lines break.
    doc->setTextWidth(width);
    // A folder of thousands of characters scrolls within ten lines; a name of 255
    // bytes fits them.
    const int lines = static_cast<int>(std::ceil(doc->size().height()));
    const int mostLines = fm.lineSpacing() * 10;
    if (lines > mostLines) {
      const int bar = text->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
      // The scroll bar takes its room from inside the box, so the text is wrapped again to the
      // narrower width and none of it lies under the bar.
      doc->setTextWidth(width - bar);
      text->setFixedSize(width, mostLines);
    } else {
      text->setFixedSize(width, lines);
    }
    // The key by which Value finds this row.
    text->setProperty("Caption", caption);
    FForm->addRow(caption, text);
    return;
  }
  auto* label = new QLabel(value, this);
  // Keeps a value that looks like markup from being rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setProperty("Caption", caption);
  FForm->addRow(caption, label);
}

QString TForm_FileProperty::Value(const QString& caption) const {
  // The caption labels that the form layout makes itself carry no such property, so a caption
  // finds the value and not its own label. An unknown caption gives an empty string.
  for (const QLabel* label : findChildren<QLabel*>())
    if (label->property("Caption").toString() == caption) return label->text();
  for (const QTextEdit* text : findChildren<QTextEdit*>())
    if (text->property("Caption").toString() == caption) return text->toPlainText();
  return {};
}
