/*
 * Defines one macro that expands to a complete main function, so a benchmark program invokes it
 * once at file scope, outside its anonymous namespace, and defines no main of its own.
 */
#pragma once
// A main for benchmarks that need Qt: an offscreen application, the Japanese
// locale and the font substitutions the program registers.

#include "platform/Font.h"

#include <QGuiApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

// The platform variable has to be set before QGuiApplication is constructed, because the
// constructor loads the platform plugin. The locale and fonts are ready before a benchmark runs.
// Initialize takes its own flags out of argv; arguments left over are ignored.
#define TESS_BENCHMARK_MAIN()                                                                                \
  int main(int argc, char** argv) {                                                                          \
    qputenv("QT_QPA_PLATFORM", "offscreen");                                                                 \
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));                                         \
    QGuiApplication app(argc, argv);                                                                         \
    RegisterFontSubstitutions();                                                                             \
    ::benchmark::Initialize(&argc, argv);                                                                    \
    ::benchmark::RunSpecifiedBenchmarks();                                                                   \
    ::benchmark::Shutdown();                                                                                 \
    return 0;                                                                                                \
  }
