// CountRows on the real Qt measurer: 80-column lines of mixed ASCII and Japanese.
#include "BenchMain.h"
#include "platform/Codepage.h"
#include "engine/PrintDocument.h"
#include "printer/QtPrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

std::vector<QString> MixedLines(int count) {
  const QString words[] = {"print",   "document", "の",   "テキスト", "改行",     "kinsoku", "、",      "。",
                           "(paren)", "日本語",   "wrap", "行番号",   "「括弧」", "x",       "ファイル"};
  std::mt19937 rng(42);
  std::vector<QString> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    while (line.size() < 80) {
      line += QStringToCp932(words[rng() % std::size(words)]);
      if (rng() % 3 == 0) line += ' ';
    }
    // Cut at 80 bytes on a character boundary.
    std::size_t pos = 0;
    while (pos < line.size() && pos + CharLength(line, pos) <= 80)
      pos += CharLength(line, pos);
    line.resize(pos);
    lines.push_back(Cp932ToQString(line));
  }
  return lines;
}

void BM_CountRows(benchmark::State& state) {
  QTemporaryDir dir;
  auto old = SetPrinter(TQtPrinter::CreatePdfPrinter(dir.filePath("b.pdf"), 1200));
  TPrintOptions options;
  options.SetDefaultFonts();
  // A body narrower than 80 columns, so that most lines wrap once.
  options.SetMargin(MarginRight, {static_cast<double>(state.range(0)), luMillimeter});
  QFile seed(dir.filePath("seed.txt"));
  seed.open(QIODevice::WriteOnly);
  seed.write("x\n");
  seed.close();
  TPrintDocument doc;
  doc.SetOptions(options);
  doc.AddFile(seed.fileName());
  doc.PageCount();
  TDeviceContext& dc = Printer()->Handle();
  dc.SelectFont(*options.GetFont(BodyFont));
  const auto lines = MixedLines(1000);
  long rows = 0;
  for (auto _ : state) {
    for (const QString& line : lines)
      rows += doc.CountRows(dc, line);
  }
  benchmark::DoNotOptimize(rows);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
  state.counters["rows/line"] = static_cast<double>(rows) / (state.iterations() * lines.size());
  SetPrinter(std::move(old));
}
BENCHMARK(BM_CountRows)->Arg(10)->Arg(80);

} // namespace

TESS_BENCHMARK_MAIN();
