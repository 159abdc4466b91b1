#pragma once
// The batch mode: "Tessaline --print-to=FILE.pdf [arguments]" or
// "--printer=NAME [arguments]" starts exactly as the main window would (settings,
// command line, filter, exclusion masks, sort order), prints the ticked files
// without a page limit and ends, without a window and without a display.

#include "FileListSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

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

class TBatchPrint {
public:
  // Where progress and messages go (a line at a time; the program writes them to
  // standard error).
  std::function<void(const QString& line, bool progress)> Report;

  // Lists and prints on printer, which must be the current printer. Returns the
  // number of pages printed; raises an Exception with the message on any error.
  int Run(const TStartupArgs& args, TPrinter& printer);
};
