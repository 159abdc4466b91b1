#include "pdf/PdfWriter.h"

#include "platform/OutputFile.h"

#include <libdeflate.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <new>

namespace PdfSyntax {

void Int(std::string& out, long long v) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}

void Num(std::string& out, double v) {
  const long long scaled = std::llround(v * 1000.0);
  if (scaled % 1000 == 0) {
    Int(out, scaled / 1000);
    return;
  }
  // The sign is put by hand because the whole part can lose it: -0.5 is scaled to -500, and 500 /
  // 1000 is 0, so without this line the text would read 0.5.
  if (scaled < 0) out.push_back('-');
  const long long a = scaled < 0 ? -scaled : scaled;
  Int(out, a / 1000);
  out.push_back('.');
  int frac = static_cast<int>(a % 1000);
  char digits[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
  int n = 3;
  while (n > 0 && digits[n - 1] == '0')
    --n;
  out.append(digits, static_cast<std::size_t>(n));
}

void Bytes(std::string& out, std::string_view bytes) {
  out.push_back('(');
  for (const char c : bytes) {
    switch (c) {
    case '(':
    case ')':
    case '\\':
      out.push_back('\\');
      out.push_back(c);
      break;
    case '\r': // a reader turns a bare carriage return into a line feed
      out.append("\\r");
      break;
    default:
      out.push_back(c);
    }
  }
  out.push_back(')');
}

void Text(std::string& out, const QString& text) {
  static const char hex[] = "0123456789ABCDEF";
  out.append("<FEFF");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    for (int shift = 12; shift >= 0; shift -= 4)
      out.push_back(hex[(u >> shift) & 0xF]);
  }
  out.push_back('>');
}

void Name(std::string& out, std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  out.push_back('/');
  for (const char ch : name) {
    // The cast keeps bytes above 0x7F positive, so that c >> 4 stays within the hex digits. A
    // space comes out as #20.
    const auto c = static_cast<unsigned char>(ch);
    const bool regular = c > 0x20 && c < 0x7F &&
                         std::string_view("#()<>[]{}/%").find(static_cast<char>(c)) == std::string_view::npos;
    if (regular) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('#');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
}

} // namespace PdfSyntax

TPdfDeflater::TPdfDeflater(int level) : FCompressor(libdeflate_alloc_compressor(level)) {
  if (!FCompressor) throw std::bad_alloc();
}

TPdfDeflater::~TPdfDeflater() {
  libdeflate_free_compressor(FCompressor);
}

void TPdfDeflater::Compress(std::string_view in, std::string& out) {
  out.resize(Bound(in.size()));
  out.resize(CompressInto(in, out.data(), out.size()));
}

std::size_t TPdfDeflater::Bound(std::size_t in) const {
  return libdeflate_zlib_compress_bound(FCompressor, in);
}

std::size_t TPdfDeflater::CompressInto(std::string_view in, char* out, std::size_t room) {
  return libdeflate_zlib_compress(FCompressor, in.data(), in.size(), out, room);
}

// One stream to deflate: its bytes, and room for what they become. Both are made and
// freed by the writer's thread, so that the threads never free each other's memory
// (which would have them wait on each other's allocator).
struct TDeflateJob {
  std::string In;
  std::string Out;
  std::size_t OutSize = 0;
  bool Handed = false; // to the threads
  std::atomic<bool> Done{false};
};

// Threads with a compressor each, deflating the streams handed to them a batch at a
// time (a page's stream takes microseconds, waking a thread for each would cost
// more); the writer waits for each one in its turn.
class TPdfWriter::TDeflatePool {
public:
  using TBatch = std::vector<TDeflateJob*>;

  TDeflatePool(int threads, int level) {
    for (int i = 0; i < threads; ++i)
      FThreads.emplace_back([this, level] { Run(level); });
  }
  ~TDeflatePool() {
    {
      const std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& t : FThreads)
      t.join();
  }
  void Add(TBatch batch) {
    {
      const std::lock_guard lock(FMutex);
      FBatches.push_back(std::move(batch));
    }
    FWake.notify_one();
  }
  void Wait(const TDeflateJob& job) {
    if (job.Done.load(std::memory_order_acquire)) return;
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [&] { return job.Done.load(std::memory_order_acquire); });
  }

