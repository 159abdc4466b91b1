// CountRows on the real Qt measurer: 80-column lines of mixed ASCII and Japanese,
// and of Latin (English, German with its umlauts), Cyrillic (Russian, whose letters
// have CP932 forms, and Ukrainian, some of whose do not) and CJK text. Rows of
// characters that all have CP932 forms keep the word wrap rules; the others break
// by the Unicode rules, which must not make these scripts' layout much dearer.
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
  // The fixed seed gives the same lines in every run, so timings can be compared.
  std::mt19937 rng(42);
  std::vector<QString> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    // Lengths are counted in CP932 bytes, where a full-width character takes two, matching its two
    // columns. The last word may run past 80.
    while (line.size() < 80) {
      line += QStringToCp932(words[rng() % std::size(words)]);
      if (rng() % 3 == 0) line += ' ';
    }
    // Cut at 80 bytes on a character boundary.
    std::size_t pos = 0;
    // With pos at 79 and a two-byte character next, 81 exceeds 80, so the line ends at 79 bytes
    // instead of splitting it.
    while (pos < line.size() && pos + CharLength(line, pos) <= 80)
      pos += CharLength(line, pos);
    line.resize(pos);
    lines.push_back(Cp932ToQString(line));
  }
  return lines;
}

// Lines of about 80 columns made of the words, with a blank between.
std::vector<QString> WordLines(const QStringList& words, int count, bool blanks) {
  std::mt19937 rng(7);
  std::vector<QString> lines;
  for (int i = 0; i < count; ++i) {
    QString line;
    int columns = 0;
    while (columns < 80) {
      const QString& w = words[static_cast<qsizetype>(rng() % words.size())];
      line += w;
      for (const QChar c : w)
        columns += c.unicode() >= 0x2E80 ? 2 : 1;
      if (blanks) {
        line += u' ';
        ++columns;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<QString> ScriptLines(int script) {
  switch (script) {
  case 0:
    return WordLines(
        QStringLiteral("the quick brown fox jumps over a lazy dog, printing (many) files.").split(u' '), 1000,
        true);
  case 1:
    return WordLines(
        QStringLiteral("Über größere Straßen fährt der Bus schön müde, nächste Grüße.").split(u' '), 1000,
        true);
  case 2:
    return WordLines(QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю.").split(u' '),
                     1000, true);
  case 3:
    return WordLines(QStringLiteral("Їжак з’їв ґудзик і пішов додому, бо вже є вечір.").split(u' '), 1000,
                     true);
  default:
    return WordLines(QStringLiteral("中文 文本 排版 测试 한국어 문장 日本語 テキスト").split(u' '), 1000,
                     false);
  }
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
  const auto lines = state.range(1) < 0 ? MixedLines(1000) : ScriptLines(static_cast<int>(state.range(1)));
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
// Margins of 10 and 80 mm; the text: -1 mixed ASCII and Japanese, 0 English, 1
// German, 2 Russian, 3 Ukrainian, 4 Chinese, Korean and Japanese.
BENCHMARK(BM_CountRows)->ArgsProduct({{10, 80}, {-1, 0, 1, 2, 3, 4}});

} // namespace

TESS_BENCHMARK_MAIN();
