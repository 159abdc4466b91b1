// The program entry: the application with its title and help file, then the main
// window until it closes; or, with --print-to / --printer, the batch mode without
// any window.
#include "ui/Application.h"
#include "main/BatchPrint.h"
#include "main/CommandLine.h"
#include "main/SettingsListing.h"
#include "conv/FileConv.h"
#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "platform/SignalCleanup.h"
#include "platform/Font.h"
#include "platform/IniFile.h"
#include "engine/FrmPrint.h"
#include "engine/StartPrinter.h"
#include "main/FrmMain.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtPrinter.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"
#include "platform/Translations.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPrinterInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <clocale>
#include <csignal>
#include <langinfo.h>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args.append(DecodeFileName(argv[i]));
  return args;
}

// The command line speaks the language of the locale's messages, named as POSIX
// ranks the variables (whether or not that locale is installed), and writes in the
// encoding of its characters.
void ChooseCommandLineLanguage() {
  std::setlocale(LC_ALL, "");
  QByteArray name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = qgetenv(variable);
    if (!name.isEmpty()) break;
  }
  Str::CommandLineInEnglish() = !name.startsWith("ja");
}

QByteArray InLocaleEncoding(const QString& text) {
  // UTF-8, or the C locale, which the toolkit treats as UTF-8 too.
  static const std::optional<QStringConverter::Encoding> utf8 = [] {
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper();
    return codeset == "UTF-8" || codeset == "UTF8" || codeset == "ANSI_X3.4-1968"
               ? std::optional(QStringConverter::Utf8)
               : std::nullopt;
  }();
  if (utf8) return text.toUtf8();
  QStringEncoder encoder(nl_langinfo(CODESET));
  if (!encoder.isValid()) return text.toUtf8();
  return encoder.encode(text);
}

// False when the text did not get out whole (a full disk, /dev/full, a closed pipe).
bool WriteTo(std::FILE* stream, const QString& text) {
  const QByteArray bytes = InLocaleEncoding(text);
  const std::size_t written =
      std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  return std::fflush(stream) == 0 && written == static_cast<std::size_t>(bytes.size()) &&
         !std::ferror(stream);
}

void WriteError(const QString& text) {
  WriteTo(stderr, text);
}

// What a run writes on standard output, or exit 1 and the reason where it could not.
int WriteOutput(const QString& text) {
  if (WriteTo(stdout, text)) return ecPrinted;
  const int code = errno;
  WriteError(QStringLiteral("Tessaline: ") + Format(Str::CannotWriteOutput(), {SystemErrorText(code)}) +
             u'\n');
  return ecError;
}

// Copies the finished PDF to standard output: written to a file first, so that a job
// that fails sends no half document down the pipe, and so that the writer can go
// back in its file.
void CopyToStandardOutput(const QString& file) {
  const int in = ::open(EncodeFileName(file).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw Exception(Format(Str::CannotWriteOutput(), {SystemErrorText(errno)}));
  std::vector<char> buffer(1 << 16);
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(STDOUT_FILENO, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        error = w < 0 ? errno : ENOSPC;
      else
        done += w;
    }
    if (error != 0) break;
  }
  ::close(in);
  if (error != 0) throw Exception(Format(Str::CannotWriteOutput(), {SystemErrorText(error)}));
}

// Qt's own diagnostics (a missing runtime folder, a plugin's complaint) are no
// business of a script reading our standard error: only what would end the program
// is passed on, as our error.
void BatchMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    WriteError(QStringLiteral("Tessaline: ") + EscapeControls(message) + u'\n');
}

// The queue lp would print on: $LPDEST, $PRINTER, then the default of CUPS (and of
// the user's lpoptions).
QString DefaultQueue() {
  for (const char* variable : {"LPDEST", "PRINTER"})
    if (const QString name = qEnvironmentVariable(variable); !name.isEmpty()) return name;
  const QString name = QPrinterInfo::defaultPrinterName();
  if (name.isEmpty()) {
    if (const QString server = PrintServerProblem(); !server.isEmpty()) throw Exception(server);
    throw Exception(Str::BatchNoDefaultPrinter());
  }
  return name;
}

