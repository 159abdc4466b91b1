// Listing a directory tree of 10,000 files through filter and exclusion masks,
// recursively, and sorting the result.
#include "BenchMain.h"
#include "main/FileList.h"
#include "settings/PrintConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 100 directories in two levels, 100 files each: 70 matching masks, 30 not.
const QTemporaryDir& Tree() {
  // Both statics last as long as the process. The library may call a benchmark function several
  // times, and two benchmarks use this tree, so the files are written once and removed when the
  // statics are destroyed.
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    const char* exts[] = {"txt", "c", "h", "cpp", "log", "md", "o", "py", "bak", "json"};
    for (int d = 0; d < 100; ++d) {
      const QString sub = dir.path() + QStringLiteral("/dir%1/sub%2").arg(d / 10).arg(d % 10);
      QDir().mkpath(sub);
      for (int f = 0; f < 100; ++f) {
        // 37 and 100 share no factor, so f * 37 % 100 gives each file of a folder its own number
        // while creation order differs from name order: f = 1, 2, 3 give 37, 74, 11. The extension
        // follows f % 10, ten files of each kind per folder.
        QFile file(sub + QStringLiteral("/file%1_%2.%3").arg(f * 37 % 100).arg(d).arg(exts[f % 10]));
        file.open(QIODevice::WriteOnly);
        // Sizes spread between 0 and 4999 bytes, so sorting by size has varied keys; f = 0 in
        // folder 0 is an empty file, f = 50 there has 6550 % 5000 = 1550 bytes.
        file.write(QByteArray((f * 131 + d) % 5000, 'x'));
      }
    }
    made = true;
  }
  return dir;
}

// List is handed the address of Config, so Config is declared first and therefore destroyed last.
struct TFixture {
  TPrintConfig Config;
  TFileList List;
  TFixture() {
    Config.MaxFiles = 0;
    // The second entry holds two masks separated by a semicolon. *.log and *.bak are also among
    // the filter masks below, so those files meet both kinds of mask.
    Config.ExcludeFiles = {QStringLiteral("*.bak"), QStringLiteral("*.log; *.o")};
    List.SetPrintConfig(&Config);
    List.SetMasks({QStringLiteral("*.txt"), QStringLiteral("*.c"), QStringLiteral("*.h"),
                   QStringLiteral("*.cpp"), QStringLiteral("*.log"), QStringLiteral("*.bak"),
                   QStringLiteral("*.md")});
  }
};

void BM_ListTreeOf10000Files(benchmark::State& state) {
  // The tree is built here, before the timed loop.
  const QString path = Tree().path();
  TFixture f;
  f.List.SetSortInfo({static_cast<int>(state.range(0)), false, true});
  for (auto _ : state) {
    f.List.RefreshFileList(path, true);
    benchmark::DoNotOptimize(f.List.Count());
  }
  state.counters["rows"] = f.List.Count();
  state.counters["files"] = f.List.ScannedCount();
  // The rate counts the files scanned, not the rows kept, because files that the masks drop cost
  // time too.
  state.SetItemsProcessed(state.iterations() * f.List.ScannedCount());
}
BENCHMARK(BM_ListTreeOf10000Files)->Arg(lcName)->Arg(lcSize)->Unit(benchmark::kMillisecond);

void BM_SortListedRows(benchmark::State& state) {
  TFixture f;
  // Listed once outside the loop, so that only the sorting is timed.
  f.List.RefreshFileList(Tree().path(), true);
  int key = 0;
  for (auto _ : state) {
    // Each request sorts all 7,000 rows: name, size, type, date, location in turn.
    f.List.SortBy(key);
    // Changing the key each time keeps a request from finding the rows already in its own order.
    // The reported time is an average over the five keys.
    key = (key + 1) % 5;
  }
  state.SetItemsProcessed(state.iterations() * f.List.Count());
}
BENCHMARK(BM_SortListedRows)->Unit(benchmark::kMillisecond);

