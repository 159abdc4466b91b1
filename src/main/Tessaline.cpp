// The program entry: the application with its title and help file, then the main
// window until it closes; or, with --print-to / --printer, the batch mode without
// any window.
#include "ui/Application.h"
#include "main/BatchPrint.h"
#include "main/CommandLine.h"
#include "conv/FileConv.h"
#include "platform/FileName.h"
#include "platform/Font.h"
#include "engine/FrmPrint.h"
#include "main/FrmMain.h"
#include "platform/PdfFilePrinter.h"
#include "platform/QtPrinter.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"
#include "platform/Translations.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPrinterInfo>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args.append(DecodeFileName(argv[i]));
  return args;
}

void WriteTo(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

void WriteError(const QString& text) {
  WriteTo(stderr, text);
}

// Exit codes of the batch mode: 0 printed, 1 an error (an older PDF is kept), 2
// printed but some files or folders could not be read.
int RunBatch(int argc, char** argv) {
  // No display is needed: fonts and the PDF printer work on the offscreen platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A reader that goes away (a pipe closed early) is a write error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Tessaline"));
  // Nothing of the toolkit is shown here, but any text of its that reaches a
  // message is Japanese as in the window.
  InstallToolkitTranslations();
  RegisterFontSubstitutions();
  const bool terminal = ::isatty(STDERR_FILENO);
  bool progressShown = false;
  // File names reach these lines: their control characters are shown, not obeyed.
  const auto writeLine = [&](const QString& text) {
    if (progressShown) WriteError(QStringLiteral("\n"));
    progressShown = false;
    WriteError(EscapeControls(text) + u'\n');
  };
  try {
    const TBatchRequest request = TBatchRequest::Parse(ArgumentsOf(argc, argv));
    TBatchPrint batch;
    batch.Report = [&](const QString& line, bool progress) {
      // On a terminal the page counter overwrites itself; in a log it is one line a page.
      if (progress && terminal) {
        WriteError(u'\r' + EscapeControls(line));
        progressShown = true;
        return;
      }
      writeLine(line);
    };
    TBatchResult result;
    if (!request.PdfFile.isEmpty()) {
      result =
          batch.RunToPdf(request.Args, request.PdfFile, [](const QString& file, const QString& shownName) {
            return CreatePdfFilePrinter(file, 1200, shownName);
          });
    } else {
      const QPrinterInfo info = QPrinterInfo::printerInfo(request.PrinterName);
      if (info.isNull()) throw Exception(Format(Str::PrinterNotFound(), {request.PrinterName}));
      auto printer = std::make_unique<TQtPrinter>(std::make_unique<QPrinter>(info, QPrinter::HighResolution));
      TQtPrinter* current = printer.get();
      SetPrinter(std::move(printer));
      result = batch.Run(request.Args, *current);
    }
    DoneConverters();
    return result.Complete() ? 0 : 2;
  } catch (const Exception& e) {
    writeLine(QStringLiteral("Tessaline: ") + e.Message());
  } catch (const std::exception& e) {
    writeLine(QStringLiteral("Tessaline: ") + QString::fromLocal8Bit(e.what()));
  }
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  // A write beyond the file size limit fails with EFBIG and is reported like a full
  // disk, instead of ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // --help and --version answer without a display; a switch the program does not
  // know is an error, never a window.
  const TCommandLine command = TCommandLine::Parse(ArgumentsOf(argc, argv));
  switch (command.Action) {
  case TCommandAction::Help:
    WriteTo(stdout, TCommandLine::Usage());
    return 0;
  case TCommandAction::Version:
    WriteTo(stdout, TCommandLine::VersionText() + u'\n');
    return 0;
  case TCommandAction::Error:
    WriteError(QStringLiteral("Tessaline: ") + EscapeControls(command.Message) + u'\n');
    return 2;
  case TCommandAction::Run:
    break;
  }
  if (TBatchRequest::Wanted(ArgumentsOf(argc, argv))) return RunBatch(argc, argv);

  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("Tessaline"));
  app.setProperty("HelpFile", QStringLiteral("Tessaline.hlp"));
  QIcon icon;
  for (const char* name : {":/icons/Tessaline.png", ":/icons/Tessaline-48.png", ":/icons/Tessaline-128.png"})
    icon.addFile(QString::fromLatin1(name));
  TApplication::setWindowIcon(icon);
  InstallToolkitTranslations();
  RegisterFontSubstitutions();
  ChooseIconTheme();
  ChooseInterfaceFont();
  // The printer the print dialog confirmed last, else the system's default printer or
  // the built-in PDF printer writing into the documents folder.
  SetPrinter(CreateStartPrinter());
  // The arguments Qt has not taken, with file names kept as their bytes.
  TForm_Main window(ArgumentsOf(argc, argv));
  window.show();
  const int result = TApplication::exec();
  // The converters and their library go before the application object.
  DoneConverters();
  SetPrinter(nullptr);
  return result;
}