// The printer of a queue, with the job's copies and options.
std::unique_ptr<TQtPrinter> QueuePrinter(const TBatchRequest& request) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(request.PrinterName);
  if (info.isNull()) {
    // With no server to ask, no queue is known: that is not a queue that is not there.
    if (const QString server = PrintServerProblem(); !server.isEmpty())
      throw Exception(Format(Str::QueueWithProblem(), {request.PrinterName, server}));
    throw Exception(Format(Str::PrinterNotFound(), {request.PrinterName}));
  }
  auto qprinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (request.Copies > 0) qprinter->setCopyCount(request.Copies);
  auto printer = std::make_unique<TQtPrinter>(std::move(qprinter));
  printer->SetJobOptions(request.JobOptions);
  return printer;
}

// A settings file named for the run must be there and readable: a run without the
// settings it asked for would print something else. Only a regular file of a
// settings file's size is one: a directory, a FIFO or a device named there is a
// mistake of the command line.
void CheckSettingsFile(const QString& file) {
  if (file.isEmpty()) return;
  QByteArray unused;
  int code = 0;
  switch (ReadIniFileBytes(file, unused, code, false)) {
  case ifOk:
    return;
  case ifUnreadable:
    throw Exception(Format(Str::BatchSettingsFile(), {file, SystemErrorText(code)}));
  case ifNotRegular:
    throw EBatchUsage(Format(Str::BatchSettingsNotRegular(), {file}));
  case ifTooLarge:
    throw EBatchUsage(Format(Str::BatchSettingsTooLarge(), {file, QString::number(MaxIniFileSize >> 20)}));
  }
}

// The total's pages are the document's, as many as printing it writes.
bool WriteListing(const std::vector<TBatchListEntry>& entries, int pages) {
  QString out;
  int lines = 0;
  for (const TBatchListEntry& e : entries) {
    // A name's control characters would break the line into two.
    out += EscapeControls(e.Path) + u'\t' + e.Encoding + u'\t' + QString::number(e.Lines) + u'\t' +
           QString::number(e.Pages) + u'\t' + QString::number(e.FirstPage) + u'\n';
    lines += e.Lines;
  }
  out += Format(Str::BatchListTotal(), {static_cast<int>(entries.size()), lines, pages}) + u'\n';
  return WriteOutput(out) == ecPrinted;
}

