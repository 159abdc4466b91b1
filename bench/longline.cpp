// Printing a file that is one single long line, of 1, 4 and 10 MB, to PDF. The
// line spans hundreds of pages; the time per megabyte must stay the same as the
// line grows (bytes_per_second constant), which shows that each page costs its
// own rows, not the whole line again.
#include "BenchMain.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "printer/QtPrinter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString WriteLine(const QTemporaryDir& dir, std::int64_t size) {
  const QString path = dir.filePath(QStringLiteral("line.txt"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the long line");
  const std::string words = "lorem ipsum dolor sit amet, consectetur adipiscing elit ";
  std::string line;
  line.reserve(static_cast<std::size_t>(size) + 1);
  while (static_cast<std::int64_t>(line.size()) < size)
    line += words;
  line.resize(static_cast<std::size_t>(size));
  line += '\n';
  f.write(line.data(), static_cast<qint64>(line.size()));
  return path;
}

void BM_PrintLongLine(benchmark::State& state) {
  QTemporaryDir dir;
  const std::int64_t size = state.range(0) * 1024 * 1024;
  const QString path = WriteLine(dir, size);
  int pages = 0;
  for (auto _ : state) {
    auto old = SetPrinter(TQtPrinter::CreatePdfPrinter(dir.filePath(QStringLiteral("p.pdf")), 600));
    TPrintDocument doc;
    TPrintOptions options;
    options.SetDefaultFonts();
    doc.SetOptions(options);
    doc.AddFile(path);
    PrintPages(doc, *Printer(), QStringLiteral("Tessaline"));
    pages = doc.PageCount();
    SetPrinter(std::move(old));
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["pages"] = pages;
  state.counters["MB"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PrintLongLine)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TESS_BENCHMARK_MAIN();
