#pragma once
// A main for benchmarks that need Qt: an offscreen application, the Japanese
// locale and the font substitutions the program registers.

#include "Font.h"

#include <QApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

#define TESS_BENCHMARK_MAIN()                                                                                \
  int main(int argc, char** argv) {                                                                          \
    qputenv("QT_QPA_PLATFORM", "offscreen");                                                                 \
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));                                         \
    QApplication app(argc, argv);                                                                            \
    RegisterFontSubstitutions();                                                                             \
    ::benchmark::Initialize(&argc, argv);                                                                    \
    ::benchmark::RunSpecifiedBenchmarks();                                                                   \
    ::benchmark::Shutdown();                                                                                 \
    return 0;                                                                                                \
  }
