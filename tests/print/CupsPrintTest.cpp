// Printing on a real CUPS queue: the one scripts/with-cups.sh sets up (a private
// cupsd with the cups-pdf backend). cups-pdf turns every job into a PDF through
// Ghostscript, with Type 3 fonts, so the output is checked by its page count and
// its picture, not by its text.

#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "main/FrmMain.h"
#include "engine/StartPrinter.h"
#include "options/DlgOption.h"
#include "print/PrintTestUtil.h"
#include "pdf/PdfPrinter.h"
#include "printer/QtPrinter.h"
#include "platform/OutputFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QUrl>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString QueueName = qEnvironmentVariable("TESS_CUPS_QUEUE");
const QString OutputDir = qEnvironmentVariable("TESS_CUPS_OUTPUT");

bool HaveQueue() {
  return !QueueName.isEmpty() && !QPrinterInfo::printerInfo(QueueName).isNull();
}

std::unique_ptr<TQtPrinter> QueuePrinter(const QString& name) {
  return std::make_unique<TQtPrinter>(
      std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution));
}

// One test at a time prints on the daemon: each finds its output as the one new
// file in the queue's output folder.
class TCupsLock {
public:
  TCupsLock() {
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    const QString path = (server.startsWith(u'/') ? QFileInfo(server).absolutePath() : QDir::tempPath()) +
                         QStringLiteral("/tessaline-cups-test.lock");
    FFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0) ::flock(FFd, LOCK_EX);
  }
  ~TCupsLock() {
    if (FFd >= 0) ::close(FFd);
  }
  TCupsLock(const TCupsLock&) = delete;
  TCupsLock& operator=(const TCupsLock&) = delete;

private:
  int FFd = -1;
};

int PdfPages(const QString& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// How many pixels of the page, drawn at 30 dpi in grey, are dark.
int DarkPixels(const QString& pdf, int page) {
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("page"));
  RunTool(QStringLiteral("pdftoppm"), {"-gray", "-r", "30", "-f", QString::number(page), "-l",
                                       QString::number(page), "-singlefile", pdf, base});
  const QImage image(base + QStringLiteral(".pgm"));
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  return dark;
}

// The jobs the queue has had, finished or not.
int JobCount(const QString& queue) {
  const QString text = RunTool(QStringLiteral("lpstat"), {"-W", "all", "-o", queue});
  return static_cast<int>(text.split(u'\n', Qt::SkipEmptyParts).size());
}

// The PDFs in the output folder with their times and sizes, to tell a new one.
class TOutputSnapshot {
public:
  TOutputSnapshot() { FFiles = Scan(); }

  // The PDF that appears or changes after the snapshot, once whole; empty when none
  // comes within the time.
  QString WaitForNew(int ms = 60000) const {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      for (const auto& [path, stamp] : Scan().asKeyValueRange())
        if (FFiles.value(path) != stamp && PdfPages(path) > 0) return path;
      QTest::qWait(100);
    }
    return {};
  }
  // Whether nothing new has come within the time. The queue's output folder is
  // this run's own and the queue's tests take turns, so anything new is ours.
  bool NothingNew(int ms) const {
    QTest::qWait(ms);
    return Scan() == FFiles;
  }

private:
  static QMap<QString, QString> Scan() {
    QMap<QString, QString> files;
    QDirIterator it(OutputDir, {QStringLiteral("*.pdf")}, QDir::Files);
    while (it.hasNext()) {
      const QFileInfo info(it.next());
      files.insert(info.filePath(),
                   QStringLiteral("%1/%2").arg(info.lastModified().toMSecsSinceEpoch()).arg(info.size()));
    }
    return files;
  }
  QMap<QString, QString> FFiles;
};

class CupsPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveQueue())
      GTEST_SKIP() << "no CUPS queue: run the tests through scripts/with-cups.sh (as root, with the packages "
                      "cups and printer-driver-cups-pdf), as scripts/test.sh does";
    if (!HavePdfTools()) GTEST_SKIP() << "no pdfinfo";
    FLock.emplace();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      FTree.Bytes(name, Sjis("印刷の試験です\nsecond line\n"));
  }
  // The program, headless, with its settings in a folder of its own.
  int RunProgram(const QStringList& args, QString& err, const QStringList& environment = {},
                 QString* out = nullptr) {
    QDir().mkpath(FConfig.filePath("Tessaline"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PRINTER");
    env.remove("LPDEST");
    for (const QString& one : environment)
      env.insert(one.section(u'=', 0, 0), one.section(u'=', 1));
    env.insert("XDG_CONFIG_HOME", FConfig.path());
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/Tessaline", args);
    EXPECT_TRUE(p.waitForFinished(120000));
    err = QString::fromLocal8Bit(p.readAllStandardError());
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // Prints the ticked files from the main window, the print dialog accepted as it
  // opens; the page count the dialog offered.
  int PrintFromWindow(TModalWatcher& watcher) {
    TForm_Main form({FTree.Path(), "*.txt"});
    form.show();
    form.UpdateActions();
    int offered = -1;
    watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
      offered = dialog.maxPage();
      EXPECT_EQ(dialog.printer()->printerName(), QueueName);
      EXPECT_EQ(dialog.printer()->outputFormat(), QPrinter::NativeFormat);
      dialog.accept();
    };
    QAction* print = form.findChild<QAction*>("ActPrintExecute");
    EXPECT_TRUE(print->isEnabled());
    print->trigger();
    return offered;
  }

  std::optional<TCupsLock> FLock;
  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  QTemporaryDir FConfig;
  TFileTree FTree;
};

} // namespace

TEST_F(CupsPrintTest, TheWindowPrintsOnTheQueue) {
  TScopedPrinter scoped(QueuePrinter(QueueName));
  const TOutputSnapshot before;
  const int jobs = JobCount(QueueName);
  TModalWatcher watcher;
  EXPECT_EQ(PrintFromWindow(watcher), 3);
  EXPECT_EQ(watcher.PrintDialogs, 1);
  EXPECT_TRUE(watcher.Boxes.isEmpty()) << watcher.Boxes.join('\n').toStdString();
  EXPECT_EQ(JobCount(QueueName), jobs + 1);
  const QString pdf = before.WaitForNew();
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_GT(DarkPixels(pdf, 1), 20); // the page is not blank
  QFile::remove(pdf);
  // The next start begins on this queue.
  EXPECT_EQ(CreateStartPrinter()->PrinterName(), QueueName);
}

// Once the job is handed over the status bar names the queue and the request id; a
// print command cancelled afterwards does not name that job again.
TEST_F(CupsPrintTest, TheStatusBarNamesTheQueuesRequest) {
  TScopedPrinter scoped(QueuePrinter(QueueName));
  const TOutputSnapshot before;
  TForm_Main form({FTree.Path(), "*.txt"});
  form.show();
  form.UpdateActions();
  TModalWatcher watcher;
  form.findChild<QAction*>("ActPrintExecute")->trigger();
  EXPECT_EQ(watcher.PrintDialogs, 1);
  const auto* queue = dynamic_cast<const TQtPrinter*>(Printer());
  ASSERT_NE(queue, nullptr);
  ASSERT_GT(queue->LastJobId(), 0);
  EXPECT_EQ(form.StatusPanel(0)->text(),
            Format(Str::PrintedToQueue(), {QueueName, QueueName, queue->LastJobId()}));
  const QString pdf = before.WaitForNew();
  if (!pdf.isEmpty()) QFile::remove(pdf);

  form.StatusPanel(0)->clear();
  watcher.OnPrintDialog = [](QPrintDialog& dialog) { dialog.reject(); };
  form.findChild<QAction*>("ActPrintExecute")->trigger();
  EXPECT_EQ(watcher.PrintDialogs, 2);
  EXPECT_EQ(form.StatusPanel(0)->text(), "");
}

// Pages "2,4", or the even pages, give exactly pages 2 and 4 of four: the queue
// prints the pages it gets, and picks none of its own.
TEST_F(CupsPrintTest, APageListOrPageSetPrintsExactlyThosePages) {
  // Page k holds 10 k rows of ink, so each page shows which it is.
  for (int k = 1; k <= 4; ++k) {
    std::string text;
    for (int row = 0; row < 10 * k; ++row)
      text += Sjis("■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■\n");
    FTree.Bytes(QStringLiteral("pages/p%1.txt").arg(k), text);
  }
  struct TCase {
    const char* List; // empty: every page
    int Set;          // the page set's entry: 0 all, 1 odd, 2 even
  };
  for (const TCase& c : {TCase{"2,4", 0}, TCase{"", 2}}) {
    SCOPED_TRACE(std::string(c.List) + " set " + std::to_string(c.Set));
    TScopedPrinter scoped(QueuePrinter(QueueName));
    const TOutputSnapshot before;
    TModalWatcher watcher;
    watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
      EXPECT_EQ(dialog.maxPage(), 4);
      auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
      auto* list = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
      auto* set = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
      auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
      ASSERT_TRUE(pages && list && set && buttons);
      if (*c.List) {
        pages->setChecked(true);
        list->setText(QString::fromLatin1(c.List));
      }
      set->setCurrentIndex(c.Set);
      buttons->button(QDialogButtonBox::Ok)->click();
    };
    TForm_Main form({FTree.Abs("pages"), "*.txt"});
    form.show();
    form.UpdateActions();
    form.findChild<QAction*>("ActPrintExecute")->trigger();
    EXPECT_EQ(watcher.PrintDialogs, 1);
    EXPECT_TRUE(watcher.Boxes.isEmpty()) << watcher.Boxes.join('\n').toStdString();
    const QString pdf = before.WaitForNew();
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
    EXPECT_EQ(PdfPages(pdf), 2);
    // Page 4 holds twice the rows of page 2 (its header and footer alike).
    const int second = DarkPixels(pdf, 1);
    const int fourth = DarkPixels(pdf, 2);
    EXPECT_GT(second, 20);
    EXPECT_GT(fourth, second * 3 / 2) << second << " " << fourth;
    QFile::remove(pdf);
  }
}

