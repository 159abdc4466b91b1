// Input that never ends, devices, many pipes and signals: the batch mode's work stays
// bounded, and nothing it makes outlives it, however it ends.

#include "main/BatchPrint.h"
#include "engine/FileMan.h"
#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "platform/Printer.h"
#include "printer/QtPrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char* const Settings = "[JConvert]\nDllIndex=1\nConvType=0\n[FileList]\nSortColumn=0\nSortGrouped=1\n"
                             "[Format]\nPrintDate=0\n";

QString ProgramPath() {
  return QCoreApplication::applicationDirPath() + "/Tessaline";
}

QStringList EntriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name);
}

// The temporary folder of this process for the length of a scope.
class TScopedTempDir {
public:
  explicit TScopedTempDir(const QString& dir)
      : FFormer(qgetenv("TMPDIR")), FHad(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", QFile::encodeName(dir));
  }
  ~TScopedTempDir() {
    if (FHad)
      qputenv("TMPDIR", FFormer);
    else
      qunsetenv("TMPDIR");
  }

private:
  QByteArray FFormer;
  bool FHad;
};

class HostileInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteBytes(FIni.filePath("Tessaline.ini"), Settings);
    FTree.Bytes("a.txt", "the first file\n");
    QDir().mkpath(FConfig.filePath("Tessaline"));
    WriteBytes(FConfig.filePath("Tessaline/Tessaline.ini"), Settings);
    FEnv = HeadlessEnvironment(FConfig.path(), FRuntime.path());
    FEnv.insert("TMPDIR", FTemp.path());
  }

  static bool Built() { return QFileInfo(ProgramPath()).isExecutable(); }

  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TFileTree FTree;
  QTemporaryDir FConfig;
  QTemporaryDir FRuntime;
  QTemporaryDir FTemp; // the program's temporary folder
  QProcessEnvironment FEnv;
};

std::unique_ptr<TPrinter> MakePdfPrinter(const QString& file, const QString& shownName) {
  auto printer = TQtPrinter::CreatePdfPrinter(file, 600);
  printer->SetShownFileName(shownName);
  return printer;
}

// Writes a line into each FIFO as soon as a reader opens it, never blocking: a
// program that ends before it opens one leaves that writer to give up.
class TFifoWriters {
public:
  TFifoWriters(const QStringList& fifos, const std::string& line) {
    for (const QString& fifo : fifos)
      FThreads.emplace_back([this, path = EncodeFileName(fifo), line] {
        while (!FStop.load()) {
          const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd < 0) {
            QThread::usleep(500);
            continue;
          }
          ::fcntl(fd, F_SETFL, 0);
          [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
          ::close(fd);
          return;
        }
      });
  }
  ~TFifoWriters() {
    FStop.store(true);
    for (std::thread& t : FThreads)
      t.join();
  }

private:
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
};

} // namespace

// Standard input is copied into the temporary folder up to a limit, and a stream
// longer than that is an error naming the limit, for printing and for --list alike;
// the part copied goes at once.
TEST_F(HostileInputTest, AStreamIsCopiedOnlyUpToItsLimit) {
  const TScopedTempDir temp(FTemp.path());
  const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  const QString pdf = FTree.Abs("out.pdf");
  const QString expected = Format(Str::BatchStreamTooLarge(), {Str::StandardInputTitle(), "1"});
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "--list" : "--print-to");
    TBatchPrint batch;
    batch.InputFd = zero;
    batch.StreamLimit = 1 << 20;
    QString message;
    try {
      const TBatchRequest request =
          TBatchRequest::Parse({list ? QString("--list") : "--print-to=" + pdf, "-"});
      if (list) {
        TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(FTree.Abs("list.pdf"), 600));
        TBatchResult result;
        batch.ListFiles(request, scoped.Get(), result);
      } else {
        batch.RunToPdf(request, pdf, MakePdfPrinter);
      }
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, expected);
    EXPECT_EQ(EntriesOf(FTemp.path()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
  ::close(zero);
}

// A device named as a file is refused before it is opened, as a mistake of the
// command line; read through "-" it is bounded like any stream.
TEST_F(HostileInputTest, ADeviceIsReadOnlyThroughStandardInput) {
  if (!Built()) GTEST_SKIP() << "the program is not built";
  const QString pdf = FTree.Abs("out.pdf");
  for (const QString& device : {QString("/dev/zero"), QString("/dev/urandom")}) {
    for (const QString& target : {"--print-to=" + pdf, QString("--list")}) {
      SCOPED_TRACE((device + " " + target).toStdString());
      QProcess p;
      p.setProcessEnvironment(FEnv);
      p.setWorkingDirectory(FTree.Path());
      p.start(ProgramPath(), {target, "a.txt", device});
      ASSERT_TRUE(p.waitForFinished(60000));
      EXPECT_EQ(p.exitCode(), ecUsage);
      EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()),
                "Tessaline: " + Format(Str::BatchDeviceRefused(), {device, device}) + u'\n');
      EXPECT_FALSE(QFileInfo::exists(pdf));
      EXPECT_EQ(EntriesOf(FTemp.path()), QStringList());
    }
  }
}

