// Cost of keeping the print options in the settings file: every changed key replaces
// the file on disk, so a save costs one synced file replacement per changed key.
#include "platform/IniFile.h"
#include "options/PrintOptions.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The settings file in a folder of its own while the guard lives.
struct TIniInTempDir {
  TIniInTempDir() { SetIniFileName(Dir.filePath(QStringLiteral("Tessaline.ini"))); }
  ~TIniInTempDir() { SetIniFileName(QString()); }
  TIniInTempDir(const TIniInTempDir&) = delete;
  TIniInTempDir& operator=(const TIniInTempDir&) = delete;
  QTemporaryDir Dir;
};

// Saving again after a change of one setting, as after the print settings dialog.
void BM_SaveOptions(benchmark::State& state) {
  const TIniInTempDir ini;
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SaveOptions();
  for (auto _ : state) {
    options.TabWidth = options.TabWidth == 4 ? 8 : 4;
    options.SaveOptions();
  }
}
BENCHMARK(BM_SaveOptions)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first save into a new file: every key is a synced replacement of the file.
void BM_SaveOptionsFirstTime(benchmark::State& state) {
  TPrintOptions options;
  options.SetDefaultFonts();
  for (auto _ : state) {
    const TIniInTempDir ini;
    options.SaveOptions();
  }
}
BENCHMARK(BM_SaveOptionsFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadOptions(benchmark::State& state) {
  const TIniInTempDir ini;
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SaveOptions();
  for (auto _ : state)
    options.LoadOptions();
}
BENCHMARK(BM_LoadOptions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