// After printing into a file the print dialog starts on that file, not on the
// system's default queue, and the program starts there next time.
TEST_F(CupsPrintTest, TheDialogStartsOnTheFilePrintedToLast) {
  QTemporaryDir out;
  const QString pdf = out.filePath("last.pdf");
  TScopedPrinter scoped(QueuePrinter(QueueName));
  TForm_Main form({FTree.Path(), "*.txt"});
  form.show();
  form.UpdateActions();
  QAction* print = form.findChild<QAction*>("ActPrintExecute");
  TModalWatcher watcher;
  watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
    ChoosePrintToFile(dialog, pdf);
    dialog.accept();
  };
  print->trigger();
  ASSERT_TRUE(QFileInfo::exists(pdf));

  bool onFile = false;
  QString offered;
  watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(printers && file);
    onFile = printers->currentIndex() == printers->count() - 1 &&
             dialog.printer()->outputFormat() == QPrinter::PdfFormat;
    offered = file->text();
    dialog.reject();
  };
  print->trigger();
  EXPECT_TRUE(onFile);
  EXPECT_EQ(offered, pdf);
  const std::unique_ptr<TPrinter> start = CreateStartPrinter();
  ASSERT_NE(dynamic_cast<TPdfPrinter*>(start.get()), nullptr);
  EXPECT_EQ(static_cast<TPdfPrinter*>(start.get())->PdfFileName(), pdf);
}

TEST_F(CupsPrintTest, TheBatchModePrintsOnTheQueue) {
  const TOutputSnapshot before;
  QString err;
  EXPECT_EQ(RunProgram({"--printer=" + QueueName, FTree.Path(), "*.txt"}, err), 0) << err.toStdString();
  EXPECT_EQ(err, "Tessaline: " + Format(Str::BatchDone(), {3, 3}) + u'\n');
  const QString pdf = before.WaitForNew();
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_GT(DarkPixels(pdf, 3), 20);
  QFile::remove(pdf);
}

// The attributes CUPS keeps for a job, "name (type) = value" a line, as ipptool
// prints them; empty without ipptool.
QString JobAttributes(int job) {
  // ipptool reaches a daemon on a local socket through the socket's path, encoded as
  // the host name.
  const QString server = qEnvironmentVariable("CUPS_SERVER");
  const QString host =
      server.startsWith(u'/') ? QString::fromLatin1(QUrl::toPercentEncoding(server)) : server;
  return RunTool(
      QStringLiteral("ipptool"),
      {"-tv", QStringLiteral("ipp://%1/jobs/%2").arg(host, QString::number(job)), "get-job-attributes.test"});
}

// The number of the queue's newest job.
int LastJob(const QString& queue) {
  int last = 0;
  const QRegularExpression id(QStringLiteral("^%1-(\\d+)\\s").arg(QRegularExpression::escape(queue)),
                              QRegularExpression::MultilineOption);
  const QString jobs = RunTool(QStringLiteral("lpstat"), {"-W", "all", "-o", queue});
  for (const QRegularExpressionMatch& m : id.globalMatch(jobs))
    last = std::max(last, m.captured(1).toInt());
  return last;
}

