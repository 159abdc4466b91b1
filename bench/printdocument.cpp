// Lays out and prints to PDF a corpus of real text: the first 1,000 headers under
// /usr/include (sorted by path). Reports pages and lines per second and peak memory.
#include "BenchMain.h"
#include "Corpus.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "engine/SourceHighlight.h"
#include "pdf/PdfFilePrinter.h"
#include "printer/QtPrinter.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

QStringList Corpus(int count) {
  QStringList files;
  QDirIterator it("/usr/include", {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << it.next();
  std::sort(files.begin(), files.end());
  if (files.size() > count) files = files.mid(0, count);
  return files;
}



void SetUp(TPrintOptions& options) {
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintDate};
}

std::unique_ptr<TPrintDocument> MakeDoc(const QStringList& files, THighlightMode highlight = hmOff,
                                        const QString& bodyFace = {}) {
  auto doc = std::make_unique<TPrintDocument>();
  doc->BaseDir = "/usr/include/";
  TPrintOptions options;
  SetUp(options);
  options.Highlight = highlight;
  if (!bodyFace.isEmpty()) {
    TFont body = *options.GetFont(BodyFont);
    body.Name = bodyFace;
    options.SetFont(BodyFont, &body);
  }
  doc->SetOptions(options);
  for (const QString& f : files)
    doc->AddFile(f);
  return doc;
}

long Lines(TPrintDocument& doc) {
  long lines = 0;
  for (int i = 0; i < doc.FileCount(); ++i)
    lines += doc.FileMan().GetLineCount(i);
  return lines;
}

void BM_Layout(benchmark::State& state) {
  QTemporaryDir dir;
  auto old = SetPrinter(TQtPrinter::CreatePdfPrinter(dir.filePath("l.pdf"), 1200));
  const QStringList files = Corpus(1000);
  long lines = 0;
  long pages = 0;
  for (auto _ : state) {
    auto doc = MakeDoc(files);
    pages = doc->PageCount();
    lines = Lines(*doc);
  }
  state.counters["files"] = files.size();
  state.counters["pages"] = pages;
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peakRSS_MB"] = PeakRssKb() / 1024.0;
  SetPrinter(std::move(old));
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond)->Iterations(3);

// Through QPrinter, or through the program's own PDF printer as the batch mode and
// the print dialog's file use it.
void PrintToPdf(benchmark::State& state, const QStringList& files, bool ownWriter = false,
                THighlightMode highlight = hmOff, const QString& bodyFace = {}) {
  QTemporaryDir dir;
  long lines = 0;
  long pages = 0;
  long highlighted = 0;
  long ahead = 0;
  for (auto _ : state) {
    auto old = SetPrinter(ownWriter ? CreatePdfFilePrinter(dir.filePath("p.pdf"), 1200)
                                    : TQtPrinter::CreatePdfPrinter(dir.filePath("p.pdf"), 1200));
    auto doc = MakeDoc(files, highlight, bodyFace);
    PrintPages(*doc, *Printer(), "Tessaline");
    pages = doc->PageCount();
    lines = Lines(*doc);
    if (doc->Highlight()) {
      highlighted = doc->Highlight()->LinesHighlighted();
      ahead = doc->Highlight()->LinesHighlightedAhead();
    }
    SetPrinter(std::move(old));
  }
  if (highlight != hmOff) {
    state.counters["highlighted/line"] = static_cast<double>(highlighted) / lines;
    // Of the lines highlighted, those the pool's threads did; the drawing did the rest.
    state.counters["ahead/line"] = static_cast<double>(ahead) / lines;
  }
  state.counters["pages"] = pages;
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peakRSS_MB"] = PeakRssKb() / 1024.0;
}
void BM_PrintToPdf(benchmark::State& state) {
  PrintToPdf(state, Corpus(1000));
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintLibcCorpusToPdf(benchmark::State& state) {
  const QStringList files = LibcCorpus();
  state.counters["files"] = files.size();
  PrintToPdf(state, files);
}
BENCHMARK(BM_PrintLibcCorpusToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference corpus, once and ten times over, through the program's own writer:
// the time per line must not grow with the corpus.
void BM_PrintLibcCorpusOwnWriter(benchmark::State& state) {
  QStringList files;
  for (int k = 0; k < state.range(0); ++k)
    files += LibcCorpus();
  state.counters["files"] = files.size();
  PrintToPdf(state, files, true);
}
BENCHMARK(BM_PrintLibcCorpusOwnWriter)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference corpus through the program's own writer with highlighting off (0),
// in black and white (1) and in colour (2): what highlighting adds to a batch run.
void BM_PrintLibcCorpusHighlighted(benchmark::State& state) {
  const QStringList files = LibcCorpus();
  state.counters["files"] = files.size();
  PrintToPdf(state, files, true, THighlightMode(state.range(0)));
}
BENCHMARK(BM_PrintLibcCorpusHighlighted)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();

// The reference corpus in colour, in the default (monospaced) body font (0) and in
// DejaVu Sans (1), whose bold is wider: every row is then measured run by run, and
// the highlighting the layout needs must be the one the pages are drawn with. Wall
// time, since the highlighting runs on a pool of threads.
void BM_PrintLibcCorpusHighlightedFace(benchmark::State& state) {
  const QStringList files = LibcCorpus();
  state.counters["files"] = files.size();
  PrintToPdf(state, files, true, hmColor, state.range(0) ? QStringLiteral("DejaVu Sans") : QString());
}
BENCHMARK(BM_PrintLibcCorpusHighlightedFace)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The reference corpus in colour with 1, 2, 4, 8 and 16 threads highlighting ahead (0:
// highlighting off, the plain run to compare with): wall time, and the processor
// time of the whole process beside it. Where a thread more stops taking wall time
// off, the threads wait on each other.
void BM_PrintLibcCorpusHighlightedThreads(benchmark::State& state) {
  const QStringList files = LibcCorpus();
  const int before = TDocumentHighlight::Threads();
  if (state.range(0) > 0) TDocumentHighlight::SetThreads(static_cast<int>(state.range(0)));
  state.counters["threads"] = static_cast<double>(state.range(0));
  PrintToPdf(state, files, true, state.range(0) > 0 ? hmColor : hmOff);
  TDocumentHighlight::SetThreads(before);
}
BENCHMARK(BM_PrintLibcCorpusHighlightedThreads)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

TESS_BENCHMARK_MAIN();
