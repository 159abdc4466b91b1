#include "engine/SourceHighlight.h"

#include "engine/FileMan.h"
#include "options/PrintOptions.h"
#include "platform/DeviceContext.h"
#include "platform/SysUtils.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

// ---- TStyleFaces ----

class TStyleFaces::TSelect {
public:
  TSelect(const TStyleFaces& faces, int face) : FDc(faces.FDc), FActive(face != 0) {
    // The body font is the one selected while a line is measured: plain runs need
    // no selection.
    if (FActive) FOld = FDc.SelectFont(faces.FaceFont(face));
  }
  ~TSelect() {
    if (!FActive) return;
    if (FOld)
      FDc.SelectFont(*FOld);
    else
      FDc.DeselectFont();
  }
  TSelect(const TSelect&) = delete;
  TSelect& operator=(const TSelect&) = delete;

private:
  TDeviceContext& FDc;
  bool FActive;
  std::optional<TFont> FOld;
};

TStyleFaces::TStyleFaces(TDeviceContext& dc, const TFont& body, THighlightMode mode)
    : FDc(dc), FBody(body), FMode(mode) {}

int TStyleFaces::FaceOf(THighlightKind kind) const {
  const THighlightStyle style = HighlightStyleOf(kind, FMode);
  return (style.Bold ? 1 : 0) | (style.Italic ? 2 : 0);
}

TFont TStyleFaces::FaceFont(int face) const {
  TFont f = FBody;
  if (face & 1) f.Style |= fsBold;
  if (face & 2) f.Style |= fsItalic;
  return f;
}

TFont TStyleFaces::FontOf(THighlightKind kind) const {
  TFont f = FaceFont(FaceOf(kind));
  const THighlightStyle style = HighlightStyleOf(kind, FMode);
  if (FMode == hmColor && kind != hkPlain) f.Color = style.Color;
  if (style.Underline) f.Style |= fsUnderline;
  return f;
}

bool TStyleFaces::SameAdvances(bool unicodeForms) const {
  // Every printable ASCII character and a few of the other classes the body holds:
  // kana and kanji, half-width kana, an accented letter.
  QString probe;
  for (char16_t c = 0x20; c < 0x7F; ++c)
    probe += QChar(c);
  probe += QStringLiteral(u"あ漢ｱéЖΩ");
  const bool forms = FDc.UnicodeForms();
  FDc.SetUnicodeForms(unicodeForms);
  const struct TRestore {
    const TDeviceContext& Dc;
    bool Forms;
    ~TRestore() { Dc.SetUnicodeForms(Forms); }
  } restore{FDc, forms};
  std::vector<int> body;
  body.reserve(static_cast<std::size_t>(probe.size()));
  for (const QChar c : probe)
    body.push_back(FDc.GetTextExtent(QStringView(&c, 1)).width());
  for (int face = 1; face < 4; ++face) {
    const TSelect select(*this, face);
    for (qsizetype i = 0; i < probe.size(); ++i)
      if (FDc.GetTextExtent(QStringView(probe).mid(i, 1)).width() != body[static_cast<std::size_t>(i)])
        return false;
  }
  return true;
}

void TStyleFaces::ForEachRun(qsizetype size, std::int64_t at, const THighlightRanges& ranges,
                             const std::function<void(qsizetype, qsizetype, THighlightKind)>& run) {
  const std::int64_t end = at + size;
  std::int64_t pos = at;
  auto first =
      std::upper_bound(ranges.begin(), ranges.end(), at,
                       [](std::int64_t p, const THighlightRange& r) { return p < r.Start + r.Length; });
  for (auto r = first; r != ranges.end() && r->Start < end && pos < end; ++r) {
    const std::int64_t start = std::max<std::int64_t>(r->Start, pos);
    const std::int64_t stop = std::min<std::int64_t>(r->Start + r->Length, end);
    if (start > pos) run(static_cast<qsizetype>(pos - at), static_cast<qsizetype>(start - pos), hkPlain);
    if (stop > start) run(static_cast<qsizetype>(start - at), static_cast<qsizetype>(stop - start), r->Kind);
    pos = std::max(pos, stop);
  }
  if (pos < end) run(static_cast<qsizetype>(pos - at), static_cast<qsizetype>(end - pos), hkPlain);
}