// A queue named as lpr and lp name it, or the default one as lp finds it; the request
// id on standard output as lp prints it, and --title as the job's name.
TEST_F(CupsPrintTest, TheBatchModeFindsTheQueueAsLpDoesAndSaysTheRequestId) {
  const struct {
    const char* Name;
    QStringList Args;
    QStringList Environment;
  } cases[] = {
      {"-P", {"-P", QueueName}, {}},
      {"-d joined", {"-d" + QueueName}, {}},
      {"--print and $PRINTER", {"--print"}, {"PRINTER=" + QueueName}},
      {"--print and $LPDEST before $PRINTER", {"--print"}, {"LPDEST=" + QueueName, "PRINTER=NoSuchQueue"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TOutputSnapshot before;
    QString err;
    QString out;
    ASSERT_EQ(RunProgram(c.Args + QStringList{"--title=Weekly notes", FTree.Abs("a.txt")}, err, c.Environment,
                         &out),
              0)
        << err.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression("^" +
                           QRegularExpression::escape(Format(Str::BatchRequestId(), {QueueName, 0, 1}))
                               .replace(QStringLiteral("\\-0"), QStringLiteral("\\-(\\d+)")) +
                           "\n$")
            .match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), LastJob(QueueName));
    const QString pdf = before.WaitForNew();
    EXPECT_FALSE(pdf.isEmpty());
    // cups-pdf names its file after the job.
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith("Weekly_notes")) << pdf.toStdString();
    QFile::remove(pdf);
  }
  // --quiet keeps the id to itself, as lp -s does.
  const TOutputSnapshot before;
  QString err;
  QString out;
  EXPECT_EQ(RunProgram({"-q", "-P", QueueName, FTree.Abs("a.txt")}, err, {}, &out), 0);
  EXPECT_EQ(out, QString());
  QFile::remove(before.WaitForNew());
}

// A port of this machine that nothing listens on: one the system just gave out and
// took back.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A queue the server lacks is a typing error; a server that does not answer is a
// CUPS that is not running or an address that leads nowhere. The two are told apart,
// and neither sends a job anywhere.
TEST_F(CupsPrintTest, AMissingQueueIsToldFromAServerThatDoesNotAnswer) {
  const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
  const QString refused = Format(Str::PrintServerUnreachable(), {nowhere, SystemErrorText(ECONNREFUSED)});
  const QString socket = FConfig.filePath("none.sock");
  const struct {
    const char* Name;
    QStringList Args;
    QStringList Environment;
    QString Message;
  } cases[] = {
      {"a queue the server lacks",
       {"-P", "NoSuchQueue"},
       {},
       Format(Str::PrinterNotFound(), {"NoSuchQueue"})},
      {"the queue, on a port nothing listens on",
       {"-P", QueueName},
       {"CUPS_SERVER=" + nowhere},
       Format(Str::QueueWithProblem(), {QueueName, refused})},
      {"the default queue there", {"--print"}, {"CUPS_SERVER=" + nowhere}, refused},
      {"the queue, on a socket that is not there",
       {"--printer=" + QueueName},
       {"CUPS_SERVER=" + socket},
       Format(Str::QueueWithProblem(),
              {QueueName, Format(Str::PrintServerUnreachable(), {socket, SystemErrorText(ENOENT)})})},
  };
  const int jobs = JobCount(QueueName);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString err;
    QString out;
    EXPECT_EQ(RunProgram(c.Args + QStringList{FTree.Abs("a.txt")}, err, c.Environment, &out), 1);
    EXPECT_EQ(err, "Tessaline: " + c.Message + u'\n');
    EXPECT_EQ(out, QString());
  }
  EXPECT_EQ(JobCount(QueueName), jobs);
}

// -o goes to CUPS as lp passes it, --copies and --pages with it, --paper as the job's
// media: the job's attributes as CUPS records them, and the pages that come out.
TEST_F(CupsPrintTest, TheBatchModeTakesOptionsCopiesAndPagesOnTheQueue) {
  if (QStandardPaths::findExecutable(QStringLiteral("ipptool")).isEmpty()) GTEST_SKIP() << "no ipptool";
  FTree.Bytes("four.txt", "page one\n\fpage two\n\fpage three\n\fpage four\n");
  struct TCase {
    QStringList Args;
    QStringList Attributes; // lines ipptool prints
    int Pages;              // that come out of the queue
    QString PageSize;
  };
  const TCase cases[] = {
      {{"-o", "sides=two-sided-long-edge", "--copies=2", "--pages=2-3"},
       {"copies (integer) = 2", "sides (keyword) = two-sided-long-edge", "media (keyword) = A4"},
       4,
       "595 x 842 pts (A4)"},
      {{"--paper=A3", "--pages=2,4", "-omedia=A3 sides=one-sided"},
       {"sides (keyword) = one-sided", "media (keyword) = A3"},
       2,
       "842 x 1191 pts (A3)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TOutputSnapshot before;
    QString err;
    ASSERT_EQ(
        RunProgram(QStringList{"--printer=" + QueueName} + c.Args + QStringList{FTree.Abs("four.txt")}, err),
        0)
        << err.toStdString();
    const QString attributes = JobAttributes(LastJob(QueueName));
    for (const QString& a : c.Attributes)
      EXPECT_TRUE(attributes.contains(a)) << a.toStdString() << " not in\n" << attributes.toStdString();
    const QString pdf = before.WaitForNew();
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
    EXPECT_EQ(PdfPages(pdf), c.Pages);
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(c.PageSize));
    QFile::remove(pdf);
  }
}

