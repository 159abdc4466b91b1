#pragma once
// The printer the program starts with, and the settings file's memory of the printer
// the print dialog confirmed last: a queue's name, or an empty name and the PDF file
// written.

#include "platform/Printer.h"

#include <QString>

#include <memory>

// The PDF file the print dialog offers when no other has been used: in the user's
// documents folder, or in the home folder where there is none.
QString DefaultPdfFile();
// A remembered file whose folder is still there, or else DefaultPdfFile().
QString UsablePdfFile(const QString& file);
// The PDF file printed to last, as UsablePdfFile() makes it.
QString RememberedPdfFile();
// Remembers the confirmed printer: a queue's name (empty for a file) and the file
// written, if any. A settings file that cannot be written is passed over.
void RememberPrinter(const QString& queue, const QString& pdfFile);
// The printer the program starts with: the one the print dialog confirmed last, as
// the settings file remembers it (a queue that is still there, or a PDF file), or
// else the system's default queue or the PDF-file printer writing DefaultPdfFile().
std::unique_ptr<TPrinter> CreateStartPrinter();
// The system's default queue, or, where there is none, our own PDF-file printer
// writing pdfFile.
std::unique_ptr<TPrinter> CreateDefaultPrinter(const QString& pdfFile);
