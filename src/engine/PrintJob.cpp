#include "engine/PrintJob.h"

#include "engine/PrintDocument.h"
#include "platform/FileName.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"

#include <algorithm>

bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title, const TPageProgress& progress,
                TPageRange range) {
  // Laid out before the job begins: a layout error leaves no job behind.
  const int count = doc.PageCount();
  printer.SetTitle(title);
  if (range.All()) range = {1, count};
  // Each file's name, as its header shows it, and where it starts among the pages
  // printed (a file begun before the range starts on its first page): the PDF's
  // bookmarks. Files outside the range have none.
  const bool fullPath = doc.Options().PrintFlags.Contains(PrintFullPath);
  for (int i = 0; i < doc.FileCount(); ++i) {
    TPrintFileInfo info;
    doc.GetFileInfo(i, info);
    if (info.LastPage < range.From || info.FirstPage > range.To) continue;
    printer.AddBookmark(DisplayFileName(fullPath ? info.FileName : doc.GetFileName(i)),
                        std::max(info.FirstPage, range.From) - range.From + 1);
  }
  printer.BeginDoc();
  try {
    int page = range.From;
    do {
      if (progress && !progress(page, range.To)) {
        if (printer.Printing()) printer.Abort();
        return false;
      }
      doc.DrawPage(page, *printer.Canvas());
      if (page < range.To) printer.NewPage();
      ++page;
    } while (page <= range.To);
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
