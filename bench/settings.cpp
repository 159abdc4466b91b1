// Cost of keeping the print options in the settings file: every changed key replaces
// the file on disk, so a save costs one synced file replacement per changed key.
#include "platform/IniFile.h"
#include "options/PrintOptions.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Saving again after a change of one setting, as after the print settings dialog.
void BM_SaveOptions(benchmark::State& state) {
  QTemporaryDir dir;
  SetIniFileName(dir.filePath(QStringLiteral("Tessaline.ini")));
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SaveOptions();
  for (auto _ : state) {
    options.TabWidth = options.TabWidth == 4 ? 8 : 4;
    options.SaveOptions();
  }
  SetIniFileName(QString());
}
BENCHMARK(BM_SaveOptions)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first save into a new file: every key is a synced replacement of the file.
void BM_SaveOptionsFirstTime(benchmark::State& state) {
  TPrintOptions options;
  options.SetDefaultFonts();
  for (auto _ : state) {
    QTemporaryDir dir;
    SetIniFileName(dir.filePath(QStringLiteral("Tessaline.ini")));
    options.SaveOptions();
  }
  SetIniFileName(QString());
}
BENCHMARK(BM_SaveOptionsFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadOptions(benchmark::State& state) {
  QTemporaryDir dir;
  SetIniFileName(dir.filePath(QStringLiteral("Tessaline.ini")));
  TPrintOptions options;
  options.SetDefaultFonts();
  options.SaveOptions();
  for (auto _ : state)
    options.LoadOptions();
  SetIniFileName(QString());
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
