#include "printer/QtPrinter.h"

#include "platform/OutputFile.h"
#include "printer/QtCanvas.h"
#include "platform/SignalCleanup.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QPageLayout>
#include <QPageRanges>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <list>

#include <cerrno>

#include <sys/resource.h>

#include <cstring>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TQtPrinterDeviceContext::TQtPrinterDeviceContext(QPagedPaintDevice* device, int dpi)
    : TQtDeviceContext(device), FPaged(device), FDpi(dpi) {}

int TQtPrinterDeviceContext::GetDeviceCaps(int index) const {
  const QPageLayout layout = FPaged->pageLayout();
  switch (index) {
  case PHYSICALWIDTH:
    return layout.fullRectPixels(FDpi).width();
  case PHYSICALHEIGHT:
    return layout.fullRectPixels(FDpi).height();
  case PHYSICALOFFSETX:
    return layout.paintRectPixels(FDpi).left();
  case PHYSICALOFFSETY:
    return layout.paintRectPixels(FDpi).top();
  default:
    return TQtDeviceContext::GetDeviceCaps(index);
  }
}

namespace {

// The CUPS options the print dialog leaves on a printer, as name and value pairs.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Which pages come out is our page loop's business: a queue that also picked pages
// by the dialog's page list or page set would pick them among the pages it gets.
bool SelectsPages(const QString& option) {
  return option == QLatin1String("page-ranges") || option == QLatin1String("page-set");
}

// So is putting several pages on a sheet: 割り付け composes the sheets the queue gets.
bool ComposesSheets(const QString& option) {
  return option == QLatin1String("number-up") || option == QLatin1String("number-up-layout");
}

void ClearPageSelection(QPrinter& printer) {
  printer.setPrintRange(QPrinter::AllPages);
  printer.setPageRanges(QPageRanges());
  QPrintEngine* engine = printer.printEngine();
  if (!engine) return;
  const QStringList options = engine->property(CupsOptionsKey).toStringList();
  QStringList kept;
  for (qsizetype i = 0; i + 1 < options.size(); i += 2)
    if (!SelectsPages(options[i])) kept << options[i] << options[i + 1];
  if (kept.size() != options.size()) engine->setProperty(CupsOptionsKey, kept);
}

} // namespace

TQtPrinter::TQtPrinter(std::unique_ptr<QPrinter> printer)
    : FPrinter(std::move(printer)), FDc(FPrinter.get(), FPrinter->resolution()) {
  ClearPageSelection(*FPrinter);
}

namespace {
std::unique_ptr<QPdfWriter> MakePdfWriter(TOutputFile* file, int dpi) {
  auto writer = std::make_unique<QPdfWriter>(file);
  writer->setResolution(dpi);
  // A PDF has no unprintable strips: the margins of the options alone decide.
  writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return writer;
}

// What stops a queue from taking a job now; empty when nothing does.
QString QueueProblem(const QString& queue) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
  if (!dest) {
    const QString server = PrintServerProblem();
    return server.isEmpty() ? Str::QueueNotFound() : server;
  }
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool refuses = accepting && QByteArray(accepting) == "false";
  cupsFreeDests(1, dest);
  return refuses ? Str::QueueNotAccepting() : QString();
}

// Why the print server does not take a connection; empty when it does. Our own
// connect, because CUPS reports every failure as a host that is down.
QString ConnectProblem(const QByteArray& server, int port) {
  constexpr int timeoutMs = 5000;
  const auto attempt = [](int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    int error = 0;
    if (::connect(fd, address, length) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        socklen_t size = sizeof error;
        if (ready == 0)
          error = ETIMEDOUT;
        else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
          error = errno;
      }
    }
    ::close(fd);
    return error;
  };
  int error = 0;
  if (server.startsWith('/')) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(server.size()) >= sizeof address.sun_path)
      return SystemErrorText(ENAMETOOLONG);
    std::memcpy(address.sun_path, server.constData(), static_cast<std::size_t>(server.size()));
    error = attempt(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int code =
            ::getaddrinfo(server.constData(), QByteArray::number(port).constData(), &hints, &found);
        code != 0)
      return QString::fromLocal8Bit(::gai_strerror(code));
    error = EHOSTUNREACH;
    for (const addrinfo* a = found; a && error != 0; a = a->ai_next)
      error = attempt(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
  }
  return error == 0 ? QString() : SystemErrorText(error);
}

} // namespace

QString PrintServerProblem() {
  const QByteArray server = cupsServer();
  const int port = ippPort();
  const QString problem = ConnectProblem(server, port);
  if (problem.isEmpty()) return {};
  const QString name = QString::fromLocal8Bit(server);
  const QString shown = server.startsWith('/') ? name : QStringLiteral("%1:%2").arg(name).arg(port);
  return Format(Str::PrintServerUnreachable(), {shown, problem});
}

