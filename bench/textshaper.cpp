// The shaping and ordering tests that every row goes through: a row of plain
// left-to-right text (ASCII, Japanese) must cost next to nothing, set against a row
// with Arabic that is resolved by the bidirectional algorithm.
#include "text/TextShaper.h"

#include "BenchMain.h"
#include "pdf/PdfDeviceContext.h"

#include <QPageLayout>
#include <QPageSize>

#include <vector>

#include <QString>

#include <benchmark/benchmark.h>

namespace {

const QString Rows[] = {
    QStringLiteral("extern int pthread_mutex_timedlock (pthread_mutex_t *__restrict __mutex, int x);"),
    QStringLiteral(u"日本語のテキストを印刷するための行です。改行と禁則処理、行番号とヘッダーを含みます。"),
    QStringLiteral(u"Hello \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 123 world, "
                   u"\u0627\u0644\u0631\u0642\u0645 42 and more text"),
};

void BM_NeedsShapingAndBidi(benchmark::State& state) {
  const QString& row = Rows[state.range(0)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(NeedsShaping(row));
    benchmark::DoNotOptimize(NeedsBidi(row));
  }
  state.SetBytesProcessed(state.iterations() * row.size() * 2);
}
BENCHMARK(BM_NeedsShapingAndBidi)->Arg(0)->Arg(1)->Arg(2);

void BM_VisualRuns(benchmark::State& state) {
  const QString& row = Rows[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(VisualRuns(row));
  state.SetBytesProcessed(state.iterations() * row.size() * 2);
}
BENCHMARK(BM_VisualRuns)->Arg(0)->Arg(1)->Arg(2);

// A row as the layout measures it: how much fits a column (GetTextFit) and the
// row's width (GetTextExtent), on the PDF writer's device at 1200 dpi. Plain rows
// keep their glyph per character; the Arabic one is shaped, and its prefix
// shaped again alone.
void BM_RowFit(benchmark::State& state) {
  // Rows that differ, more of them than the shaper keeps shaped.
  std::vector<QString> rows;
  for (int i = 0; i < 64; ++i)
    rows.push_back(QString::number(i * 7919) + Rows[state.range(0)]);
  TPdfDeviceContext dc(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), 1200);
  TFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.Size = 10;
  dc.SelectFont(font);
  const int width = dc.GetTextExtent(rows.front()).width() * 2 / 3;
  std::size_t i = 0;
  for (auto _ : state) {
    const QString& row = rows[i++ % rows.size()];
    int fit = 0;
    dc.GetTextFit(row, width, fit);
    benchmark::DoNotOptimize(dc.GetTextExtent(QStringView(row).left(fit)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowFit)->Arg(0)->Arg(1)->Arg(2);

} // namespace

TESS_BENCHMARK_MAIN();
