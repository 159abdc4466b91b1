#include "engine/PrintJob.h"

#include "platform/Canvas.h"
#include "engine/PrintDocument.h"
#include "platform/Printer.h"

bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title, const TPageProgress& progress) {
  const int total = doc.PageCount();
  printer.SetTitle(title);
  printer.BeginDoc();
  try {
    for (int page = 1; page <= total; ++page) {
      if (progress && !progress(page, total)) {
        printer.Abort();
        return false;
      }
      if (page > 1) printer.NewPage();
      doc.DrawPage(page, *printer.Canvas());
    }
  } catch (...) {
    // The pages printed so far still come out: the job is ended, not thrown away.
    try {
      printer.EndDoc();
    } catch (...) {
      printer.Abort();
    }
    throw;
  }
  printer.EndDoc();
  return true;
}
