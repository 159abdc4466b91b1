// Prints 6,000 lines of Hindi to PDF through the program's own writer: every row
// needs shaping, so the time goes to HarfBuzz, and a row shaped twice shows at once.
// The lines are the Hindi translations the system's message catalogues hold, or
// Devanagari text made up when there are none.
#include "BenchMain.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "pdf/PdfFilePrinter.h"
#include "platform/Printer.h"
#include "text/ShapedText.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int HindiLines = 6000;

bool IsDevanagari(QStringView s) {
  // One character of the Devanagari block is enough, so a message that mixes in Latin words or
  // placeholders still counts.
  for (const QChar c : s)
    if (c.unicode() >= 0x0900 && c.unicode() <= 0x097F) return true;
  return false;
}

// The msgstr texts of the Hindi catalogues, one line each.
QStringList CatalogueLines() {
  QStringList lines;
  const QDir dir("/usr/share/locale/hi/LC_MESSAGES");
  for (const QString& mo : dir.entryList({"*.mo"}, QDir::Files, QDir::Name)) {
    QProcess p;
    p.start("msgunfmt", {dir.filePath(mo)});
    // A missing msgunfmt, a timeout or a failure only skips the catalogue; MadeUpLines later fills
    // the gap.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) continue;
    for (const QString& raw : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
      // This also takes plural forms such as msgstr[1], which is why the opening quote is searched
      // for. Continuation lines start with a quote and are passed over, so a long message yields
      // only the text on its msgstr line, and an empty one is dropped by IsDevanagari.
      if (!raw.startsWith("msgstr")) continue;
      const qsizetype q = raw.indexOf('"');
      QString text = raw.mid(q + 1).chopped(1).replace("\\n", " ");
      if (IsDevanagari(text)) lines << text;
      if (lines.size() >= HindiLines) return lines;
    }
  }
  return lines;
}

QStringList MadeUpLines(int from) {
  QStringList lines;
  // Seeding from the number of lines already found makes the same text on every run with the same
  // catalogues.
  QRandomGenerator random(from + 1);
  static const char16_t* const Syllables[] = {u"क्ष", u"त्र", u"ज्ञ", u"हि", u"न्दी", u"भा", u"षा", u"में",
                                              u"लि", u"खा", u"ग",  u"या", u"है",   u"प्र", u"श्न", u"का"};
  for (int i = from; i < HindiLines; ++i) {
    QString line;
    // Three to 14 words of one to four syllables each. The bound of 16 below must match the length
    // of Syllables.
    const int words = 3 + random.bounded(12);
    for (int w = 0; w < words; ++w) {
      if (w > 0) line += u' ';
      const int n = 1 + random.bounded(4);
      for (int k = 0; k < n; ++k)
        line += QString::fromUtf16(Syllables[random.bounded(16)]);
    }
    lines << line;
  }
  return lines;
}

void BM_PrintHindi(benchmark::State& state) {
  if (QFontDatabase::families(QFontDatabase::Devanagari).isEmpty()) {
    state.SkipWithError("no Devanagari face");
    return;
  }
  QTemporaryDir dir;
  QStringList lines = CatalogueLines();
  // Tops the text up to HindiLines; with a full set from the catalogues this adds nothing.
  lines += MadeUpLines(static_cast<int>(lines.size()));
  QFile file(dir.filePath("hindi.txt"));
  if (!file.open(QIODevice::WriteOnly)) {
    state.SkipWithError("cannot write the text");
    return;
  }
  file.write(lines.join('\n').toUtf8());
  // Closing flushes the buffered text before the document opens the file by name.
  file.close();
  long pages = 0;
  long shaped = 0;
  for (auto _ : state) {
    auto old = SetPrinter(CreatePdfFilePrinter(dir.filePath("hindi.pdf"), 1200));
    // ShapedRows is a running total across iterations, so the difference gives the rows shaped by
    // this print alone.
    const std::uint64_t before = ShapedText::ShapedRows();
    TPrintDocument doc;
    TPrintOptions options;
    options.SetDefaultFonts();
    options.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintDate};
    doc.SetOptions(options);
    doc.AddFile(file.fileName());
    PrintPages(doc, *Printer(), "Tessaline");
    pages = doc.PageCount();
    shaped = static_cast<long>(ShapedText::ShapedRows() - before);
    SetPrinter(std::move(old));
  }
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["shaped"] = static_cast<double>(shaped);
}
BENCHMARK(BM_PrintHindi)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

TESS_BENCHMARK_MAIN();
