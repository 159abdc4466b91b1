// One file with a form feed on every page, printed to PDF through the program's own
// PDF printer: 10,000 to 80,000 sections. The time per section (items_per_second)
// must stay the same as the sections grow: finding the first line of a page costs a
// bisection over the sections, not a walk over every section before it.
#include "BenchMain.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfFilePrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

QString WriteSections(const QTemporaryDir& dir, int sections) {
  const QString path = dir.filePath(QStringLiteral("sections.txt"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the sections");
  std::string text;
  for (int s = 1; s <= sections; ++s)
    text += "section " + std::to_string(s) + "\nits second line\n\f";
  f.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

void BM_FormFeedOnEveryPage(benchmark::State& state) {
  QTemporaryDir dir;
  const int sections = static_cast<int>(state.range(0));
  const QString path = WriteSections(dir, sections);
  int pages = 0;
  for (auto _ : state) {
    auto old = SetPrinter(CreatePdfFilePrinter(dir.filePath(QStringLiteral("p.pdf")), 600));
    TPrintDocument doc;
    TPrintOptions options;
    options.SetDefaultFonts();
    options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintDate};
    doc.SetOptions(options);
    doc.AddFile(path);
    PrintPages(doc, *Printer(), QStringLiteral("Tessaline"));
    pages = doc.PageCount();
    SetPrinter(std::move(old));
  }
  state.SetItemsProcessed(state.iterations() * sections);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_FormFeedOnEveryPage)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

TESS_BENCHMARK_MAIN();
