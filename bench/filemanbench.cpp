// The text file store on a generated 100 MB file: scanning it into lines, and reading
// every line back, plain and through the conversion kit. The same text in UTF-8, of
// the same size, shows what recognising UTF-8 costs the scan.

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

// Text as people print it: ASCII program lines, Japanese prose in Shift_JIS (or
// UTF-8), tabs, empty lines, CR LF and LF line ends, now and then a form feed.
TCorpus MakeCorpus(bool utf8) {
  TCorpus c;
  c.Dir = std::make_unique<QTemporaryDir>();
  c.Path = c.Dir->filePath(QStringLiteral("corpus.txt"));
  QFile f(c.Path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the corpus");
  // "日本語の文章と漢字、ひらがな。"
  const std::string japanese =
      utf8 ? std::string("\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3068\u6F22\u5B57\u3001"
                         "\u3072\u3089\u304C\u306A\u3002")
           : std::string("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC6\x8A\xBF\x8E\x9A\x81\x41"
                         "\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x81\x42");
  const std::size_t charBytes = utf8 ? 3 : 2;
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
        chunk += japanese + japanese.substr(0, rng() % 16 * charBytes);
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
}

const TCorpus& Corpus() {
  static const TCorpus corpus = MakeCorpus(false);
  return corpus;
}

const TCorpus& Utf8Corpus() {
  static const TCorpus corpus = MakeCorpus(true);
  return corpus;
}

void Scan(benchmark::State& state, const TCorpus& c, bool detectUnicode) {
  DoneConverters();
  SetDetectUnicode(detectUnicode);
  std::int64_t lines = 0;
  for (auto _ : state) {
    TFileMan fm;
    fm.AddFile(c.Path);
    lines = fm.GetLineCount(0);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * c.Size);
  state.counters["lines"] = static_cast<double>(lines);
  DoneConverters();
}

void BM_Scan(benchmark::State& state) {
  Scan(state, Corpus(), true);
}
// What the scan of Shift_JIS text cost before UTF-8 was looked for.
void BM_ScanNoDetection(benchmark::State& state) {
  Scan(state, Corpus(), false);
}
// At most 1.5 times the time of BM_Scan: every byte is checked, every character
// looked up in CP932.
void BM_ScanUtf8(benchmark::State& state) {
  Scan(state, Utf8Corpus(), true);
}

void ReadAll(benchmark::State& state, std::uint8_t converter, const TCorpus& c = Corpus()) {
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
void BM_ReadLinesUtf8(benchmark::State& state) {
  ReadAll(state, 0, Utf8Corpus());
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanNoDetection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLinesPlain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadLinesJcode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadLinesUtf8)->Unit(benchmark::kMillisecond)->Iterations(2);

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