// The exit codes of the batch mode are those of TExitCode.
int RunBatch(char* program, const QStringList& arguments) {
  // No display is needed: fonts and the PDF printer work on the offscreen platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(BatchMessageHandler);
  // A reader that goes away (a pipe closed early) is a write error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // The toolkit gets none of the arguments: they are all ours here.
  int argc = 1;
  char* argv[] = {program, nullptr};
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Tessaline"));
  // Nothing of the toolkit is shown here, but any text of its that reaches a
  // message speaks the message's language.
  if (!Str::CommandLineInEnglish()) InstallToolkitTranslations();
  RegisterFontSubstitutions();
  const bool terminal = ::isatty(STDERR_FILENO);
  bool quiet = false;
  bool progressShown = false;
  // File names reach these lines: their control characters are shown, not obeyed.
  const auto writeLine = [&](const QString& text) {
    // The progress line is cleared, and drawn again with the next step.
    if (progressShown) WriteError(QStringLiteral("\r\x1b[K"));
    progressShown = false;
    WriteError(EscapeControls(text) + u'\n');
  };
  try {
    TBatchRequest request;
    try {
      request = TBatchRequest::Parse(arguments);
      request.TakeStandardInput(::isatty(STDIN_FILENO));
      if (request.ToStandardOutput() && ::isatty(STDOUT_FILENO))
        throw EBatchUsage(Str::BatchStdoutIsTerminal());
    } catch (const EBatchUsage& e) {
      writeLine(QStringLiteral("Tessaline: ") + e.Message());
      return ecUsage;
    }
    quiet = request.Quiet;
    if (request.DefaultPrinter) request.PrinterName = DefaultQueue();
    CheckSettingsFile(request.SettingsFile);
    TBatchPrint batch;
    batch.Report = [&](const QString& line, TReportKind kind) {
      // Errors always; the summary and warnings unless quiet; what goes on only where
      // somebody watches. Page lines are for callers without the progress line.
      if (kind == rkProgress && !request.Verbose) return;
      // Every line says whose it is, as a script's log mixes several programs.
      if (kind == rkError || (!quiet && (kind == rkSummary || kind == rkWarning)) ||
          (!quiet && (terminal || request.Verbose)))
        writeLine(QStringLiteral("Tessaline: ") + line);
    };
    QElapsedTimer shown;
    if (terminal && !quiet && !request.ListOnly) {
      // One line that redraws itself, at most a few times a second.
      batch.Progress = [&](const TBatchProgress& p) {
        const bool last = p.Pages > 0 && p.PagesPrinted == p.Pages;
        if (progressShown && shown.isValid() && shown.elapsed() < 100 && !last) return;
        shown.start();
        const QString line = Format(Str::BatchProgress(), {p.FilesScanned, p.Files, p.PagesPrinted, p.Pages,
                                                           DisplayFileName(p.File)});
        WriteError(QStringLiteral("\rTessaline: ") + EscapeControls(line) + QStringLiteral("\x1b[K"));
        progressShown = true;
      };
    }
    TBatchResult result;
    if (request.ListOnly) {
      std::unique_ptr<TPrinter> printer = request.PrinterName.isEmpty()
                                              ? CreatePdfFilePrinter(QString(), 1200)
                                              : std::unique_ptr<TPrinter>(QueuePrinter(request));
      TPrinter* current = printer.get();
      SetPrinter(std::move(printer));
      const std::vector<TBatchListEntry> entries = batch.ListFiles(request, *current, result);
      const bool written = WriteListing(entries, result.Pages);
      DoneConverters();
      return written ? result.ExitCode() : ecError;
    }
    if (request.ToStandardOutput()) {
      const QTemporaryDir work(QDir::temp().filePath(QStringLiteral("Tessaline-XXXXXX")));
      if (!work.isValid()) throw Exception(Format(Str::CannotWriteOutput(), {work.errorString()}));
      const QString file = work.filePath(QStringLiteral("out.pdf"));
      const TRemoveOnSignal guard(EncodeFileName(file));
      result = batch.RunToPdf(request, file, [](const QString& file, const QString&) {
        return CreatePdfFilePrinter(file, 1200, Str::StandardOutputName());
      });
      CopyToStandardOutput(file);
    } else if (!request.PdfFile.isEmpty()) {
      result = batch.RunToPdf(request, request.PdfFile, [](const QString& file, const QString& shownName) {
        return CreatePdfFilePrinter(file, 1200, shownName);
      });
    } else {
      std::unique_ptr<TQtPrinter> printer = QueuePrinter(request);
      TQtPrinter* current = printer.get();
      SetPrinter(std::move(printer));
      result = batch.Run(request, *current);
      if (progressShown) WriteError(QStringLiteral("\r\x1b[K"));
      progressShown = false;
      // As lp says it, for a script that follows or cancels the job.
      if (!quiet && current->LastJobId() > 0 &&
          WriteOutput(
              Format(Str::BatchRequestId(), {request.PrinterName, current->LastJobId(), result.Files}) +
              u'\n') != ecPrinted)
        return ecError;
    }
    if (progressShown) WriteError(QStringLiteral("\r\x1b[K"));
    DoneConverters();
    return result.ExitCode();
  } catch (const EBatchUsage& e) {
    // Found only once the names are looked at (a mask with no directory before it).
    writeLine(QStringLiteral("Tessaline: ") + e.Message());
    return ecUsage;
  } catch (const Exception& e) {
    writeLine(QStringLiteral("Tessaline: ") + e.Message());
  } catch (const std::exception& e) {
    writeLine(QStringLiteral("Tessaline: ") + QString::fromLocal8Bit(e.what()));
  }
  return ecError;
}

