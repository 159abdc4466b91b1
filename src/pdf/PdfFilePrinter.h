#pragma once
// Our own PDF-file printer, on the PDF writer of our own (pdf/PdfPrinter.h): what the
// batch mode, the print dialog's "print to file" and the preview of a PDF printer
// use. CUPS queues go through QPrinter (printer/QtPrinter.h).

#include "platform/Printer.h"

#include <QString>

#include <memory>

// A4 (until a page setup changes it), full page, at the given resolution; the file is created when the job begins.
// Messages name shownName (a target that the file written stands in for), or the
// file itself when it is empty.
std::unique_ptr<TPrinter> CreatePdfFilePrinter(const QString& file, int dpi = 1200,
                                               const QString& shownName = QString());
