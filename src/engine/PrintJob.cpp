#include "engine/PrintJob.h"

#include "engine/PrintDocument.h"
#include "platform/FileName.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <algorithm>

TPageRange TPageRange::FromList(const QPageRanges& list, TPageSet set) {
  TPageRange range;
  if (list.isEmpty()) {
    range.Set = set;
    return range;
  }
  range.From = list.firstPage();
  range.To = list.lastPage();
  range.List = list;
  range.Set = set;
  return range;
}

std::vector<int> TPageRange::Pages(int pageCount) const {
  std::vector<int> pages;
  const int first = All() ? 1 : std::max(1, From);
  const int last = All() ? pageCount : std::min(To, pageCount);
  for (int page = first; page <= last; ++page) {
    if (!List.isEmpty() && !List.contains(page)) continue;
    // Odd and even count in the document's own page numbers, whatever the range.
    if ((Set == pgOddPages && page % 2 == 0) || (Set == pgEvenPages && page % 2 != 0)) continue;
    pages.push_back(page);
  }
  return pages;
}

bool PrintPages(TPrintDocument& doc, TPrinter& printer, const QString& title, const TPageProgress& progress,
                TPageRange range) {
  // Laid out before the job begins: a layout error leaves no job behind.
  const int count = doc.PageCount(printer);
  std::vector<int> pages = range.Pages(count);
  int last = pages.empty() ? 0 : pages.back();
  if (count == 0) {
    // One pass that draws nothing: the job is begun and ended all the same.
    pages = {range.All() ? 1 : range.From};
    last = range.All() ? 0 : range.To;
  } else if (pages.empty()) {
    throw Exception(Format(Str::PrintNoPages(), {count}));
  }
  printer.SetTitle(title);
  // The pages printed go onto sheets in their order, as many to a sheet as the
  // options say.
  const int perSheet = doc.PagesPerSheet();
  printer.SetSheetTurned(doc.SheetTurned());
  // Each file's name, as its header shows it, and the sheet that holds its first
  // page among the pages printed (a file begun before its first printed page starts
  // there): the PDF's bookmarks. Files with no page printed have none.
  // A booklet's sides hold the pages printed in folding order: side k the k-th page
  // and the k-th from the end.
  const bool booklet = doc.Booklet() && count > 0;
  const auto sheetOfPage = [&](int page) {
    const auto at = std::lower_bound(pages.begin(), pages.end(), page);
    if (at == pages.end() || *at != page) return 0;
    const int k = static_cast<int>(at - pages.begin());
    if (!booklet) return k / perSheet + 1;
    const int m = static_cast<int>(pages.size() + 3) / 4 * 4;
    return (k < m / 2 ? k : m - 1 - k) + 1;
  };
  // The contents come first in the outline, as on paper.
  if (doc.ContentsPages() > 0 && count > 0) {
    const auto first = std::lower_bound(pages.begin(), pages.end(), 1);
    if (first != pages.end() && *first <= doc.ContentsPages())
      printer.AddBookmark(Str::ContentsTitle(), sheetOfPage(*first));
  }
  // Each row of a contents page leads to its file's first page, when that is printed.
  const auto addLinks = [&](int page, const QTransform& placement, int sidePage = 0) {
    if (!doc.IsContentsPage(page)) return;
    for (const TPrintDocument::TContentsLink& link : doc.ContentsLinks(page, sidePage))
      if (const int sheet = sheetOfPage(link.Page))
        printer.AddLink(placement.mapRect(QRectF(link.Area)), sheet);
  };
  for (int i = 0; i < doc.FileCount() && count > 0; ++i) {
    TPrintFileInfo info;
    doc.GetFileInfo(i, info);
    const auto first = std::lower_bound(pages.begin(), pages.end(), info.FirstPage);
    if (first == pages.end() || *first > info.LastPage) continue;
    printer.AddBookmark(DisplayFileName(doc.GetFileName(i)), sheetOfPage(*first));
  }
  printer.BeginDoc();
  try {
    if (perSheet == 1) {
      for (std::size_t i = 0; i < pages.size(); ++i) {
        if (progress && !progress(pages[i], last)) {
          if (printer.Printing()) printer.Abort();
          return false;
        }
        doc.DrawPage(pages[i], *printer.Canvas(), printer);
        addLinks(pages[i], QTransform());
        if (i + 1 < pages.size()) printer.NewPage();
      }
    } else if (booklet) {
      const TDeviceContext& dc = printer.Handle();
      const QPoint sheetOffset(dc.GetDeviceCaps(PHYSICALOFFSETX), dc.GetDeviceCaps(PHYSICALOFFSETY));
      const std::vector<std::vector<int>> sides = TPrintDocument::BookletSides(pages);
      for (std::size_t i = 0; i < sides.size(); ++i) {
        for (const int page : sides[i]) {
          if (page > 0 && progress && !progress(page, last)) {
            if (printer.Printing()) printer.Abort();
            return false;
          }
        }
        doc.DrawSheet(sides[i], *printer.Canvas(), sheetOffset, printer);
        for (std::size_t cell = 0; cell < sides[i].size(); ++cell)
          addLinks(sides[i][cell], doc.PagePlacement(static_cast<int>(cell), sheetOffset),
                   TPrintDocument::BookletSidePage(static_cast<int>(cell)));
        if (i + 1 < sides.size()) printer.NewPage();
      }
    } else {
      // Where the printable area of a sheet begins, now that the job's paper is set.
      const TDeviceContext& dc = printer.Handle();
      const QPoint sheetOffset(dc.GetDeviceCaps(PHYSICALOFFSETX), dc.GetDeviceCaps(PHYSICALOFFSETY));
      const auto n = static_cast<std::size_t>(perSheet);
      for (std::size_t i = 0; i < pages.size(); i += n) {
        const std::vector<int> sheet(pages.begin() + static_cast<std::ptrdiff_t>(i),
                                     pages.begin() +
                                         static_cast<std::ptrdiff_t>(std::min(i + n, pages.size())));
        for (const int page : sheet) {
          if (progress && !progress(page, last)) {
            if (printer.Printing()) printer.Abort();
            return false;
          }
        }
        doc.DrawSheet(sheet, *printer.Canvas(), sheetOffset, printer);
        for (std::size_t cell = 0; cell < sheet.size(); ++cell)
          addLinks(sheet[cell], doc.PagePlacement(static_cast<int>(cell), sheetOffset));
        if (i + n < pages.size()) printer.NewPage();
      }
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