// --list-keys: every key with the value a run with these settings gives it. The
// switches that choose settings (--settings, --set and the spellings of one) count,
// as in a run; nothing is written.
int ListKeys(char* program, const QStringList& arguments) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(BatchMessageHandler);
  int argc = 1;
  char* argv[] = {program, nullptr};
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Tessaline"));
  RegisterFontSubstitutions();
  QStringList switches = arguments;
  switches.removeAll(QStringLiteral("--list-keys"));
  try {
    const TBatchRequest request = TBatchRequest::Parse(switches + QStringList{QStringLiteral("--list")});
    CheckSettingsFile(request.SettingsFile);
    const QString text = SettingsListing(request.SettingsFile, request.Overrides);
    DoneConverters();
    return WriteOutput(text);
  } catch (const EBatchUsage& e) {
    WriteError(QStringLiteral("Tessaline: ") + EscapeControls(e.Message()) + u'\n');
    return ecUsage;
  } catch (const Exception& e) {
    WriteError(QStringLiteral("Tessaline: ") + EscapeControls(e.Message()) + u'\n');
  }
  return ecError;
}

} // namespace

int main(int argc, char** argv) {
  // A write beyond the file size limit fails with EFBIG and is reported like a full
  // disk, instead of ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  ChooseCommandLineLanguage();
  // --help and --version answer without a display; a switch the program does not
  // know is an error, never a window.
  const TCommandLine command = TCommandLine::Parse(ArgumentsOf(argc, argv));
  switch (command.Action) {
  case TCommandAction::Help:
    return WriteOutput(TCommandLine::Usage());
  case TCommandAction::Version:
    return WriteOutput(TCommandLine::VersionText() + u'\n');
  case TCommandAction::ListKeys:
    return ListKeys(argv[0], command.Arguments);
  case TCommandAction::ListLanguages: {
    // The program's own definitions are found from where it lies.
    int coreArgc = 1;
    QCoreApplication core(coreArgc, argv);
    return WriteOutput(TCommandLine::LanguagesText());
  }
  case TCommandAction::Error:
    WriteError(QStringLiteral("Tessaline: ") + EscapeControls(command.Message) + u'\n');
    return ecUsage;
  case TCommandAction::Run:
    break;
  }
  if (command.Batch) return RunBatch(argv[0], command.Arguments);
  // The window speaks Japanese whatever the locale.
  Str::CommandLineInEnglish() = false;

  // The toolkit sees its own switches and nothing else.
  std::vector<QByteArray> toolkitBytes{QByteArray(argv[0])};
  for (const QString& a : command.Toolkit)
    toolkitBytes.push_back(EncodeFileName(a));
  std::vector<char*> toolkitArgv;
  for (QByteArray& bytes : toolkitBytes)
    toolkitArgv.push_back(bytes.data());
  toolkitArgv.push_back(nullptr);
  int toolkitArgc = static_cast<int>(toolkitBytes.size());
  TApplication app(toolkitArgc, toolkitArgv.data());
  TApplication::setApplicationName(QStringLiteral("Tessaline"));
  app.setProperty("HelpFile", QStringLiteral("Tessaline.hlp"));
  TApplication::setWindowIcon(ApplicationIcon());
  InstallToolkitTranslations();
  RegisterFontSubstitutions();
  ChooseIconTheme();
  ChooseInterfaceFont();
  // The printer the print dialog confirmed last, else the system's default printer or
  // the built-in PDF printer writing into the documents folder.
  SetPrinter(CreateStartPrinter());
  // Our arguments, with file names kept as their bytes.
  TForm_Main window(command.Arguments);
  window.show();
  const int result = TApplication::exec();
  // The converters and their library go before the application object.
  DoneConverters();
  SetPrinter(nullptr);
  return result;
}