// On a small file system standard input without end stops well before the disk is
// full, with a message that names the folder and what it leaves free.
TEST_F(HostileInputTest, StandardInputNeverFillsItsTemporaryFolder) {
  if (!Built()) GTEST_SKIP() << "the program is not built";
  const QByteArray mountPoint = QFile::encodeName(FTemp.path());
  if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const QString pdf = FTree.Abs("out.pdf");
  for (const QString& target : {"--print-to=" + pdf, QString("--list")}) {
    SCOPED_TRACE(target.toStdString());
    QProcess p;
    p.setProcessEnvironment(FEnv);
    p.setWorkingDirectory(FTree.Path());
    p.setStandardInputFile("/dev/zero");
    p.start(ProgramPath(), {target, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), ecError);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QString head = Format(Str::BatchStreamNoRoom(), {Str::StandardInputTitle(), FTemp.path(), "@", "@"})
                             .section(u'@', 0, 0);
    EXPECT_TRUE(err.startsWith("Tessaline: " + head)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(EntriesOf(FTemp.path()), QStringList());
  }
  ::umount2(mountPoint.constData(), MNT_DETACH);
}

// However many pipes a job reads, a signal removes every copy and the folder that
// held them: while it waits for the last pipe, and while it writes the PDF beside
// its target.
TEST_F(HostileInputTest, ASignalLeavesNothingOfManyPipes) {
  if (!Built()) GTEST_SKIP() << "the program is not built";
  constexpr int Pipes = 20;
  QStringList fifos;
  for (int i = 0; i < Pipes + 1; ++i) {
    const QString fifo = FTree.Abs(QString::asprintf("pipe%02d", i));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    fifos << fifo;
  }
  // Enough to print for a while after the pipes.
  for (int i = 0; i < 300; ++i)
    FTree.Bytes(QString::asprintf("many/f%03d.txt", i), std::string(4000, 'x') + "\n");
  const QString pdf = FTree.Abs("out.pdf");
  for (const bool printing : {false, true}) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU}) {
      SCOPED_TRACE(std::string(printing ? "printing " : "reading the pipes ") + strsignal(signal));
      // Reading: the last pipe has no writer, so the job waits there with every other
      // pipe copied. Printing: every pipe is written, then a folder is printed.
      const QStringList fed = printing ? fifos : fifos.mid(0, Pipes);
      const TFifoWriters writers(fed, "from a pipe\n");
      QProcess p;
      p.setProcessEnvironment(FEnv);
      p.setWorkingDirectory(FTree.Path());
      p.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
      });
      p.start(ProgramPath(), QStringList{"--print-to=" + pdf} + fifos + QStringList{"many", "*.txt"});
      const auto begun = [&] {
        if (printing) {
          const QStringList work = QDir(FTree.Path()).entryList({".out.pdf.*"}, QDir::Files | QDir::Hidden);
          return !work.isEmpty() && QFileInfo(FTree.Abs(work.first())).size() > 0;
        }
        const QStringList spool = QDir(FTemp.path()).entryList({"Tessaline-*"}, QDir::Dirs);
        return !spool.isEmpty() && QDir(FTemp.filePath(spool.first())).entryList(QDir::Files).size() == Pipes;
      };
      ASSERT_TRUE(ReachedWhileRunning(p, begun)) << "the job did not get there";
      ::kill(static_cast<pid_t>(p.processId()), signal);
      ASSERT_TRUE(p.waitForFinished(60000));
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
      EXPECT_EQ(EntriesOf(FTemp.path()), QStringList());
      const QStringList hidden = EntriesOf(FTree.Path()).filter(QRegularExpression("^\\."));
      EXPECT_EQ(hidden, QStringList());
      EXPECT_FALSE(QFileInfo::exists(pdf));
    }
  }
}

