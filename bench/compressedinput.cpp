// Reading a compressed log against the same text uncompressed: the text file store
// scans the file and reads every line back, as a print job's layout does. The log is
// TESS_BENCH_LOG_MB megabytes (default 50; the goal is stated for 200), compressed
// with xz; the decompressor's own time is measured alone. The goal: the compressed
// read costs at most 1.5 times the plain read plus the decompressor's time, with
// memory bounded (the peak resident size is reported).
#include "conv/InputFormat.h"
#include "engine/FileMan.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct TLog {
  QTemporaryDir Dir;
  QString Plain, Xz;
  bool Ready = false;
};

const TLog& Log() {
  static const std::unique_ptr<TLog> log = [] {
    auto l = std::make_unique<TLog>();
    const qint64 megabytes = qEnvironmentVariableIntValue("TESS_BENCH_LOG_MB") > 0
                                 ? qEnvironmentVariableIntValue("TESS_BENCH_LOG_MB")
                                 : 50;
    l->Plain = l->Dir.filePath(QStringLiteral("app.log"));
    l->Xz = l->Plain + QStringLiteral(".xz");
    FILE* f = std::fopen(l->Plain.toLocal8Bit().constData(), "wb");
    if (!f) return l;
    const qint64 size = megabytes << 20;
    qint64 written = 0;
    for (int n = 0; written < size; ++n) {
      char line[160];
      const int len = std::snprintf(line, sizeof line,
                                    "2027-01-04 %02d:%02d:%02d host app[%d]: request %d served in %d ms from /var/%x\n",
                                    n / 3600 % 24, n / 60 % 60, n % 60, 1000 + n % 97, n, n % 1013, n * 7919);
      std::fwrite(line, 1, static_cast<std::size_t>(len), f);
      written += len;
    }
    std::fclose(f);
    QProcess xz;
    xz.setStandardInputFile(l->Plain);
    xz.setStandardOutputFile(l->Xz);
    xz.start(QStringLiteral("xz"), {QStringLiteral("-T0"), QStringLiteral("-3"), QStringLiteral("-c")});
    l->Ready = xz.waitForFinished(-1) && xz.exitCode() == 0;
    return l;
  }();
  return *log;
}

void ReadAll(benchmark::State& state, const QString& path) {
  if (!Log().Ready) {
    state.SkipWithError("xz is not installed");
    return;
  }
  std::int64_t lines = 0;
  for (auto _ : state) {
    TFileMan fm;
    fm.AddFile(path);
    const int n = fm.GetLineCount(0);
    for (int i = 1; i <= n; ++i)
      benchmark::DoNotOptimize(fm.GetText(0, i, 8));
    lines += n;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak RSS MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadPlainLog(benchmark::State& state) {
  ReadAll(state, Log().Plain);
}

void BM_ReadXzLog(benchmark::State& state) {
  ReadAll(state, Log().Xz);
}

void BM_XzDecompressorAlone(benchmark::State& state) {
  if (!Log().Ready) {
    state.SkipWithError("xz is not installed");
    return;
  }
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    const int fd = ::open(Log().Xz.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    TDecompressor inflater(fd, czXz);
    while (inflater.Read(buffer.data(), static_cast<std::int64_t>(buffer.size())) > 0) {
    }
    ::close(fd);
  }
}

BENCHMARK(BM_ReadPlainLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadXzLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XzDecompressorAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
