/*
 * Shows the bundled help pages in a single window that is created on demand, reused while open and
 * deleted on close. One static table ties each page to its title and context numbers; the contents
 * tree, the keyword index and the context lookup are all derived from it. F1 or the what's-this
 * button leads to the focused control, whose nearest context number picks the page. When a modal
 * dialog asks, the window is parented to that dialog before it is shown, and handed back when the
 * dialog finishes.
 */
#include "main/FrmHelp.h"

#include "res/Strings.h"
#include "settings/ConfigMan.h"
#include "ui/Application.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QShortcut>
#include <QWhatsThis>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct TTopic {
  const char* Page;
  QString (*Title)();
  // Copying a TTopic does not copy these numbers: an initializer_list only refers to its array,
  // which here lives as long as the static table.
  std::initializer_list<int> Contexts;
};

// The help context numbers of the commands and menus, by page.
const TTopic Topics[] = {
    {"index.html", Str::HelpTopicIndex, {0, 36}},
    {"mainwindow.html", Str::HelpTopicMainWindow, {9, 19, 31, 32, 34, 35, 77, 78}},
    {"filelist.html", Str::HelpTopicFileList, {20, 21, 22, 26, 27, 29}},
    {"sort.html", Str::HelpTopicSort, {23, 24, 28, 30}},
    {"printing.html", Str::HelpTopicPrinting, {14, 17}},
    {"preview.html", Str::HelpTopicPreview, {15, 18}},
    {"printsettings.html", Str::HelpTopicPrintSettings, {16, 40, 41, 42, 43, 44, 45, 46, 50,
                                                         51, 52, 53, 54, 55, 56, 57, 58, 59,
                                                         60, 61, 62, 63, 64, 65, 66, 94, 119, 120, 121, 130}},
    {"config.html", Str::HelpTopicConfig, {109, 110, 111}},
    {"commandline.html", Str::HelpTopicCommandLine, {}},
    {"about.html", Str::HelpTopicAbout, {37}},
};

QString PageUrl(const QString& page) {
  return QStringLiteral("qrc:/help/") + page;
}

// The keywords a page declares in its <meta name="keywords">.
QStringList KeywordsOf(const QString& page) {
  // The same resource that PageUrl names, in the ":/" form QFile needs; the browser needs the
  // "qrc:" form.
  QFile f(QStringLiteral(":/help/") + page);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Attribute order, spacing and double quotes must match exactly, or the page adds nothing to the
  // index.
  static const QRegularExpression meta(QStringLiteral("<meta name=\"keywords\" content=\"([^\"]*)\""));
  const QRegularExpressionMatch m = meta.match(QString::fromUtf8(f.readAll()));
  return m.hasMatch() ? m.captured(1).split(u',', Qt::SkipEmptyParts) : QStringList();
}

// The QPointer turns null when the window is deleted on close, which is how ShowHelp knows to
// build a new one.
QPointer<TForm_Help>& HelpWindow() {
  static QPointer<TForm_Help> window;
  return window;
}

} // namespace

TForm_Help::TForm_Help(QWidget* parent) : QWidget(parent, Qt::Window) {
  InitProgramResources();
  setObjectName(QStringLiteral("Form_Help"));
  setWindowTitle(Str::HelpTitle());
  resize(760, 520);
  auto* splitter = new QSplitter(this);
  auto* tabs = new QTabWidget(splitter);
  FContents = new QTreeWidget(tabs);
  FContents->setHeaderHidden(true);
  for (const TTopic& t : Topics) {
    auto* item = new QTreeWidgetItem(FContents, {t.Title()});
    // The page's file name is the item's key: the selection handler loads it and ShowContext
    // compares with it.
    item->setData(0, Qt::UserRole, QString::fromUtf8(t.Page));
  }
  tabs->addTab(FContents, Str::HelpContentsTab());

  auto* indexPage = new QWidget(tabs);
  auto* indexLayout = new QVBoxLayout(indexPage);
  FKeyword = new QLineEdit(indexPage);
  FIndex = new QListWidget(indexPage);
  indexLayout->addWidget(FKeyword);
  indexLayout->addWidget(FIndex);
  QMap<QString, QString> keywords; // keyword -> page, sorted
  for (const TTopic& t : Topics)
    for (const QString& k : KeywordsOf(QString::fromUtf8(t.Page)))
      keywords.insert(k.trimmed(), QString::fromUtf8(t.Page));
  for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
    auto* item = new QListWidgetItem(it.key(), FIndex);
    item->setData(Qt::UserRole, it.value());
  }
  tabs->addTab(indexPage, Str::HelpKeywordTab());

  FBrowser = new QTextBrowser(splitter);
  FBrowser->setOpenExternalLinks(true);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 560});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter);
  // A window of its own that closes as a help viewer does.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }

  connect(FContents, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item) FBrowser->setSource(QUrl(PageUrl(item->data(0, Qt::UserRole).toString())));
  });
  const auto openIndexItem = [this](QListWidgetItem* item) {
    if (item) FBrowser->setSource(QUrl(PageUrl(item->data(Qt::UserRole).toString())));
  };
  connect(FIndex, &QListWidget::itemActivated, this, openIndexItem);
  connect(FIndex, &QListWidget::itemClicked, this, openIndexItem);
  connect(FKeyword, &QLineEdit::textChanged, this, &TForm_Help::FilterIndex);
  connect(FKeyword, &QLineEdit::returnPressed, this, [this, openIndexItem] {
    for (int i = 0; i < FIndex->count(); ++i)
      if (!FIndex->item(i)->isHidden()) return openIndexItem(FIndex->item(i));
  });
}