bool TStyleFaces::Fit(QStringView s, std::int64_t at, const THighlightRanges& ranges, int limit,
                      int& fit) const {
  fit = 0;
  bool ok = true;
  bool stop = false;
  int used = 0;
  // Runs of one face are measured together: a keyword beside a preprocessor word
  // differ in ink only.
  qsizetype runStart = 0;
  qsizetype runLength = 0;
  int runFace = -1;
  auto measure = [&] {
    if (stop || runLength == 0) return;
    const TSelect select(*this, runFace);
    const QStringView piece = s.mid(runStart, runLength);
    int n = 0;
    if (!FDc.GetTextFit(piece, limit - used, n)) {
      ok = false;
      stop = true;
      return;
    }
    if (n < runLength) {
      fit = static_cast<int>(runStart + n);
      stop = true;
      return;
    }
    used += FDc.GetTextExtent(piece).width();
    fit = static_cast<int>(runStart + runLength);
  };
  ForEachRun(s.size(), at, ranges, [&](qsizetype start, qsizetype length, THighlightKind kind) {
    const int face = FaceOf(kind);
    if (face == runFace && runStart + runLength == start) {
      runLength += length;
      return;
    }
    measure();
    runStart = start;
    runLength = length;
    runFace = face;
  });
  measure();
  return ok;
}

int TStyleFaces::Width(QStringView s, std::int64_t at, const THighlightRanges& ranges) const {
  int width = 0;
  ForEachRun(s.size(), at, ranges, [&](qsizetype start, qsizetype length, THighlightKind kind) {
    const TSelect select(*this, FaceOf(kind));
    width += FDc.GetTextExtent(s.mid(start, length)).width();
  });
  return width;
}

// ---- THighlightStore ----

namespace {

void PutNumber(std::vector<std::uint8_t>& bytes, std::uint32_t n) {
  for (; n >= 0x80; n >>= 7)
    bytes.push_back(static_cast<std::uint8_t>(n | 0x80));
  bytes.push_back(static_cast<std::uint8_t>(n));
}

std::uint32_t GetNumber(const std::uint8_t*& p) {
  std::uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = *p++;
    n |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return n;
  }
}

} // namespace

static_assert(hkHunk < 16, "a kind takes four bits of its range's first number");

void THighlightStore::Append(const THighlightRanges& ranges) {
  // The ranges of a line come in order and never overlap.
  int end = 0;
  for (const THighlightRange& r : ranges) {
    PutNumber(FBytes, static_cast<std::uint32_t>(r.Start - end) << 4 | r.Kind);
    PutNumber(FBytes, static_cast<std::uint32_t>(r.Length));
    end = r.Start + r.Length;
  }
  FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()));
}

void THighlightStore::Read(int line, THighlightRanges& ranges) const {
  ranges.clear();
  const auto k = static_cast<std::size_t>(line - 1);
  const std::uint8_t* p = FBytes.data() + (k > 0 ? FEnds[k - 1] : 0);
  const std::uint8_t* const end = FBytes.data() + FEnds[k];
  int last = 0;
  while (p < end) {
    const std::uint32_t head = GetNumber(p);
    const int start = last + static_cast<int>(head >> 4);
    const int length = static_cast<int>(GetNumber(p));
    ranges.push_back({start, length, static_cast<THighlightKind>(head & 15)});
    last = start + length;
  }
}

void THighlightStore::Shrink() {
  FBytes.shrink_to_fit();
  FEnds.shrink_to_fit();
}

// ---- TDocumentHighlight ----