TQtPrinter::TQtPrinter(std::unique_ptr<TOutputFile> file, int dpi)
    : FFile(std::move(file)), FWriter(MakePdfWriter(FFile.get(), dpi)), FShownName(FFile->Path()),
      FDc(FWriter.get(), dpi) {}

TQtPrinter::~TQtPrinter() {
  if (FPrinting) Abort();
}

QString TQtPrinter::QueueName() const {
  if (FWriter) return QString();
  // A queue's instance ("queue/instance") prints on the queue itself.
  return FPrinter->printerName().section(u'/', 0, 0);
}

std::unique_ptr<TQtPrinter> TQtPrinter::CreatePdfPrinter(const QString& fileName, int dpi) {
  return std::unique_ptr<TQtPrinter>(new TQtPrinter(std::make_unique<TOutputFile>(fileName), dpi));
}

QPageLayout TQtPrinter::PageLayout() const {
  return FWriter ? FWriter->pageLayout() : FPrinter->pageLayout();
}

void TQtPrinter::SetPageLayout(const QPageLayout& layout) {
  if (FWriter)
    FWriter->setPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0)));
  else
    FPrinter->setPageLayout(layout);
}

QPaintDevice* TQtPrinter::Device() const {
  if (FWriter) return FWriter.get();
  return FPrinter.get();
}

QString TQtPrinter::PrinterName() const {
  if (FWriter) return QStringLiteral("PDF");
  return FPrinter->outputFormat() == QPrinter::PdfFormat && FPrinter->printerName().isEmpty()
             ? QStringLiteral("PDF")
             : FPrinter->printerName();
}

namespace {

// The system's reason when a spool file stopped at the file size limit; empty
// otherwise.
QString SpoolLimitReason(const QTemporaryFile& spool) {
  rlimit limit{};
  const bool atLimit = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                       static_cast<rlim_t>(spool.size()) >= limit.rlim_cur;
  return atLimit ? SystemErrorText(EFBIG) : QString();
}

} // namespace

QString TQtPrinter::FailureSubject() const {
  if (FFile && FFile->Failed()) return PathWithReason(FShownName, FFile->ErrorCode());
  if (FSpool)
    if (const QString reason = SpoolLimitReason(*FSpool); !reason.isEmpty())
      return Format(Str::PathWithReason(), {PrinterName(), reason});
  return FWriter ? FShownName : PrinterName();
}

TCanvas* TQtPrinter::Canvas() {
  return FPrinting ? FCanvas.get() : nullptr;
}

void TQtPrinter::SetTitle(const QString& title) {
  FTitle = title;
  if (FWriter)
    FWriter->setTitle(title);
  else
    FPrinter->setDocName(title);
}

void TQtPrinter::SetSheetTurned(bool turned) {
  if (!FPrinting) FSheetTurned = turned;
}

void TQtPrinter::TurnPaper() {
  if (!FSheetTurned || FPaperLayout) return;
  FPaperLayout = PageLayout();
  QPagedPaintDevice* device = FWriter ? static_cast<QPagedPaintDevice*>(FWriter.get()) : FPrinter.get();
  device->setPageOrientation(FPaperLayout->orientation() == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
}

void TQtPrinter::RestorePaper() {
  FSheetTurned = false;
  if (!FPaperLayout) return;
  const QPageLayout paper = *FPaperLayout;
  FPaperLayout.reset();
  if (FWriter)
    FWriter->setPageLayout(paper);
  else
    FPrinter->setPageLayout(paper);
}

void TQtPrinter::BeginDoc() {
  if (FPrinting) return;
  FAborted = false;
  // The sheets of the job; the layout has measured the paper as it was set up.
  TurnPaper();
  try {
    StartJob();
  } catch (...) {
    RestorePaper();
    throw;
  }
}

void TQtPrinter::StartJob() {
  if (FFile && !FFile->Create()) throw EPrinter(Format(Str::PrintCannotStart(), {FailureSubject()}));
  // A QPrinter writing a PDF file of its own has no queue to ask or hand over to.
  if (FPrinter && FPrinter->outputFormat() == QPrinter::NativeFormat) {
    const QString reason = QueueProblem(QueueName());
    if (!reason.isEmpty())
      throw EPrinter(
          Format(Str::PrintCannotStart(), {Format(Str::PathWithReason(), {PrinterName(), reason})}));
    // Not named .pdf: the printer stays the queue's, with its paper and options.
    FSpool = std::make_unique<TGuardedTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("tessaline-XXXXXX.spool")));
    if (!FSpool->open()) {
      FSpool.reset();
      throw EPrinter(Format(Str::PrintCannotStart(), {PrinterName()}));
    }
    FPrinter->setOutputFileName(FSpool->fileName());
  }
  // The PDF engine writes the file's header at once: a device that takes nothing
  // (a full disk, /dev/full) shows here.
  if (!FPainter.begin(Device()) || (FFile && !FFile->Flush())) {
    if (FPainter.isActive()) FPainter.end();
    if (FFile) FFile->Finish();
    FSpool.reset();
    throw EPrinter(Format(Str::PrintCannotStart(), {FailureSubject()}));
  }
  FPrinting = true;
  FCanvas = std::make_unique<TQtCanvas>(FPainter, &FDc);
}

