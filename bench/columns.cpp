// Prints the libc6-dev headers through the program's own PDF writer in one column
// on portrait A4, in two columns on landscape A4, and four pages to a sheet: the
// cost of columns and of composed sheets against the plain print. TESS_BENCH_OUT
// names a folder that keeps the PDFs ("columns-C-N.pdf") for a look.
#include "BenchMain.h"
#include "Corpus.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfFilePrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>

#include <algorithm>

namespace {


// Arguments: columns, pages per sheet, landscape paper.
void BM_LibcCorpus(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int perSheet = static_cast<int>(state.range(1));
  const bool landscape = state.range(2) != 0;
  const QStringList files = LibcCorpus();
  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("TESS_BENCH_OUT");
  const QString pdf =
      (keep.isEmpty() ? dir.path() : keep) +
      QStringLiteral("/columns-%1-%2%3.pdf").arg(columns).arg(perSheet).arg(landscape ? "-l" : "");
  long pages = 0;
  for (auto _ : state) {
    auto old = SetPrinter(CreatePdfFilePrinter(pdf, 1200));
    Printer()->SetPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait, {}));
    TPrintDocument doc;
    doc.BaseDir = "/usr/include/";
    TPrintOptions options;
    options.SetDefaultFonts();
    options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintDate};
    options.Columns = columns;
    options.ColumnRule = columns > 1;
    options.PagesPerSheet = perSheet;
    options.PageFrame = perSheet > 1;
    doc.SetOptions(options);
    for (const QString& f : files)
      doc.AddFile(f);
    PrintPages(doc, *Printer(), "Tessaline");
    pages = doc.PageCount();
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["sheets"] = static_cast<double>(doc.SheetCount());
    SetPrinter(std::move(old));
  }
  state.counters["files"] = files.size();
}
BENCHMARK(BM_LibcCorpus)
    ->Args({1, 1, 0})
    ->Args({2, 1, 1})
    ->Args({1, 4, 0})
    ->Args({1, 2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
TESS_BENCHMARK_MAIN();