namespace {

// A pool of the highlighting's own, one thread a core up to MostThreads: the
// application's global pool is left to whoever else needs it. Beyond 8 threads the
// libc6-dev headers print no sooner (the drawing and the library's shared state set
// the pace) and each thread more only costs processor time on a shared machine.
constexpr int MostThreads = 8;

QThreadPool& HighlightPool() {
  struct TPool {
    QThreadPool Pool;
    TPool() { Pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, MostThreads)); }
  };
  static TPool pool;
  return pool.Pool;
}

} // namespace

int TDocumentHighlight::Threads() {
  return HighlightPool().maxThreadCount();
}

void TDocumentHighlight::SetThreads(int count) {
  HighlightPool().setMaxThreadCount(std::max(1, count));
}

// What the document and the pool's tasks share: the tasks outlive neither, but a
// document that goes stops the ones still running.
struct TDocumentHighlight::TShared {
  std::atomic<bool> Cancel{false};
  std::atomic<long> Lines{0};
};

TDocumentHighlight::TDocumentHighlight(TFileMan& files, const TPrintOptions& options,
                                       std::function<QString(int)> names, bool ahead)
    : FFiles(files), FMode(options.Highlight), FTabWidth(options.TabWidth), FNames(std::move(names)),
      FAheadOn(ahead && options.Highlight != hmOff), FShared(std::make_shared<TShared>()) {
  if (!options.HighlightLanguage.trimmed().isEmpty()) {
    FLanguage = THighlighter::DefinitionOf(options.HighlightLanguage);
    // A language the library does not know leaves every file plain, rather than
    // guessing one the user did not ask for.
    if (FLanguage.isEmpty()) FLanguage = QStringLiteral("-");
  }
}

TDocumentHighlight::~TDocumentHighlight() {
  FShared->Cancel = true;
  for (TPending& pending : FPending)
    pending.Found.wait();
}

void TDocumentHighlight::SetMeasured(bool measured) {
  FMeasured = measured && FMode != hmOff;
}

long TDocumentHighlight::LinesHighlighted() const {
  return FLinesHighlighted + FShared->Lines.load();
}

long TDocumentHighlight::LinesHighlightedAhead() const {
  return FShared->Lines.load();
}

int TDocumentHighlight::StartAhead(int file) {
  try {
    return StartAheadOf(file);
  } catch (const Exception&) {
    // A file that cannot be read now says so when its own page is drawn, not while
    // the page before it is.
    return -1;
  }
}

int TDocumentHighlight::StartAheadOf(int file) {
  // Files of no language are skipped, a few at most: a long run of them costs the
  // threads nothing to leave alone.
  for (int next = file + 1; next < FFiles.Count() && next <= file + 8; ++next) {
    FScanned = next;
    const THighlighter* h = HighlighterOf(next);
    // A language that makes states of its own is highlighted where it is asked for:
    // the library counts its states unguarded, so only one thread may make them.
    if (!h || h->MakesStates()) continue;
    TFileEntry& entry = FEntries[static_cast<std::size_t>(next)];
    if (entry.Started || entry.NextLine != 1 || entry.Store.Count() > 0) continue;
    entry.Started = true;
    // A highlighter of the task's own; the language's states are shared, and read
    // only.
    auto own = std::make_shared<const THighlighter>(h->Definition());
    // The lines are read here: the store is this thread's alone.
    const int most = std::min(FFiles.GetLineCount(next), AheadLines);
    auto lines = std::make_shared<std::vector<QString>>();
    lines->reserve(static_cast<std::size_t>(most));
    for (int k = 1; k <= most; ++k) {
      const TLineText text = FFiles.GetText(next, k, FTabWidth);
      if (text.Length() > MaxLineLength) break;
      lines->push_back(text.Expanded());
    }
    const int count = static_cast<int>(lines->size());
    if (count == 0) continue;
    auto promise = std::make_shared<std::promise<TAhead>>();
    FPending.push_back({next, count, promise->get_future()});
    FPendingLines += count;
    HighlightPool().start([promise, own, lines, shared = FShared] {
      TAhead found;
      try {
        found.Saved.assign(1, THighlightState());
        THighlightRanges ranges;
        bool stopped = false;
        for (std::size_t k = 0; k < lines->size(); ++k) {
          if (shared->Cancel.load(std::memory_order_relaxed)) {
            stopped = true;
            break;
          }
          bool gaveUp = false;
          ranges = own->Line((*lines)[k], found.Next, &gaveUp);
          found.GaveUp = found.GaveUp || gaveUp;
          shared->Lines.fetch_add(1, std::memory_order_relaxed);
          found.Store.Append(ranges);
          if ((k + 1) % StateStep == 0) found.Saved.push_back(found.Next);
        }
        found.Store.Shrink();
        found.Done = !stopped;
      } catch (...) {
        // Nothing found ahead: the lines are highlighted as they are asked for.
        found = TAhead();
      }
      promise->set_value(std::move(found));
    });
    return next;
  }
  return -1;
}