// Hides items that do not begin with the trimmed text, ignoring case. Empty text shows the whole
// index again, since every string starts with the empty one.
void TForm_Help::FilterIndex(const QString& text) {
  for (int i = 0; i < FIndex->count(); ++i)
    FIndex->item(i)->setHidden(!FIndex->item(i)->text().startsWith(text.trimmed(), Qt::CaseInsensitive));
}

// Scans Topics in order, so the first page listing a number wins: 24 gives "sort.html", while an
// unlisted 999 falls through to "index.html".
QString TForm_Help::PageOfContext(int context) {
  for (const TTopic& t : Topics)
    for (int c : t.Contexts)
      if (c == context) return QString::fromUtf8(t.Page);
  return QStringLiteral("index.html");
}

void TForm_Help::ShowContext(int context) {
  const QString page = PageOfContext(context);
  FBrowser->setSource(QUrl(PageUrl(page)));
  for (int i = 0; i < FContents->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = FContents->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toString() == page) {
      // Without the block, selecting the item would run the currentItemChanged handler and set the
      // browser's source a second time.
      const QSignalBlocker block(FContents);
      FContents->setCurrentItem(item);
    }
  }
}

namespace {

// A modal dialog blocks every window outside its own: the help window joins the
// dialog while it is open and goes back to the dialog's owner when it closes.
void LendToModal(TForm_Help* help, QDialog* dialog) {
  // Asking for help again from the same dialog must not connect a second finished handler.
  if (help->property("LentTo").value<QObject*>() == dialog) return;
  help->setProperty("LentTo", QVariant::fromValue<QObject*>(dialog));
  // A QPointer, because the former owner may be destroyed before the dialog finishes; the help
  // window then gets no parent. Help first opened from the dialog already has it as parent, so the
  // dialog's own owner is used instead.
  QPointer<QWidget> former = help->parentWidget();
  if (!former || former == dialog)
    former = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (help->parentWidget() != dialog) {
    const bool shown = help->isVisible();
    // Reparenting hides a widget, so a visible window must be shown again. Passing the flags keeps
    // it a top-level window instead of a child inside the dialog.
    help->setParent(dialog, help->windowFlags());
    if (shown) help->show();
  }
  QObject::connect(
      dialog, &QDialog::finished, help,
      [help, former] {
        help->setProperty("LentTo", QVariant());
        const bool shown = help->isVisible();
        help->setParent(former, help->windowFlags());
        if (shown) help->show();
      },
      Qt::SingleShotConnection);
}

// Opened the first time over the window that asked, as its dialogs are, and wholly
// on that window's screen: else it shows wherever the platform puts a new window,
// at the screen's corner over the menus where no window manager places it.
void PlaceOver(TForm_Help* help, const QWidget* owner) {
  if (!owner || !owner->isVisible()) return;
  // A window not yet shown has no frame: it will get the one its owner has.
  const QSize decoration = owner->frameGeometry().size() - owner->size();
  const QRect area = AvailableAreaFor(owner->frameGeometry());
  QRect frame = LimitSizeToArea(QRect(QPoint(0, 0), help->size() + decoration), area);
  frame.moveCenter(owner->frameGeometry().center());
  frame = MoveIntoArea(frame, area);
  help->resize(frame.size() - decoration);
  help->move(frame.topLeft());
}

} // namespace

void ShowHelp(QWidget* owner, int context) {
  QPointer<TForm_Help>& window = HelpWindow();
  QWidget* top = owner ? owner->window() : nullptr;
  if (!window) {
    window = new TForm_Help(top);
    window->setAttribute(Qt::WA_DeleteOnClose);
    PlaceOver(window, top);
  }
  auto* modal = qobject_cast<QDialog*>(top);
  // Needed even for a window just created with this dialog as its parent: the handover on finish
  // keeps it from being destroyed along with the dialog.
  if (modal && modal->isModal()) LendToModal(window, modal);
  window->ShowContext(context);
  window->show();
  window->raise();
  window->activateWindow();
}

int HelpContextOf(const QWidget* widget) {
  // The window itself is still asked, but the walk ends there and does not go on to the window's
  // owner. A missing property reads as 0, the same as no context.
  for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    const int context = w->property("HelpContext").toInt();
    if (context != 0) return context;
  }
  return 0;
}

namespace {

void ShowHelpForFocus(QWidget* window) {
  ShowHelp(window, HelpContextOf(window->focusWidget() ? window->focusWidget() : window));
}

// Turns the title bar's "what's this" mode, which the application is told of, into
// the help window at once.
class TContextHelpFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application-wide filter sees the events of every object, so only the mode change sent to
    // the application itself is taken.
    if (watched == qApp && event->type() == QEvent::EnterWhatsThisMode) {
      // Left at once, or the next click would be taken as a what's-this query.
      QWhatsThis::leaveWhatsThisMode();
      if (QWidget* window = QApplication::activeWindow()) ShowHelpForFocus(window);
      return true;
    }
    return false;
  }
};

} // namespace

void InstallContextHelp(QWidget* window) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
  QObject::connect(key, &QShortcut::activated, window, [window] { ShowHelpForFocus(window); });
  // Each window gets its own F1 shortcut, but one filter on the application serves them all.
  static bool filtering = false;
  if (!filtering && qApp) {
    qApp->installEventFilter(new TContextHelpFilter(qApp));
    filtering = true;
  }
}
