#pragma once
// The batch mode: "Tessaline --print-to=FILE.pdf [arguments]" or
// "--printer=NAME [arguments]" starts exactly as the main window would (settings,
// command line, filter, exclusion masks, sort order), prints the ticked files
// without a page limit and ends, without a window and without a display.

#include "conv/InputFormat.h"
#include "engine/PrintJob.h"
#include "main/FileListSettings.h"
#include "platform/SysUtils.h"
#include "settings/SettingOverrides.h"

#include <QPageSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EInputFileLost;
class TFileMan;
class TPrintOptions;
class TPrintDocument;
class TPrinter;

// A command line that cannot be run as it stands (a switch without its value, an
// unknown settings key, a value a key cannot take). The program ends with 2 before
// anything is read or written.
TESS_EXCEPTION_CLASS(EBatchUsage, Exception);

struct TBatchRequest {
  QString PdfFile;     // --print-to=
  QString PrinterName; // --printer=
  // --print: the default queue ($LPDEST, $PRINTER, the CUPS default), which the
  // program looks up into PrinterName.
  bool DefaultPrinter = false;
  TStartupArgs Args;   // the switches R and NR and the parameters, as the window takes them
  // The parameters in order: files, directories, masks and "-" for standard input.
  QStringList Inputs;
  // --title=: the name of the PDF and of the job, and the name standard input is
  // printed under; without it, the job's usual title and "標準入力".
  QString Title;
  bool TitleGiven = false;
  QString SettingsFile;                       // --settings=: read instead of the user's file
  std::vector<TSettingOverride> Overrides;    // --set and the switches that spell one
  std::optional<QPageSize::PageSizeId> Paper; // --paper=
  bool Landscape = false;
  bool Portrait = false;  // --portrait: also where the queue or the settings would turn the paper
  QStringList JobOptions; // -o, for a queue
  int Copies = 0;         // --copies=, for a queue; 0: the queue's own
  TPageRange Pages;       // --pages=
  bool ListOnly = false;  // --list
  bool Quiet = false;     // --quiet
  bool Verbose = false;   // --verbose: what goes on, also where nobody watches
  // Names came from --files-from or --files0-from: an empty list is nothing to print,
  // never a reason to read standard input.
  bool NamesListed = false;
  // Standard input is printed because nothing was named.
  bool InputImplicit = false;

  bool IsBatch() const { return !PdfFile.isEmpty() || !PrinterName.isEmpty() || DefaultPrinter || ListOnly; }
  bool ToQueue() const { return !PrinterName.isEmpty() || DefaultPrinter; }
  // Takes the batch switches out of the arguments. Raises an EBatchUsage naming what is
  // wrong: a switch without its value or with one it cannot take, both targets at
  // once, a switch of the batch mode without a target.
  static TBatchRequest Parse(const QStringList& arguments);
  // The request of a plain listing: the arguments as the window takes them.
  static TBatchRequest FromArgs(const TStartupArgs& args);
  // Whether the arguments ask for the batch mode at all.
  static bool Wanted(const QStringList& arguments);
  // With no file or directory named, standard input is what is printed, unless it is
  // a terminal: then nobody is going to type a document, and EBatchUsage says what
  // the program wants.
  void TakeStandardInput(bool inputIsTerminal);
  // The PDF goes to standard output (--print-to=- or -o -).
  bool ToStandardOutput() const { return PdfFile == QLatin1String("-"); }
};

// The exit codes of the batch mode, one table.
enum TExitCode : int {
  ecPrinted = 0,    // every listed file was printed
  ecError = 1,      // nothing was written (an older PDF is kept)
  ecUsage = 2,      // a command line that cannot be run
  ecIncomplete = 3, // printed, but some input was skipped or could not be read whole
};

struct TBatchResult {
  int Files = 0; // printed
  int Pages = 0;
  // Files and directories that could not be read; each was reported and left out.
  int UnreadableFiles = 0;
  int UnreadableDirs = 0;
  // Characters of UTF-8 and UTF-16 files that Shift_JIS lacks, printed as marks,
  // and the files that held them; each file was reported.
  std::int64_t ReplacedChars = 0;
  int FilesWithReplacedChars = 0;
  // Files that look binary, left out; compressed files whose text broke off, printed
  // as far as it went.
  int BinaryFiles = 0;
  int BrokenFiles = 0;
  bool Complete() const {
    return UnreadableFiles == 0 && UnreadableDirs == 0 && BinaryFiles == 0 && BrokenFiles == 0;
  }
  TExitCode ExitCode() const { return Complete() ? ecPrinted : ecIncomplete; }
};

// What a report line is, so that the program can decide where it goes: errors
// always, warnings and the summary unless quiet, the rest only on a terminal.
enum TReportKind : int { rkInfo = 0, rkProgress = 1, rkSummary = 2, rkWarning = 3, rkError = 4 };