void TDocumentHighlight::Leave(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= FEntries.size()) return;
  TFileEntry& entry = FEntries[static_cast<std::size_t>(file)];
  ++entry.Uses;
  // A print job passes over a file once to draw it, and once before that when the
  // layout measures it; the preview may come back to any page.
  if (!FAheadOn || entry.Uses < (FMeasured ? 2 : 1)) return;
  FStoreBytes -= std::min(FStoreBytes, entry.Store.Bytes());
  entry.Store = THighlightStore();
}

void TDocumentHighlight::Adopt(int file) {
  if (file == FAdoptedFile) return;
  Leave(FAdoptedFile);
  FAdoptedFile = file;
  // Drawing went past files the threads worked on (a range of pages): what they
  // found is of no more use.
  while (!FPending.empty() && FPending.front().File < file) {
    FPending.front().Found.wait();
    FPendingLines -= FPending.front().Lines;
    FPending.pop_front();
  }
  if (!FPending.empty() && FPending.front().File == file) {
    TAhead found = FPending.front().Found.get();
    FPendingLines -= FPending.front().Lines;
    FPending.pop_front();
    TFileEntry& entry = FEntries[static_cast<std::size_t>(file)];
    if (found.Done && entry.NextLine == 1 && entry.Store.Count() == 0) {
      entry.Store = std::move(found.Store);
      FStoreBytes += entry.Store.Bytes();
      entry.Saved = std::move(found.Saved);
      entry.NextLine = entry.Store.Count() + 1;
      entry.Next = found.Next;
      entry.GaveUp = entry.GaveUp || found.GaveUp;
    }
  }
  // Pages drawn in order meet no file before the ones pending.
  if (!FPending.empty() && FPending.front().File < file) return;
  // Many files a thread, so that threads done with small files go on past a large
  // one that the drawing waits for; the lines read for them stay within the budget.
  const std::size_t most = 32 * static_cast<std::size_t>(HighlightPool().maxThreadCount());
  while (FPending.size() < most && (FPending.empty() || FPendingLines < AheadBudget) &&
         FStoreBytes < StoreBudget && StartAhead(std::max(file, FScanned)) >= 0) {
  }
}

const THighlighter* TDocumentHighlight::HighlighterOf(int file) {
  if (file < 0) return nullptr;
  if (static_cast<std::size_t>(file) >= FEntries.size()) FEntries.resize(static_cast<std::size_t>(file) + 1);
  TFileEntry& entry = FEntries[static_cast<std::size_t>(file)];
  if (entry.Highlighter == -2) {
    entry.Highlighter = -1;
    QString definition = FLanguage;
    if (definition.isEmpty()) {
      QString first;
      if (FFiles.GetLineCount(file) > 0) {
        const TLineText text = FFiles.GetText(file, 1, 0);
        first = text.View(0, std::min<std::int64_t>(text.Length(), 256)).left(256).toString();
      }
      definition = THighlighter::LanguageFor(FNames ? FNames(file) : FFiles.GetName(file), first);
    }
    if (!definition.isEmpty() && definition != QLatin1String("-")) {
      auto it = FByDefinition.constFind(definition);
      if (it == FByDefinition.constEnd()) {
        auto h = std::make_unique<THighlighter>(definition);
        const int index = h->Valid() ? static_cast<int>(FHighlighters.size()) : -1;
        if (h->Valid()) FHighlighters.push_back(std::move(h));
        it = FByDefinition.insert(definition, index);
      }
      entry.Highlighter = *it;
    }
    if (entry.Highlighter >= 0) entry.Saved.assign(1, THighlightState());
  }
  return entry.Highlighter >= 0 ? FHighlighters[static_cast<std::size_t>(entry.Highlighter)].get() : nullptr;
}

