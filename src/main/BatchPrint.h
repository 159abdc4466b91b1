#pragma once
// The batch mode: "Tessaline --print-to=FILE.pdf [arguments]" or
// "--printer=NAME [arguments]" starts exactly as the main window would (settings,
// command line, filter, exclusion masks, sort order), prints the ticked files
// without a page limit and ends, without a window and without a display.

#include "main/FileListSettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TFileMan;
class TPrintOptions;
class TPrinter;

struct TBatchRequest {
  QString PdfFile;     // --print-to=
  QString PrinterName; // --printer=
  TStartupArgs Args;   // everything else, as the main window would take it

  bool IsBatch() const { return !PdfFile.isEmpty() || !PrinterName.isEmpty(); }
  // Takes the two batch switches out of the arguments. Raises an Exception for a
  // switch without its value or for both switches at once.
  static TBatchRequest Parse(const QStringList& arguments);
  // Whether the arguments ask for the batch mode at all.
  static bool Wanted(const QStringList& arguments);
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
  bool Complete() const { return UnreadableFiles == 0 && UnreadableDirs == 0; }
};

class TBatchPrint {
public:
  // Where progress and messages go (a line at a time; the program writes them to
  // standard error).
  std::function<void(const QString& line, bool progress)> Report;

  // Makes the PDF printer that writes file; its messages name shownName.
  using TPdfPrinterMaker =
      std::function<std::unique_ptr<TPrinter>(const QString& file, const QString& shownName)>;

  // Lists and prints on printer, which must be the current printer. Raises an
  // Exception with the message on any error.
  TBatchResult Run(const TStartupArgs& args, TPrinter& printer);
  // Lists and prints into pdfFile, which is never listed as an input. The PDF
  // replaces pdfFile only when the job has ended well; on any error pdfFile stays
  // as it was and an Exception carries the message. The printer is current for
  // the length of the job.
  TBatchResult RunToPdf(const TStartupArgs& args, const QString& pdfFile,
                        const TPdfPrinterMaker& makePrinter);

private:
  struct TJob;
  void List(TJob& job, const TStartupArgs& args, const QString& pdfFile);
  void Print(TJob& job, TPrinter& printer);
  void ReportLine(const QString& line, bool progress = false) const;
  void ReportDone(const TJob& job) const;
};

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