// A file of the listing that is removed, replaced or changed while the job runs is
// reported with its reason and left out, and the job goes on: every other file is
// printed, whole, and the exit code tells that something is missing.
TEST_F(HostileInputTest, AFileLostWhileTheJobRunsIsLeftOutAndTheJobGoesOn) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
  const QString lost = FTree.Abs("d.txt");
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    QString Reason;
    // Before its scan a file that changed is simply read as it now is.
    bool BeforeScanToo = true;
  };
  const TCase cases[] = {
      {"removed", [&] { QFile::remove(lost); }, SystemErrorText(ENOENT)},
      {"replaced by a directory",
       [&] {
         QFile::remove(lost);
         QDir().mkdir(lost);
       },
       SystemErrorText(EISDIR)},
      {"replaced by a FIFO",
       [&] {
         QFile::remove(lost);
         ::mkfifo(QFile::encodeName(lost).constData(), 0600);
       },
       Str::NotARegularFile()},
      {"cut short", [&] { QFile::resize(lost, 10); }, Str::FileChangedSinceScan(), false},
      {"rewritten", [&] { WriteBytes(lost, "something else entirely\n"); }, Str::FileChangedSinceScan(),
       false},
  };
  const QString pdf = FTree.Abs("out.pdf");
  for (const TCase& c : cases) {
    for (const bool whileDrawing : {false, true}) {
      if (!whileDrawing && !c.BeforeScanToo) continue;
      SCOPED_TRACE(std::string(c.Name) +
                   (whileDrawing ? " while the pages are drawn" : " before the layout"));
      QDir(lost).removeRecursively();
      QFile::remove(lost);
      QFile::remove(pdf);
      FTree.Bytes("b.txt", "the second file\n");
      FTree.Bytes("c.txt", "the third file\n");
      FTree.Bytes("d.txt", "the fourth file, which goes\n");
      TBatchPrint batch;
      QStringList errors;
      bool changed = false;
      batch.Report = [&](const QString& line, TReportKind kind) {
        if (kind == rkError) errors << line;
        if (!changed && whileDrawing && line == Format(Str::BatchPage(), {2, 4})) {
          changed = true;
          c.Change();
        }
      };
      if (!whileDrawing)
        batch.Progress = [&](const TBatchProgress& p) {
          // Listed, and about to be scanned.
          if (!changed && p.FilesScanned == 0) {
            changed = true;
            c.Change();
          }
        };
      const TBatchResult r = batch.RunToPdf(
          TBatchRequest::Parse({"--print-to=" + pdf, FTree.Path(), "*.txt"}), pdf, MakePdfPrinter);
      EXPECT_TRUE(changed);
      EXPECT_EQ(r.ExitCode(), ecIncomplete);
      EXPECT_EQ(r.UnreadableFiles, 1);
      EXPECT_EQ(r.Files, 3);
      EXPECT_EQ(errors, QStringList({Format(Str::BatchUnreadableFile(), {lost, c.Reason}),
                                     Format(Str::BatchUnreadableCount(), {1})}));
      EXPECT_TRUE(IsCompletePdf(pdf));
      const QString text = PdfText(pdf);
      EXPECT_TRUE(text.contains("the first file") && text.contains("the second file") &&
                  text.contains("the third file"))
          << text.toStdString();
      EXPECT_FALSE(text.contains("fourth")) << text.toStdString();
      EXPECT_FALSE(text.contains("something else")) << text.toStdString();
    }
  }
  QDir(lost).removeRecursively();
  QFile::remove(lost);
}

// An empty list through xargs runs the program with no input at all: that prints
// nothing, and says so, rather than the directory the window would start in.
TEST_F(HostileInputTest, NoInputAtAllPrintsNothing) {
  if (!Built()) GTEST_SKIP() << "the program is not built";
  WriteBytes(FConfig.filePath("Tessaline/Tessaline.ini"),
             std::string(Settings) + "[FileList]\nLastDirectory=" + FTree.Path().toStdString() + "\n");
  const QString pdf = FTemp.filePath("review.pdf");
  // Nothing named reads standard input, as xargs gives it an empty one: the last
  // directory is never printed, and no PDF is written.
  for (const QStringList& args :
       {QStringList{"--print-to=" + pdf}, QStringList{"--print-to=" + pdf, "-R"}, QStringList{"--list"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess p;
    p.setProcessEnvironment(FEnv);
    p.setWorkingDirectory(FTree.Path());
    p.start(ProgramPath(), args);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), ecError) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(p.readAllStandardOutput().contains(FTree.Path().toLocal8Bit()));
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}
