// The preview of a large selection: from the preview command to the first page on
// the screen for 10,000 small files, and the cost of a page change (the page
// recorded anew and replayed at 100 %), on the built-in 1200 dpi PDF printer that
// the program installs where no queue is.
#include "engine/PrintDocument.h"
#include "main/FileList.h"
#include "platform/Font.h"
#include "platform/IniFile.h"
#include "pdf/PdfFilePrinter.h"
#include "preview/FrmPreview.h"
#include "preview/PreviewBox.h"
#include "settings/PrintConfig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 10,000 files of a few Shift_JIS-free lines each, in 100 folders.
const QTemporaryDir& Tree() {
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    for (int d = 0; d < 100; ++d) {
      const QString sub = dir.path() + QStringLiteral("/dir%1").arg(d, 2, 10, QLatin1Char('0'));
      QDir().mkpath(sub);
      for (int f = 0; f < 100; ++f) {
        QFile file(sub + QStringLiteral("/file%1.txt").arg(f, 3, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        for (int line = 0; line < 5 + (f * 7 + d) % 40; ++line)
          file.write(QStringLiteral("line %1 of file %2 in folder %3: some words to wrap and measure\n")
                         .arg(line)
                         .arg(f)
                         .arg(d)
                         .toLatin1());
      }
    }
    made = true;
  }
  return dir;
}

struct TFixture {
  TPrintConfig Config;
  TFileList List;
  TPrintOptions Options;
  QTemporaryDir Out;
  TFixture() {
    // The preview window keeps its settings; never in the user's own file.
    SetIniFileName(Out.filePath(QStringLiteral("Tessaline.ini")));
    SetPrinter(CreatePdfFilePrinter(Out.filePath("unused.pdf")));
    Config.MaxFiles = 0; // every file of the tree is listed and ticked
    Options.SetDefaultFonts();
    List.SetPrintConfig(&Config);
    List.SetPrintOptions(&Options);
    List.SetMasks({QStringLiteral("*.txt")});
    List.RefreshFileList(Tree().path(), true);
  }
  ~TFixture() {
    FreePreview();
    SetPrinter(nullptr);
    SetIniFileName(QString());
  }
};

// What the user waits for after pressing the preview command: the document built
// from the ticked rows, laid out up to the preview page limit, and the first page
// recorded and painted.
void BM_PreviewFirstPageOf10000Files(benchmark::State& state) {
  TFixture f;
  f.Config.MaxPreviewPages = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ShowPreview(f.List.BuildDocument(true, false));
    Form_Preview()->PreviewBox()->viewport()->repaint();
  }
  state.counters["files"] = f.List.Count();
  state.counters["pages"] = Form_Preview()->PageCount();
}
BENCHMARK(BM_PreviewFirstPageOf10000Files)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first page shows before the rest of the document is laid out: this is the
// whole of it, from the command to the page count complete beside the page box.
void BM_PreviewPageCountOf10000Files(benchmark::State& state) {
  TFixture f;
  f.Config.MaxPreviewPages = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ShowPreview(f.List.BuildDocument(true, false));
    Form_Preview()->PreviewBox()->viewport()->repaint();
    benchmark::DoNotOptimize(Form_Preview()->PageCount());
  }
  state.counters["files"] = f.List.Count();
  state.counters["pages"] = Form_Preview()->PageCount();
}
BENCHMARK(BM_PreviewPageCountOf10000Files)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page change at 100 %: the next page recorded through the document and the
// picture replayed on the screen.
void BM_PreviewPageChange(benchmark::State& state) {
  TFixture f;
  ShowPreview(f.List.BuildDocument(true, false));
  TForm_Preview& form = *Form_Preview();
  form.resize(900, 1000);
  form.ApplyZoomRate(100);
  QWidget* viewport = form.PreviewBox()->viewport();
  int page = 1;
  for (auto _ : state) {
    page = page % form.PageCount() + 1;
    form.GoToPage(page);
    viewport->repaint();
  }
  state.counters["pages"] = form.PageCount();
}
BENCHMARK(BM_PreviewPageChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  QApplication app(argc, argv);
  RegisterFontSubstitutions();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
