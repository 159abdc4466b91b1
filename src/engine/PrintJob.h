#pragma once
// The page loop of a print job, shared by the progress dialog and the batch mode.

#include <QPageRanges>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TPrintDocument;
class TPrinter;

// Which pages of a selection a job prints, by their page numbers in the document.
enum TPageSet : std::uint8_t { pgAllPages = 0, pgOddPages = 1, pgEvenPages = 2 };

// The pages a job prints. From 0 or To 0 (or less) mean every page. A list of pages
// ("2,4", "1-3,7") narrows them to the pages it names, and a page set to the odd or
// the even ones among them.
struct TPageRange {
  int From = 0;
  int To = 0;
  QPageRanges List;
  TPageSet Set = pgAllPages;
  bool All() const { return From <= 0 || To <= 0; }

  // The range of a page list: its first and its last page.
  static TPageRange FromList(const QPageRanges& list, TPageSet set = pgAllPages);
  // The pages of a document of pageCount pages that the selection names, in order;
  // pages beyond the document are left out. An empty document gives no page.
  std::vector<int> Pages(int pageCount) const;
};

// Called before each page is drawn with the page and the last page of the range.
// It may let the application process its pending events (an abort button is heard
// there); false ends the loop before the page is drawn.
using TPageProgress = std::function<bool(int page, int last)>;

// Begins the job with the title, draws the pages of the range and ends the job. The
// loop runs at least once: an empty document begins and ends a job whose one pass
// draws nothing. A selection that names no page of a document that has pages is an
// error before the job begins. Returns false when the progress callback stopped it:
// no further page is drawn, no end-of-job call is made and the job is aborted (unless
// whoever stopped it has aborted it already). An error while a page is drawn ends the
// job, so that the pages before it come out, and passes on.
bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title,
                const TPageProgress& progress = {}, TPageRange range = {});