// Two pages to a sheet: the queue gets the composed sheets, the paper turned. A
// queue may lay the turned sheet onto its paper either way round: the two framed
// pages then lie side by side or one above the other, each half of the long side.
TEST_F(CupsPrintTest, TheQueueGetsComposedSheets) {
  QDir().mkpath(FConfig.filePath("Tessaline"));
  WriteBytes(FConfig.filePath("Tessaline/Tessaline.ini"), "[Format]\nPagesPerSheet=2\nPageFrame=1\n");
  const TOutputSnapshot before;
  QString err;
  EXPECT_EQ(RunProgram({"--printer=" + QueueName, FTree.Path(), "*.txt"}, err), 0) << err.toStdString();
  const QString pdf = before.WaitForNew();
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
  EXPECT_EQ(PdfPages(pdf), 2); // three pages on two sheets
  QTemporaryDir dir;
  RunTool(QStringLiteral("pdftoppm"),
          {"-gray", "-r", "30", "-f", "1", "-l", "1", "-singlefile", pdf, dir.filePath("sheet")});
  const QImage sheet(dir.filePath("sheet.pgm"));
  ASSERT_FALSE(sheet.isNull());
  const bool across = sheet.width() > sheet.height();
  const QRect halves[] = {across ? QRect(0, 0, sheet.width() / 2, sheet.height())
                                 : QRect(0, 0, sheet.width(), sheet.height() / 2),
                          across ? QRect(sheet.width() / 2, 0, sheet.width() / 2, sheet.height())
                                 : QRect(0, sheet.height() / 2, sheet.width(), sheet.height() / 2)};
  for (const QRect& half : halves) {
    int dark = 0;
    for (int y = half.top(); y <= half.bottom(); ++y)
      for (int x = half.left(); x <= half.right(); ++x)
        dark += qGray(sheet.pixel(x, y)) < 128;
    // A page's frame alone is some hundred pixels at this resolution.
    EXPECT_GT(dark, 100) << half.x() << "," << half.y();
  }
  QFile::remove(pdf);
}

namespace {

// What a page setup offers: the groups of the margins, of the pages per sheet and
// of the paper, each shown or not (or missing).
struct TPageSetupSeen {
  bool Opened = false;
  bool Margins = false;
  bool PagesPerSheet = false;
  bool Paper = false;
  bool JobOptions = false; // a queue's scheduling, priority and banner pages
};

// Whether the tab that holds a control is one the user can choose.
bool TabShown(QWidget* dialog, const char* control) {
  for (QWidget* page = dialog->findChild<QWidget*>(QLatin1String(control)); page && page != dialog;
       page = page->parentWidget()) {
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs && tabs->indexOf(page) >= 0) return tabs->isTabVisible(tabs->indexOf(page));
  }
  return false;
}

bool GroupShown(QWidget* dialog, const char* control) {
  auto* w = dialog->findChild<QWidget*>(QLatin1String(control));
  return w && w->parentWidget() && w->parentWidget()->isVisibleTo(dialog);
}

// Looks at the next modal dialog other than the print dialog, then closes it.
void SeeNextPageSetup(TPageSetupSeen& seen) {
  auto* timer = new QTimer;
  auto* deadline = new QElapsedTimer;
  deadline->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, &seen] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog && (qobject_cast<QPrintDialog*>(dialog) || !dialog->isVisible())) dialog = nullptr;
    if (!dialog && deadline->elapsed() < 10000) return;
    timer->stop();
    timer->deleteLater();
    delete deadline;
    if (!dialog) return;
    seen.Opened = true;
    seen.Margins = GroupShown(dialog, "topMargin");
    seen.PagesPerSheet = GroupShown(dialog, "pagesPerSheetCombo");
    seen.Paper = GroupShown(dialog, "pageSizeCombo");
    seen.JobOptions = TabShown(dialog, "jobHoldComboBox");
    dialog->reject();
  });
  timer->start();
}