private:
  void Run(int level) {
    TPdfDeflater deflater(level);
    std::unique_lock lock(FMutex);
    for (;;) {
      FWake.wait(lock, [&] { return FStop || !FBatches.empty(); });
      if (FStop) return;
      const TBatch batch = std::move(FBatches.front());
      FBatches.pop_front();
      lock.unlock();
      for (TDeflateJob* job : batch) {
        job->OutSize = deflater.CompressInto(job->In, job->Out.data(), job->Out.size());
        job->Done.store(true, std::memory_order_release);
      }
      lock.lock();
      FDone.notify_all();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDone;
  std::deque<TBatch> FBatches;
  std::vector<std::thread> FThreads;
  bool FStop = false;
};

namespace {

// The streams handed to a thread at once, and the objects on their way at most: a
// few pages' worth, so that memory stays small.
constexpr std::size_t BatchSize = 16;
constexpr std::size_t MaxWaiting = 4 * BatchSize;

} // namespace

int TPdfWriter::DeflateThreads() {
  // On a machine that others share, two threads keep the deflating off the pages'
  // way; one core alone deflates in turn.
  return std::thread::hardware_concurrency() > 2 ? 2 : 0;
}

TPdfWriter::TPdfWriter(TOutputFile& file, int level, int threads)
    : FFile(file), FDeflater(level), FLevel(level), FOffsets(1, 0) {
  if (threads > 0) FPool = std::make_unique<TDeflatePool>(threads, level);
}

TPdfWriter::~TPdfWriter() {
  // Streams still on their way belong to a file that is given up; those handed to
  // the threads are waited for, as their memory is the writer's.
  for (const TItem& item : FWaiting)
    if (item.Job && item.Job->Handed) FPool->Wait(*item.Job);
}

void TPdfWriter::HandBatch() {
  for (TDeflateJob* job : FBatch)
    job->Handed = true;
  FPool->Add(std::exchange(FBatch, {}));
}

void TPdfWriter::Write(std::string_view bytes) {
  FFile.write(bytes.data(), static_cast<qint64>(bytes.size()));
  FOffset += static_cast<std::int64_t>(bytes.size());
}

bool TPdfWriter::Failed() const {
  return FFile.Failed();
}

bool TPdfWriter::Start() {
  // The binary comment tells transfer programs that the file is not text.
  Write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  return FFile.Flush();
}

int TPdfWriter::Reserve() {
  FOffsets.push_back(0);
  return static_cast<int>(FOffsets.size()) - 1;
}

void TPdfWriter::Mark(int number) {
  // The offset is noted before the number is written, since the table must point at its first
  // digit. The number must come from Reserve, which made its slot.
  FOffsets[static_cast<std::size_t>(number)] = FOffset;
  FScratch.clear();
  PdfSyntax::Int(FScratch, number);
  FScratch.append(" 0 obj\n");
  Write(FScratch);
}

void TPdfWriter::Object(int number, std::string_view body) {
  if (!FWaiting.empty()) {
    TItem item;
    item.Number = number;
    item.Entries.assign(body);
    FWaiting.push_back(std::move(item));
    return;
  }
  Mark(number);
  Write(body);
  Write("\nendobj\n");
}

void TPdfWriter::Stream(int number, std::string_view entries, std::string_view data, bool compress) {
  TItem item;
  item.Number = number;
  item.Entries.assign(entries);
  item.IsStream = true;
  item.Compressed = compress;
  if (compress && FPool) {
    item.Job = std::make_unique<TDeflateJob>();
    item.Job->In.assign(data);
    item.Job->Out.resize(FDeflater.Bound(data.size()));
    FBatch.push_back(item.Job.get());
    if (FBatch.size() >= BatchSize) HandBatch();
    FWaiting.push_back(std::move(item));
    Flush(MaxWaiting);
    return;
  }
  if (compress)
    FDeflater.Compress(data, item.Data);
  else
    item.Data.assign(data);
  if (!FWaiting.empty()) {
    FWaiting.push_back(std::move(item));
    return;
  }
  WriteItem(item);
}

void TPdfWriter::WriteItem(TItem& item) {
  if (!item.IsStream) {
    Mark(item.Number);
    Write(item.Entries);
    Write("\nendobj\n");
    return;
  }
  if (item.Job) {
    // A stream of the batch not handed over yet goes with it now.
    if (!item.Job->Handed) HandBatch();
    FPool->Wait(*item.Job);
    item.Data = std::move(item.Job->Out);
    item.Data.resize(item.Job->OutSize);
  }
  Mark(item.Number);
  FScratch.assign("<<");
  FScratch.append(item.Entries);
  if (item.Compressed) FScratch.append("/Filter/FlateDecode");
  FScratch.append("/Length ");
  PdfSyntax::Int(FScratch, static_cast<long long>(item.Data.size()));
  FScratch.append(">>\nstream\n");
  Write(FScratch);
  Write(item.Data);
  Write("\nendstream\nendobj\n");
}

void TPdfWriter::Flush(std::size_t keep) {
  while (FWaiting.size() > keep) {
    WriteItem(FWaiting.front());
    FWaiting.pop_front();
  }
}

bool TPdfWriter::Finish(int root, int info) {
  Flush();
  const std::int64_t xref = FOffset;
  std::string out = "xref\n0 ";
  PdfSyntax::Int(out, static_cast<long long>(FOffsets.size()));
  out.append("\n0000000000 65535 f \n");
  char entry[40];
  for (std::size_t i = 1; i < FOffsets.size(); ++i) {
    // Every reserved object is written; one that is not would be a free entry.
    if (FOffsets[i] == 0) {
      out.append("0000000000 65535 f \n");
      continue;
    }
    // The offset in ten digits, zeros first, and the entry's first 20 bytes, as
    // "%010lld 00000 n \n" gives them; one entry per object, so no printf.
    char* const digitsEnd = std::to_chars(entry, entry + 20, static_cast<long long>(FOffsets[i])).ptr;
    auto digits = static_cast<std::size_t>(digitsEnd - entry);
    if (digits < 10) {
      std::memmove(entry + 10 - digits, entry, digits);
      std::memset(entry, '0', 10 - digits);
      digits = 10;
    }
    std::memcpy(entry + digits, " 00000 n \n", 10);
    out.append(entry, 20);
  }
  out.append("trailer\n<</Size ");
  PdfSyntax::Int(out, static_cast<long long>(FOffsets.size()));
  out.append("/Root ");
  PdfSyntax::Int(out, root);
  out.append(" 0 R/Info ");
  PdfSyntax::Int(out, info);
  out.append(" 0 R>>\nstartxref\n");
  PdfSyntax::Int(out, xref);
  out.append("\n%%EOF\n");
  Write(out);
  return FFile.Flush() && !FFile.Failed();
}
