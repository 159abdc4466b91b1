/*
 * Creates a printer from the choice kept in the settings, a queue name and a PDF path.
 * RememberPrinter writes the pair and CreateStartPrinter reads it back: a queue name wins, and an
 * empty one beside a path means printing to PDF. Otherwise the system's default printer serves,
 * and a PDF file where there is none.
 */
#include "engine/StartPrinter.h"

#include "pdf/PdfFilePrinter.h"
#include "platform/SysUtils.h"
#include "printer/QtPrinter.h"
#include "settings/ConfigMan.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

const QString PrinterSection = QStringLiteral("Printer");
const QString PrinterNameKey = QStringLiteral("Name");
const QString PrinterPdfFileKey = QStringLiteral("PdfFile");

} // namespace

QString DefaultPdfFile() {
  // The folder the desktop names for documents may not have been made.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString folder = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
  return QDir(folder).filePath(QStringLiteral("Tessaline.pdf"));
}

QString UsablePdfFile(const QString& file) {
  // Only the folder must exist, not the file: a new name in an existing folder stays.
  if (!file.isEmpty() && QFileInfo(file).absoluteDir().exists()) return file;
  return DefaultPdfFile();
}

QString RememberedPdfFile() {
  TConfigIo io(PrinterSection, cmRead);
  return UsablePdfFile(io.ReadString(PrinterPdfFileKey, QString()));
}

void RememberPrinter(const QString& queue, const QString& pdfFile) {
  // A settings file that cannot be written costs the next start its printer, not
  // this job.
  try {
    TConfigIo io(PrinterSection, cmWrite);
    // Written even when empty, since an older queue name left here would win over the PDF file.
    io.WriteString(PrinterNameKey, queue);
    // An empty path leaves the one stored before in place.
    if (!pdfFile.isEmpty()) io.WriteString(PrinterPdfFileKey, pdfFile);
  } catch (const Exception&) {
  }
}

std::unique_ptr<TPrinter> CreateDefaultPrinter(const QString& pdfFile) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull())
    return std::make_unique<TQtPrinter>(std::make_unique<QPrinter>(info, QPrinter::HighResolution));
  return CreatePdfFilePrinter(pdfFile);
}

std::unique_ptr<TPrinter> CreateStartPrinter() {
  TConfigIo io(PrinterSection, cmRead);
  const QString queue = io.ReadString(PrinterNameKey, QString());
  const QString file = io.ReadString(PrinterPdfFileKey, QString());
  if (!queue.isEmpty()) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    // A queue no longer found goes on to the default printer; the remembered PDF path then serves
    // only when there is no default.
    if (!info.isNull())
      return std::make_unique<TQtPrinter>(std::make_unique<QPrinter>(info, QPrinter::HighResolution));
  } else if (!file.isEmpty()) {
    return CreatePdfFilePrinter(UsablePdfFile(file));
  }
  return CreateDefaultPrinter(UsablePdfFile(file));
}