// Qt's property of a print engine that carries the CUPS options the dialog sets.
const auto DialogCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

// The margins and the pages per sheet are the program's own (the options' margins,
// 割り付け): the printer's properties, from the print dialog on the queue or on a
// file and from the settings dialog's printer setup, offer neither, but the paper.
TEST_F(CupsPrintTest, ThePrintersPropertiesOfferNeitherMarginsNorPagesPerSheet) {
  QTemporaryDir out;
  enum TWhere { woQueue, woFile, woSetup };
  for (const TWhere where : {woQueue, woFile, woSetup}) {
    SCOPED_TRACE(where);
    TScopedPrinter scoped(QueuePrinter(QueueName));
    TPageSetupSeen seen;
    if (where == woSetup) {
      SeeNextPageSetup(seen);
      PrinterSetupDialog(nullptr);
    } else {
      TModalWatcher watcher;
      watcher.OnPrintDialog = [&](QPrintDialog& dialog) {
        if (where == woFile) ChoosePrintToFile(dialog, out.filePath("p.pdf"));
        auto* properties = dialog.findChild<QPushButton*>(QStringLiteral("properties"));
        ASSERT_NE(properties, nullptr);
        SeeNextPageSetup(seen);
        properties->click();
        // Twice: the dialog shows the same properties again.
        TPageSetupSeen again;
        SeeNextPageSetup(again);
        properties->click();
        EXPECT_TRUE(again.Opened && !again.Margins && !again.PagesPerSheet);
        EXPECT_EQ(again.JobOptions, seen.JobOptions);
        dialog.reject();
      };
      TForm_Main form({FTree.Path(), "*.txt"});
      form.show();
      form.UpdateActions();
      form.findChild<QAction*>("ActPrintExecute")->trigger();
      EXPECT_EQ(watcher.PrintDialogs, 1);
    }
    EXPECT_TRUE(seen.Opened);
    EXPECT_TRUE(seen.Paper);
    EXPECT_FALSE(seen.Margins);
    EXPECT_FALSE(seen.PagesPerSheet);
    // A file written by the program has no job options to ask for.
    EXPECT_EQ(seen.JobOptions, where == woQueue);
  }
}

// A queue that takes no jobs is an error in the window and in the batch mode alike,
// and nothing reaches it.
TEST_F(CupsPrintTest, AQueueThatRefusesJobsIsAnError) {
  ASSERT_TRUE(QProcess::execute("cupsreject", {QueueName}) == 0);
  const auto accept = qScopeGuard([] { QProcess::execute("cupsaccept", {QueueName}); });
  const QString message =
      Format(Str::PrintCannotStart(), {Format(Str::PathWithReason(), {QueueName, Str::QueueNotAccepting()})});
  const int jobs = JobCount(QueueName);

  QString err;
  EXPECT_EQ(RunProgram({"--printer=" + QueueName, FTree.Path(), "*.txt"}, err), 1);
  EXPECT_TRUE(err.endsWith("Tessaline: " + message + "\n")) << err.toStdString();
  EXPECT_FALSE(err.contains(Str::PrintStatusDone())) << err.toStdString();

  TScopedPrinter scoped(QueuePrinter(QueueName));
  TModalWatcher watcher;
  watcher.CloseFailedJobs = true;
  PrintFromWindow(watcher);
  EXPECT_EQ(watcher.Boxes, QStringList({message}));
  EXPECT_EQ(watcher.Icons, QList<QMessageBox::Icon>({QMessageBox::Critical}));
  EXPECT_EQ(JobCount(QueueName), jobs);
}

namespace {

// A document of the tree's files on the current printer.
std::unique_ptr<TPrintDocument> TreeDocument(const TFileTree& tree, const QStringList& names) {
  auto doc = std::make_unique<TPrintDocument>();
  doc->BaseDir = tree.Path() + "/";
  TPrintOptions options;
  options.SetDefaultFonts();
  doc->SetOptions(options);
  for (const QString& name : names)
    doc->AddFile(tree.Abs(name));
  return doc;
}

} // namespace