// The parts of filling one row: type name and icon, size and date texts.
void BM_FileTypeInfo(benchmark::State& state) {
  // Known extensions, a name without one and an unusual one, taken in turn.
  const QString names[] = {QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.c"), QStringLiteral("/d/c.cpp"),
                           QStringLiteral("/d/Makefile"), QStringLiteral("/d/e.xyz")};
  QString type;
  int icon = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    GetFileTypeInfo(names[i++ % 5], type, icon);
    benchmark::DoNotOptimize(type);
  }
}
BENCHMARK(BM_FileTypeInfo);

void BM_FormatFileTime(benchmark::State& state) {
  qint64 t = 1700000000;
  for (auto _ : state)
    benchmark::DoNotOptimize(FormatFileTime(t += 3600));
}
BENCHMARK(BM_FormatFileTime);

void BM_SearchTree(benchmark::State& state) {
  const QString path = Tree().path();
  for (auto _ : state) {
    int n = 0;
    TFileSearch outer;
    TSearchRec d1;
    // FindFirst already delivers a record, hence the do loops that call FindNext only after the
    // body. Each level has its own search object, so an inner search leaves the outer one's
    // position alone.
    if (outer.FindFirst(path + QStringLiteral("/*.*"), faDirectory, d1)) do {
        TFileSearch mid;
        TSearchRec d2;
        if (mid.FindFirst(path + u'/' + d1.Name + QStringLiteral("/*.*"), faDirectory, d2)) do {
            TFileSearch inner;
            TSearchRec f;
            if (inner.FindFirst(path + u'/' + d1.Name + u'/' + d2.Name + QStringLiteral("/*.*"), 0, f)) do
                ++n;
              while (inner.FindNext(f));
          } while (mid.FindNext(d2));
      } while (outer.FindNext(d1));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SearchTree)->Unit(benchmark::kMillisecond);

// A repository of 20,000 files in 200 folders, a root .gitignore of typical
// patterns and one of its own in every tenth folder; the listing with and without
// the rules (Arg 1 and 0).
const QTemporaryDir& Repository() {
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    const auto write = [](const QString& path, const QByteArray& bytes) {
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(bytes);
    };
    // QFile creates no folders, so the path must exist before the exclude file is written.
    QDir().mkpath(dir.path() + QStringLiteral("/.git/info"));
    write(dir.path() + QStringLiteral("/.git/info/exclude"), "*.swp\n.idea/\n");
    write(dir.path() + QStringLiteral("/.gitignore"),
          "# build output\n*.o\n*.a\n*.so\n/build/\nout/\n*.log\n!important.log\n*~\n"
          "**/node_modules\n**/cache/**\ndoc/*.html\n*.py[cod]\n__pycache__/\n*.tmp\n");
    const char* exts[] = {"txt", "c", "h", "o", "log", "md", "pyc", "tmp", "cpp", "json"};
    for (int d = 0; d < 200; ++d) {
      const QString sub = dir.path() + QStringLiteral("/dir%1/sub%2").arg(d / 20).arg(d % 20);
      QDir().mkpath(sub);
      // These are sub0 and sub10 of every dirN. By Git's rules the root file ignores .o, .log,
      // .pyc and .tmp, 40 files of a folder's 100; here !*.log brings the logs back, leaving 30
      // ignored.
      if (d % 10 == 0) write(sub + QStringLiteral("/.gitignore"), "!*.log\n/local-*\n*.bak\n");
      for (int f = 0; f < 100; ++f)
        write(sub + QStringLiteral("/file%1.%2").arg(f).arg(exts[f % 10]), "x");
    }
    made = true;
  }
  return dir;
}

void BM_ListRepositoryOf20000Files(benchmark::State& state) {
  TFixture f;
  // The fixture's own exclusions would drop .log and .o files whatever the ignore rules say, and
  // so blur the comparison.
  f.Config.ExcludeFiles.clear();
  f.Config.GitIgnore = state.range(0) != 0;
  f.List.SetMasks({QStringLiteral("*.*")});
  const QString path = Repository().path();
  for (auto _ : state) {
    f.List.RefreshFileList(path, true);
    benchmark::DoNotOptimize(f.List.Count());
  }
  state.counters["rows"] = f.List.Count();
  // A fixed count, the same for both arguments, keeps the two rates comparable although the rows
  // differ.
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ListRepositoryOf20000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

TESS_BENCHMARK_MAIN()