bool TDocumentHighlight::GaveUp(int file) const {
  return file >= 0 && static_cast<std::size_t>(file) < FEntries.size() &&
         FEntries[static_cast<std::size_t>(file)].GaveUp;
}

QStringList TDocumentHighlight::GaveUpNames() const {
  QStringList names;
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].GaveUp) {
      const int file = static_cast<int>(i);
      names << (FNames ? FNames(file) : FFiles.GetName(file));
    }
  return names;
}

bool TDocumentHighlight::Highlights(int file) {
  return FMode != hmOff && HighlighterOf(file) != nullptr;
}

void TDocumentHighlight::Keep(TFileEntry& entry, const THighlightRanges& ranges) {
  if (FStoreBytes >= StoreBudget) return;
  const std::size_t before = entry.Store.Bytes();
  entry.Store.Append(ranges);
  FStoreBytes += entry.Store.Bytes() - before;
}

void TDocumentHighlight::Advance(TFileEntry& entry, const THighlighter& h, const TLineText& text,
                                 THighlightRanges* ranges) {
  const QStringView whole = text.View(0, text.Length()).left(static_cast<qsizetype>(text.Length()));
  bool gaveUp = false;
  THighlightRanges found = h.Line(whole, entry.Next, &gaveUp);
  entry.GaveUp = entry.GaveUp || gaveUp;
  ++FLinesHighlighted;
  const int done = entry.NextLine++;
  // Lines highlighted in order from the file's start are kept for the next pass.
  if (done == entry.Store.Count() + 1) Keep(entry, found);
  if (ranges) *ranges = std::move(found);
  if (done % StateStep == 0 && static_cast<std::size_t>(done / StateStep) == entry.Saved.size())
    entry.Saved.push_back(entry.Next);
}

const THighlightRanges& TDocumentHighlight::Ranges(int file, int line, const TLineText& text) {
  if (file == FLastFile && line == FLastLine) return FLastRanges;
  FLastFile = file;
  FLastLine = line;
  FLastRanges.clear();
  const THighlighter* h = FMode == hmOff ? nullptr : HighlighterOf(file);
  if (!h || line < 1) return FLastRanges;
  if (InOrder()) Adopt(file);
  TFileEntry& entry = FEntries[static_cast<std::size_t>(file)];
  if (line <= entry.Store.Count()) {
    entry.Store.Read(line, FLastRanges);
    return FLastRanges;
  }
  if (entry.NextLine != line) {
    // Resume from the nearest state kept at or before the line, or from where the
    // file's highlighting stands when that is nearer.
    const std::size_t k = std::min(static_cast<std::size_t>((line - 1) / StateStep), entry.Saved.size() - 1);
    const int from = static_cast<int>(k) * StateStep + 1;
    if (entry.NextLine > line || entry.NextLine < from) {
      entry.NextLine = from;
      entry.Next = entry.Saved[k];
    }
    for (; entry.NextLine < line;) {
      const TLineText before = FFiles.GetText(file, entry.NextLine, FTabWidth);
      Advance(entry, *h, before, nullptr);
    }
  }
  Advance(entry, *h, text, &FLastRanges);
  return FLastRanges;
}