// A queue deleted while the job is drawn: the job cannot be handed over, and the
// printer says so instead of ending as if all were well.
TEST_F(CupsPrintTest, AQueueThatVanishesMidJobIsAnError) {
  const QString vanishing = QStringLiteral("Vanishing");
  ASSERT_EQ(QProcess::execute("lpadmin", {"-p", vanishing, "-v", "cups-pdf:/", "-E", "-m",
                                          "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"}),
            0);
  const auto remove = qScopeGuard([&] { QProcess::execute("lpadmin", {"-x", vanishing}); });
  TScopedPrinter scoped(QueuePrinter(vanishing));
  auto doc = TreeDocument(FTree, {"a.txt", "b.txt", "c.txt"});
  try {
    PrintPages(*doc, scoped.Get(), "t", [&](int page, int) {
      if (page == 2) QProcess::execute("lpadmin", {"-x", vanishing});
      return true;
    });
    ADD_FAILURE() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_TRUE(e.Message().startsWith(Format(Str::PrintCannotFinish(), {vanishing + " ("})))
        << e.Message().toStdString();
  }
  EXPECT_FALSE(scoped.Get().Printing());
}

// An aborted job never reaches the queue: nothing of it is printed.
TEST_F(CupsPrintTest, AnAbortedJobIsNotSentToTheQueue) {
  TScopedPrinter scoped(QueuePrinter(QueueName));
  auto doc = TreeDocument(FTree, {"a.txt", "b.txt", "c.txt"});
  const TOutputSnapshot before;
  const int jobs = JobCount(QueueName);
  EXPECT_FALSE(PrintPages(*doc, scoped.Get(), "t", [](int page, int) { return page < 3; }));
  EXPECT_TRUE(scoped.Get().Aborted());
  EXPECT_EQ(JobCount(QueueName), jobs);
  EXPECT_TRUE(before.NothingNew(2000));
}

// Pages per sheet that the print dialog left among a queue's CUPS options would make
// the queue put the program's pages on its sheets once more: three pages stay three.
TEST_F(CupsPrintTest, TheQueueDoesNotPutSeveralPagesOnASheetItself) {
  auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QueueName), QPrinter::HighResolution);
  QPrintEngine* engine = printer->printEngine();
  ASSERT_NE(engine, nullptr);
  QStringList options = engine->property(DialogCupsOptions).toStringList();
  options.append({"number-up", "2", "number-up-layout", "lrtb"});
  engine->setProperty(DialogCupsOptions, options);
  TScopedPrinter scoped(std::make_unique<TQtPrinter>(std::move(printer)));
  auto doc = TreeDocument(FTree, {"a.txt", "b.txt", "c.txt"});
  const TOutputSnapshot before;
  EXPECT_TRUE(PrintPages(*doc, scoped.Get(), "t"));
  const QString pdf = before.WaitForNew();
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
  EXPECT_EQ(PdfPages(pdf), 3);
  QFile::remove(pdf);
}

