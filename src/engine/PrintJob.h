#pragma once
// Prints every page of a document on a printer as one job.

#include <QString>

#include <functional>

class TPrintDocument;
class TPrinter;

// Called before each page is drawn with the page number and the page count; false
// aborts the job.
using TPageProgress = std::function<bool(int page, int total)>;

// Lays the document out, begins the job with the title, draws every page and ends
// the job. Returns false when the progress callback aborted it. An error while a
// page is drawn ends the job, so that the pages before it come out, and passes on.
bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title,
                const TPageProgress& progress = {});