void TQtPrinter::NewPage() {
  if (!FPrinting) return;
  const bool started = FWriter ? FWriter->newPage() : FPrinter->newPage();
  // The engine writes a page out when the next one begins: a failed write shows
  // here, long before the last page.
  if (!started || (FFile && !FFile->Flush()))
    throw EPrinter(Format(Str::PrintCannotPrint(), {FailureSubject()}));
}

void TQtPrinter::EndDoc() {
  if (!FPrinting) return;
  // The queue is handed the job on the turned paper; the paper turns back after it.
  struct TRestore {
    TQtPrinter* Printer;
    ~TRestore() { Printer->RestorePaper(); }
  } restore{this};
  FCanvas.reset();
  FPrinting = false;
  const bool ended = FPainter.end();
  const bool written = !FFile || FFile->Finish();
  if (!ended || !written) {
    FSpool.reset();
    throw EPrinter(Format(Str::PrintCannotFinish(), {FailureSubject()}));
  }
  if (FSpool) SubmitSpool();
}

void TQtPrinter::SubmitSpool() {
  const std::unique_ptr<QTemporaryFile> spool = std::move(FSpool);
  // Qt's PDF engine does not always report a write that failed (a full disk, a file
  // size limit): a spool file that does not end as a whole PDF never reaches the queue.
  if (!IsCompletePdf(spool->fileName())) {
    const QString reason = SpoolLimitReason(*spool);
    throw EPrinter(Format(
        Str::PrintCannotFinish(),
        {Format(Str::PathWithReason(), {PrinterName(), reason.isEmpty() ? Str::PdfIncomplete() : reason})}));
  }
  // The options Qt itself gives a queue: paper, copies, sides, orientation and
  // whatever the print dialog's properties set.
  std::list<QByteArray> texts; // the option strings live until the job is sent
  int count = 0;
  cups_option_t* options = nullptr;
  const auto add = [&](const QByteArray& name, const QByteArray& value) {
    texts.push_back(name);
    const char* n = texts.back().constData();
    texts.push_back(value);
    count = cupsAddOption(n, texts.back().constData(), count, &options);
  };
  const QPageLayout layout = FPrinter->pageLayout();
  add("media", layout.pageSize().key().toUtf8());
  const int copies = FPrinter->copyCount();
  if (copies > 1) {
    add("copies", QByteArray::number(copies));
    if (FPrinter->collateCopies()) add("Collate", "True");
  }
  switch (FPrinter->duplex()) {
  case QPrinter::DuplexNone:
    add("sides", "one-sided");
    break;
  case QPrinter::DuplexAuto:
    add("sides",
        layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge" : "two-sided-short-edge");
    break;
  case QPrinter::DuplexLongSide:
    add("sides", "two-sided-long-edge");
    break;
  case QPrinter::DuplexShortSide:
    add("sides", "two-sided-short-edge");
    break;
  }
  if (layout.orientation() == QPageLayout::Landscape) add("landscape", "");
  // The print dialog's own CUPS options, as name and value pairs.
  const QStringList extra = FPrinter->printEngine()->property(CupsOptionsKey).toStringList();
  for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
    if (!SelectsPages(extra[i]) && !ComposesSheets(extra[i])) add(extra[i].toUtf8(), extra[i + 1].toUtf8());
  // The caller's own options last, parsed as lp parses them, so that they win.
  for (const QString& text : FJobOptions)
    count = cupsParseOptions(text.toUtf8().constData(), count, &options);

  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, QueueName().toUtf8().constData(),
                                 QFile::encodeName(spool->fileName()).constData(),
                                 FTitle.toUtf8().constData(), count, options);
  cupsFreeOptions(count, options);
  if (job == 0) {
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    throw EPrinter(
        Format(Str::PrintCannotFinish(), {Format(Str::PathWithReason(), {PrinterName(), reason})}));
  }
  FLastJobId = job;
}

void TQtPrinter::Abort() {
  if (!FPrinting) return;
  FCanvas.reset();
  if (FPrinter) FPrinter->abort();
  FPainter.end();
  if (FFile) FFile->Finish();
  FSpool.reset(); // never sent: the queue sees nothing of an aborted job
  RestorePaper();
  FPrinting = false;
  FAborted = true;
}