// The batch mode on a queue, ended by a signal half-way: its spool file goes with
// it and nothing reaches the queue. Under a file size limit the spool cannot be
// written whole: the job ends with an error, and nothing reaches the queue either.
TEST_F(CupsPrintTest, TheBatchModeLeavesNoSpoolFileBehind) {
  TFileTree many;
  for (int i = 0; i < 400; ++i)
    many.Bytes(QString::asprintf("f%03d.txt", i), std::string(4000, 'x') + "\n");
  QTemporaryDir temp;
  QTemporaryDir runtime; // private, so that Qt makes none in the temporary folder
  QDir().mkpath(FConfig.filePath("Tessaline"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", FConfig.path());
  env.insert("TMPDIR", temp.path());
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.remove("QT_QPA_PLATFORM");
  env.remove("DISPLAY");
  const auto leftOver = [&] {
    return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  };
  const int jobs = JobCount(QueueName);
  const TOutputSnapshot before;

  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/Tessaline",
            {"--printer=" + QueueName, "--title=spoolfull", many.Path(), "*.txt"});
    // Half-way: the spool file has been begun (standard error is no terminal and
    // shows no pages to wait for).
    const auto begun = [&] {
      const QDir dir(temp.path());
      const QStringList found = dir.entryList({"tessaline-*.spool"}, QDir::Files);
      return !found.isEmpty() && QFileInfo(dir.filePath(found.first())).size() > 0;
    };
    ASSERT_TRUE(ReachedWhileRunning(p, begun)) << "the job did not begin";
    ::kill(static_cast<pid_t>(p.processId()), signal);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
  }

  QProcess p;
  p.setProcessEnvironment(env);
  p.setChildProcessModifier([] {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit lower{};
    ::getrlimit(RLIMIT_FSIZE, &lower);
    lower.rlim_cur = 65536;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  });
  p.start(QCoreApplication::applicationDirPath() + "/Tessaline",
          {"--printer=" + QueueName, "--title=spoolfull", many.Path(), "*.txt"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  // The write that fails ends the job, with the queue and the reason.
  EXPECT_TRUE(err.endsWith(
      Format(Str::PathWithReason(), {QueueName, QString::fromLocal8Bit(strerror(EFBIG))}) + "\n"))
      << err.right(300).toStdString();
  EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();

  EXPECT_EQ(JobCount(QueueName), jobs);
  EXPECT_TRUE(before.NothingNew(2000));
}

// Paper for binding on a queue: each file on an odd page or on a fresh sheet, the
// blank pages counted among the pages and the sheets, and the mirrored binding
// margin where the PDF has it.
TEST_F(CupsPrintTest, TheQueueGetsTheBlankPagesAndTheBoundSideOfEachPage) {
  const struct {
    QStringList Args;
    int Sheets;
  } cases[] = {
      {{"--file-align=odd"}, 5},                          // three pages of one file each: pages 1, 3, 5
      {{"--file-align=sheet", "--pages-per-sheet=2"}, 5}, // pages 1, 5, 9: sheets 1, 3, 5
      {{"--file-align=odd", "--binding=30mm", "--mirror-margins"}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TOutputSnapshot before;
    QString err;
    EXPECT_EQ(RunProgram(c.Args + QStringList{"--printer=" + QueueName, FTree.Path(), "*.txt"}, err), 0)
        << err.toStdString();
    const QString pdf = before.WaitForNew();
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
    EXPECT_EQ(PdfPages(pdf), c.Sheets);
    if (c.Args.contains("--mirror-margins")) {
      // The leftmost ink of page 1 (its header) 40 mm from the edge, of page 2 10 mm.
      QTemporaryDir dir;
      const auto leftmost = [&](int page) {
        RunTool(QStringLiteral("pdftoppm"), {"-gray", "-r", "72", "-f", QString::number(page), "-l",
                                             QString::number(page), "-singlefile", pdf, dir.filePath("p")});
        const QImage image(dir.filePath("p.pgm"));
        int left = image.width();
        for (int y = 0; y < image.height() / 3; ++y)
          for (int x = 0; x < left; ++x)
            if (qGray(image.pixel(x, y)) < 128) left = x;
        return left;
      };
      const double mm = 72 / 25.4;
      EXPECT_NEAR(leftmost(1), 40 * mm, 2);
      EXPECT_NEAR(leftmost(2), 10 * mm, 2);
    }
    QFile::remove(pdf);
  }
}

// Contents, booklet and underlay on the queue: the sheets it gets, and the underlay's
// grey in the middle of the page.
TEST_F(CupsPrintTest, ContentsBookletAndUnderlayReachTheQueue) {
  const struct {
    QStringList Switches;
    int Sheets;
  } cases[] = {
      {{"--toc"}, 4},              // a contents page and three files
      {{"--booklet"}, 2},          // three pages and a blank one on two sides
      {{"--toc", "--booklet"}, 2}, // four pages on two sides
      {{"--underlay=社外秘"}, 3},
      // Contents and their blank page, each file from an odd page: seven pages.
      {{"--toc", "--file-align=odd"}, 7},
      {{"--toc", "--file-align=sheet", "--booklet"}, 4}, // the seven on four sides
      {{"--toc", "--file-align=odd", "--pages=2-4"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Switches.join(u' ').toStdString());
    const TOutputSnapshot before;
    QString err;
    EXPECT_EQ(
        RunProgram(QStringList{"--printer=" + QueueName} + c.Switches + QStringList{FTree.Path(), "*.txt"},
                   err),
        0)
        << err.toStdString();
    const QString pdf = before.WaitForNew();
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF in " << OutputDir.toStdString();
    EXPECT_EQ(PdfPages(pdf), c.Sheets);
    if (c.Switches.first().startsWith("--underlay")) {
      QTemporaryDir dir;
      RunTool(QStringLiteral("pdftoppm"),
              {"-gray", "-r", "30", "-f", "1", "-l", "1", "-singlefile", pdf, dir.filePath("sheet")});
      const QImage sheet(dir.filePath("sheet.pgm"));
      ASSERT_FALSE(sheet.isNull());
      int grey = 0;
      for (int y = sheet.height() / 4; y < sheet.height() * 3 / 4; ++y)
        for (int x = sheet.width() / 4; x < sheet.width() * 3 / 4; ++x)
          grey += qGray(sheet.pixel(x, y)) > 150 && qGray(sheet.pixel(x, y)) < 240;
      EXPECT_GT(grey, 50);
    }
    QFile::remove(pdf);
  }
}
