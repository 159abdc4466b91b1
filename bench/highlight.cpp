// Highlighting the C headers of libc6-dev a line at a time, each from the state the
// line before left, as a document's drawing does: the cost that highlighting adds
// to the batch mode.
#include "highlight/Highlighter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <vector>

namespace {

struct TFile {
  QString Definition;
  QStringList Lines;
};

std::vector<TFile> Corpus() {
  std::vector<TFile> files;
  QFile list("/var/lib/dpkg/info/libc6-dev:amd64.list");
  if (!list.open(QIODevice::ReadOnly)) return files;
  for (const QByteArray& path : list.readAll().split('\n')) {
    if (!path.endsWith(".h")) continue;
    QFile f(QString::fromUtf8(path));
    if (!f.open(QIODevice::ReadOnly)) continue;
    TFile file;
    file.Lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    file.Definition = THighlighter::LanguageFor(QString::fromUtf8(path), file.Lines.value(0));
    files.push_back(std::move(file));
  }
  return files;
}

void BM_HighlightLibcHeaders(benchmark::State& state) {
  const std::vector<TFile> files = Corpus();
  if (files.empty()) {
    state.SkipWithError("libc6-dev is not installed");
    return;
  }
  std::int64_t lines = 0;
  for (auto _ : state) {
    for (const TFile& file : files) {
      const THighlighter h(file.Definition);
      THighlightState at;
      for (const QString& line : file.Lines)
        benchmark::DoNotOptimize(h.Line(line, at));
      lines += file.Lines.size();
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HighlightLibcHeaders)->Unit(benchmark::kMillisecond)->Iterations(1);

// The worst lines found for the library's definitions: a run of slashes makes the
// shell's, the makefile's and zsh's path expressions backtrack over the rest of the
// line at every piece; runs of escaped quotes do the same in the scripting
// languages; a long word after some code runs C's identifier expression out of
// stack. The time per byte must stay flat from 1 to 16 KB.
// A line of a language: its head, then its unit again and again.
struct TRepeatedLine {
  const char* Definition;
  const char* Head;
  const char* Unit;

  // The line cut at a number of characters.
  QString Of(qsizetype chars) const {
    QString line = QString::fromUtf8(Head);
    while (line.size() < chars)
      line += QString::fromUtf8(Unit);
    line.truncate(chars);
    return line;
  }
};
const TRepeatedLine WorstLines[] = {
    {"sh.lang", "", "/"},           {"makefile.lang", "", "/"},
    {"zsh.lang", "", "/"},          {"python.lang", "x = ", "\\\""},
    {"perl.lang", "$x = ", "\\\""}, {"ruby.lang", "x = ", "\\\""},
    {"prolog.lang", "", "\\\""},    {"lua.lang", "x = ", "\\\""},
    {"c.lang", "x = ", "a"},
};

void BM_HighlightWorstLine(benchmark::State& state) {
  const TRepeatedLine& worst = WorstLines[state.range(0)];
  const auto bytes = static_cast<qsizetype>(state.range(1));
  const QString line = worst.Of(bytes);
  const THighlighter h(QString::fromUtf8(worst.Definition));
  for (auto _ : state) {
    THighlightState at;
    benchmark::DoNotOptimize(h.Line(line, at));
  }
  state.SetLabel(worst.Definition);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_HighlightWorstLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(WorstLines) - 1, 1), {1024, 4096, 16384}})
    ->Unit(benchmark::kMillisecond);

// Lines beyond 64 K characters as they occur: minified JavaScript, a C array of
// data on one line, a base64 blob in a shell script, a long comment in Python, and
// the worst line above repeated. Each is highlighted within the per-line bound, or
// plain from where the bound stops; the time per line must level off, not grow with
// the line.
const TRepeatedLine LongLines[] = {
    {"javascript.lang", "", "function f(a,b){if(a<b){return \"x\"+a;}var c=[1,2,3];/*c*/}"},
    {"c.lang", "static const unsigned char data[] = {", "0x1f, 0x8b, 0x08, 123, "},
    {"sh.lang", "DATA='", "H4sIAAAAAAAAA+3OMQ6AIBAF0Z"},
    {"python.lang", "# ", "a long comment that goes on "},
    {"sh.lang", "", "/"},
    {"c.lang", "x = ", "a"},
};

void BM_HighlightLongLine(benchmark::State& state) {
  const TRepeatedLine& longLine = LongLines[state.range(0)];
  const auto chars = static_cast<qsizetype>(state.range(1));
  const QString line = longLine.Of(chars);
  const THighlighter h(QString::fromUtf8(longLine.Definition));
  bool gaveUp = false;
  for (auto _ : state) {
    THighlightState at;
    benchmark::DoNotOptimize(h.Line(line, at, &gaveUp));
  }
  state.SetLabel(QStringLiteral("%1%2").arg(longLine.Definition, gaveUp ? " (bound)" : "").toStdString());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * chars);
}
BENCHMARK(BM_HighlightLongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(LongLines) - 1, 1), {1 << 16, 1 << 18, 1 << 20}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
