// The text file store on a generated 100 MB file: scanning it into lines, and reading
// every line back, plain and through the conversion kit.

#include "conv/FileConv.h"
#include "engine/FileMan.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::int64_t TargetSize = 100 * 1024 * 1024;

struct TCorpus {
  std::unique_ptr<QTemporaryDir> Dir;
  QString Path;
  std::int64_t Size = 0;
};

// Text as people print it: ASCII program lines, Japanese prose in Shift_JIS, tabs,
// empty lines, CR LF and LF line ends, now and then a form feed.
const TCorpus& Corpus() {
  static const TCorpus corpus = [] {
    TCorpus c;
    c.Dir = std::make_unique<QTemporaryDir>();
    c.Path = c.Dir->filePath(QStringLiteral("corpus.txt"));
    QFile f(c.Path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the corpus");
    // "日本語の文章と漢字、ひらがな。" in Shift_JIS
    const std::string japanese =
        "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC6\x8A\xBF\x8E\x9A\x81\x41"
        "\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81\x42";
    std::mt19937 rng(1);
    std::string chunk;
    while (c.Size < TargetSize) {
      chunk.clear();
      for (int i = 0; i < 4096; ++i) {
        switch (rng() % 8) {
        case 0:
          chunk += "\tif (count > limit) return fail(\"too many\");";
          break;
        case 1:
          chunk += japanese + japanese.substr(0, rng() % 16 * 2);
          break;
        case 2:
          break;
        case 3:
          chunk += "    /* " + japanese + " */";
          break;
        default:
          chunk += std::string(rng() % 70 + 10, static_cast<char>('a' + rng() % 26));
          break;
        }
        chunk += (rng() % 4 == 0) ? "\r\n" : "\n";
        if (rng() % 5000 == 0) chunk += "\f";
      }
      f.write(chunk.data(), static_cast<qint64>(chunk.size()));
      c.Size += static_cast<std::int64_t>(chunk.size());
    }
    return c;
  }();
  return corpus;
}

void BM_Scan(benchmark::State& state) {
  const TCorpus& c = Corpus();
  std::int64_t lines = 0;
  for (auto _ : state) {
    TFileMan fm;
    fm.AddFile(c.Path);
    lines = fm.GetLineCount(0);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * c.Size);
  state.counters["lines"] = static_cast<double>(lines);
}

void ReadAll(benchmark::State& state, std::uint8_t converter) {
  const TCorpus& c = Corpus();
  DoneConverters();
  SetCurrentConverter(converter);
  TFileMan fm;
  fm.AddFile(c.Path);
  const int count = fm.GetLineCount(0);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int n = 1; n <= count; ++n)
      bytes += static_cast<std::int64_t>(fm.GetLine(0, n, 8).size());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["file_code"] = fm.GetInfo(0).InputCode;
  DoneConverters();
}

void BM_ReadLinesPlain(benchmark::State& state) {
  ReadAll(state, 0);
}
void BM_ReadLinesJcode(benchmark::State& state) {
  ReadAll(state, 1);
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLinesPlain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadLinesJcode)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
  // The registry finds the kit beside the program.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
