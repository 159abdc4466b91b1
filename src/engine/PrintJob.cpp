#include "engine/PrintJob.h"

#include "platform/Canvas.h"
#include "engine/PrintDocument.h"
#include "platform/FileName.h"
#include "platform/Printer.h"

bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title, const TPageProgress& progress) {
  const int total = doc.PageCount();
  printer.SetTitle(title);
  // Each file's name, as its header shows it, and its first page: the PDF's bookmarks.
  const bool fullPath = doc.Options().PrintFlags.Contains(PrintFullPath);
  for (int i = 0; i < doc.FileCount(); ++i) {
    TPrintFileInfo info;
    doc.GetFileInfo(i, info);
    printer.AddBookmark(DisplayFileName(fullPath ? info.FileName : doc.GetFileName(i)), info.FirstPage);
  }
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
