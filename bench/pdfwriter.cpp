// The PDF writer alone: pages of 60 rows of Japanese or ASCII text drawn on its
// canvas and written to a file, fonts subset at the end. Reports pages per second
// and the bytes per page. The deflate level is an argument, to choose the best one.
#include "BenchMain.h"
#include "Corpus.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "pdf/PdfFilePrinter.h"
#include "pdf/PdfWriter.h"
#include "printer/QtPrinter.h"

#include <QFile>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<QString> Rows(bool japanese) {
  std::vector<QString> rows;
  const QString jp =
      QString::fromUtf8("日本語の文章です。漢字、ひらがな、カタカナを含みます。全角の英数字ＡＢＣ１２３");
  const QString ascii =
      QStringLiteral("extern int pthread_mutex_lock (pthread_mutex_t *__mutex) __THROWNL;    ");
  for (int i = 0; i < 60; ++i) {
    const QString base = japanese ? jp : ascii;
    // Every row different, as on a real page.
    rows.push_back(base.mid(i % 7) + QString::number(i * 7919));
  }
  return rows;
}

void BM_PdfWriterPages(benchmark::State& state) {
  const bool japanese = state.range(0) != 0;
  const std::vector<QString> rows = Rows(japanese);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("bench.pdf");
  constexpr int Pages = 200;
  qint64 size = 0;
  for (auto _ : state) {
    auto printer = CreatePdfFilePrinter(pdf);
    printer->SetTitle("bench");
    printer->BeginDoc();
    TCanvas& canvas = *printer->Canvas();
    TFont font = DefaultPrintFont();
    for (int page = 0; page < Pages; ++page) {
      if (page > 0) printer->NewPage();
      canvas.SetFont(font, font.PixelHeight(1200));
      canvas.TextOut(1000, 400, u"header.h");
      for (int r = 0; r < 60; ++r)
        canvas.TextOut(1200, 800 + r * 200, rows[static_cast<std::size_t>((r + page) % 60)]);
      canvas.FillRect(1000, 700, 8900, 712);
    }
    printer->EndDoc();
    size = QFileInfo(pdf).size();
  }
  state.counters["pages/s"] =
      benchmark::Counter(double(Pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = double(size) / Pages;
}
BENCHMARK(BM_PdfWriterPages)->Arg(1)->Arg(0)->ArgNames({"japanese"})->Unit(benchmark::kMillisecond);

// What the deflate level costs and gains on a page's content stream.
void BM_DeflateLevel(benchmark::State& state) {
  const std::vector<QString> rows = Rows(true);
  std::string content;
  for (int r = 0; r < 60; ++r) {
    content += "1 0 0 -1 1200 " + std::to_string(800 + r * 200) + " Tm\n";
    PdfSyntax::Bytes(content, QStringToCp932(rows[static_cast<std::size_t>(r)]));
    content += "Tj\n";
  }
  TPdfDeflater deflater(static_cast<int>(state.range(0)));
  std::string out;
  for (auto _ : state) {
    deflater.Compress(content, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ratio"] = double(out.size()) / double(content.size());
  state.SetBytesProcessed(static_cast<int64_t>(content.size()) * state.iterations());
}
BENCHMARK(BM_DeflateLevel)->DenseRange(1, 9, 2)->Arg(12);

// The reference corpus, the C headers of libc6-dev, printed with page numbers,
// file names and dates: through QPrinter (0) and through the writer (1), with the
// file's size.
void BM_LibcCorpus(benchmark::State& state) {
  const QStringList files = LibcCorpus();
  if (files.isEmpty()) {
    state.SkipWithError("libc6-dev is not installed");
    return;
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath("corpus.pdf");
  int pages = 0;
  for (auto _ : state) {
    TPrintDocument doc;
    doc.BaseDir = "/usr/include/";
    TPrintOptions options;
    options.SetDefaultFonts();
    options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintDate};
    doc.SetOptions(options);
    for (const QString& f : files)
      doc.AddFile(f);
    std::unique_ptr<TPrinter> printer;
    if (state.range(0) == 0)
      printer = TQtPrinter::CreatePdfPrinter(pdf, 1200);
    else
      printer = CreatePdfFilePrinter(pdf, 1200);
    TPrinter& p = *printer;
    auto former = SetPrinter(std::move(printer));
    PrintPages(doc, p, "corpus");
    pages = doc.PageCount();
    SetPrinter(std::move(former));
  }
  state.counters["pages"] = pages;
  state.counters["bytes"] = static_cast<double>(QFileInfo(pdf).size());
}
BENCHMARK(BM_LibcCorpus)->Arg(0)->Arg(1)->ArgNames({"ours"})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

TESS_BENCHMARK_MAIN()
