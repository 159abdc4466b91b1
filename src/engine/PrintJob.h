#pragma once
// The page loop of a print job, shared by the progress dialog and the batch mode.

#include <QString>

#include <functional>

class TPrintDocument;
class TPrinter;

// The pages a job prints. From 0 or To 0 (or less) mean every page.
struct TPageRange {
  int From = 0;
  int To = 0;
  bool All() const { return From <= 0 || To <= 0; }
};

// Called before each page is drawn with the page and the last page of the range.
// It may let the application process its pending events (an abort button is heard
// there); false ends the loop before the page is drawn.
using TPageProgress = std::function<bool(int page, int last)>;

// Begins the job with the title, draws the pages of the range and ends the job. The
// loop runs at least once: an empty document begins and ends a job whose one pass
// draws nothing. Returns false when the progress callback stopped it: no further
// page is drawn, no end-of-job call is made and the job is aborted (unless whoever
// stopped it has aborted it already). An error while a page is drawn ends the job,
// so that the pages before it come out, and passes on.
bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title,
                const TPageProgress& progress = {}, TPageRange range = {});