// Where a job stands: files scanned of the files, pages printed of the pages, and the
// file at hand.
struct TBatchProgress {
  int FilesScanned = 0;
  int Files = 0;
  int PagesPrinted = 0;
  int Pages = 0; // 0 until the pages are counted
  QString File;
};

// One file of --list.
struct TBatchListEntry {
  QString Path; // as it is printed in the header
  QString Encoding; // "binary" for a file that looks binary and was left out
  int Lines = 0;
  int Pages = 0;
  int FirstPage = 0;
};

class TBatchPrint {
public:
  // Where messages go, a line at a time (the program writes them to standard error).
  std::function<void(const QString& line, TReportKind kind)> Report;
  // Called as files are scanned and pages printed; when it is set, every file is
  // scanned before the first page so that the count is known.
  std::function<void(const TBatchProgress& progress)> Progress;
  // What "-" reads: standard input unless a test gives another descriptor.
  int InputFd = 0;
  // The most that one stream (standard input, a pipe) is copied into the temporary
  // folder, 2 GiB: a printout of more is no printout. A longer stream is an error
  // naming the limit, as is one that would leave its folder's disk nearly full.
  static constexpr std::int64_t MaxStreamBytes = (std::int64_t{1} << 31) - 1;
  std::int64_t StreamLimit = MaxStreamBytes;

  // Makes the PDF printer that writes file; its messages name shownName.
  using TPdfPrinterMaker =
      std::function<std::unique_ptr<TPrinter>(const QString& file, const QString& shownName)>;

  // Lists and prints on printer, which must be the current printer. Raises an
  // Exception with the message on any error.
  TBatchResult Run(const TBatchRequest& request, TPrinter& printer);
  TBatchResult Run(const TStartupArgs& args, TPrinter& printer) {
    return Run(TBatchRequest::FromArgs(args), printer);
  }
  // Lists and prints into pdfFile, which is never listed as an input. The PDF
  // replaces pdfFile only when the job has ended well; on any error pdfFile stays
  // as it was and an Exception carries the message. The printer is current for
  // the length of the job.
  TBatchResult RunToPdf(const TBatchRequest& request, const QString& pdfFile,
                        const TPdfPrinterMaker& makePrinter);
  TBatchResult RunToPdf(const TStartupArgs& args, const QString& pdfFile,
                        const TPdfPrinterMaker& makePrinter) {
    return RunToPdf(TBatchRequest::FromArgs(args), pdfFile, makePrinter);
  }
  // What Run would print on printer, one entry a file, without printing; result
  // counts what could not be read.
  std::vector<TBatchListEntry> ListFiles(const TBatchRequest& request, TPrinter& printer, TBatchResult& result);

private:
  struct TJob;
  void List(TJob& job, const TBatchRequest& request, const QString& pdfFile);
  QString ReadStream(TJob& job, const QString& path);
  // Whether a file to be printed can be read and is text (or binary text is asked
  // for); what is left out is reported and counted. A file that cannot be read at all
  // gives its errno.
  int CheckInput(TJob& job, const QString& path, bool& binary, const QString& shown = {});
  // The same on a head already read.
  int CheckHead(TJob& job, const QString& path, TInputHead head, bool& binary, const QString& shown = {});
  static std::int64_t HeadSize(const TJob& job);
  // The heads of a listing's files are read this many at a time, on so many threads:
  // a few, on a machine that others share too.
  static constexpr qsizetype HeadBatch = 512;
  static int HeadThreads();
  std::unique_ptr<TPrintDocument> BuildDocument(TJob& job, TPrinter& printer, const TBatchRequest& request);
  void Print(TJob& job, TPrinter& printer, const TBatchRequest& request);
  // Leaves out a file that could not be read again, reporting it with its reason.
  void DropLostFile(TJob& job, const EInputFileLost& lost);
  static void VerifyFiles(TPrintDocument& doc);
  static void CheckSomeFileHasPages(TPrintDocument& doc);
  void ReportLine(const QString& line, TReportKind kind = rkInfo) const;
  void ReportDone(const TJob& job) const;
};

// The name of the encoding a file is read in (it is scanned if it was not): "UTF-8",
// "Shift_JIS", "windows-1252", ...; a compressed file adds its compression: "UTF-8 (gzip)".
QString EncodingName(TFileMan& files, int index);

// One line for the status bar on the characters of the files scanned so far that
// print as marks, naming the files; empty when there are none.
QString ReplacedCharsSummary(const TFileMan& files);

// One line for each font of the options that prints in another face than its own,
// naming both; empty when every font prints as itself.
QStringList FontSubstitutions(const TPrintOptions& options);

// The text with every control character shown as an escape (\x1b, \r, \t, \u202e
// for the direction overrides), so that a file name cannot move the cursor, clear
// the terminal or disguise itself where the text is written out.
QString EscapeControls(const QString& text);
