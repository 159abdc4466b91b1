#include "conv/InputFormat.h"

#include "conv/UnicodeText.h"

#include "platform/FileName.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TCompression DetectCompression(std::string_view head) {
  const auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("\x1F\x8B")) return czGzip;
  if (starts("BZh") && head.size() > 3 && head[3] >= '1' && head[3] <= '9') return czBzip2;
  if (starts(std::string_view("\xFD" "7zXZ\0", 6))) return czXz;
  if (starts("\x28\xB5\x2F\xFD")) return czZstd;
  if (starts("LZIP")) return czLzip;
  return czNone;
}

QString CompressionName(TCompression compression) {
  switch (compression) {
  case czGzip:
    return QStringLiteral("gzip");
  case czBzip2:
    return QStringLiteral("bzip2");
  case czXz:
    return QStringLiteral("xz");
  case czZstd:
    return QStringLiteral("zstd");
  case czLzip:
    return QStringLiteral("lzip");
  case czNone:
    break;
  }
  return {};
}

struct TDecompressor::TImpl {
  archive* Archive = nullptr;
  bool Open = false;
  bool Done = false;
};

namespace {

// Only the filter of the format found is enabled, and only when the library does it
// itself: a filter that would run an outside program on the file's bytes is refused.
bool SupportFilter(archive* a, TCompression compression) {
  int r = ARCHIVE_FATAL;
  switch (compression) {
  case czGzip:
    r = archive_read_support_filter_gzip(a);
    break;
  case czBzip2:
    r = archive_read_support_filter_bzip2(a);
    break;
  case czXz:
    r = archive_read_support_filter_xz(a);
    break;
  case czZstd:
    r = archive_read_support_filter_zstd(a);
    break;
  case czLzip:
    r = archive_read_support_filter_lzip(a);
    break;
  case czNone:
    break;
  }
  return r == ARCHIVE_OK;
}

QString ArchiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text && *text ? QString::fromLocal8Bit(text) : QStringLiteral("unexpected end of data");
}

} // namespace

TDecompressor::TDecompressor(int fd, TCompression compression) : FImpl(new TImpl) {
  FImpl->Archive = archive_read_new();
  archive* a = FImpl->Archive;
  if (!a || !SupportFilter(a, compression) || archive_read_support_format_raw(a) != ARCHIVE_OK) {
    FFault = a ? ArchiveError(a) : QStringLiteral("out of memory");
    FImpl->Done = true;
    return;
  }
  if (archive_read_open_fd(a, fd, 64 * 1024) != ARCHIVE_OK) {
    FFault = ArchiveError(a);
    FImpl->Done = true;
    return;
  }
  FImpl->Open = true;
  archive_entry* entry = nullptr;
  // The raw format has one entry: the decompressed stream.
  if (archive_read_next_header(a, &entry) != ARCHIVE_OK) {
    FFault = ArchiveError(a);
    FImpl->Done = true;
  }
}

TDecompressor::~TDecompressor() {
  if (FImpl->Archive) archive_read_free(FImpl->Archive);
  delete FImpl;
}

std::int64_t TDecompressor::Read(char* buffer, std::int64_t n) {
  std::int64_t done = 0;
  while (!FImpl->Done && done < n) {
    const la_ssize_t r = archive_read_data(FImpl->Archive, buffer + done, static_cast<std::size_t>(n - done));
    if (r == ARCHIVE_RETRY) continue;
    if (r < 0) {
      FFault = ArchiveError(FImpl->Archive);
      FImpl->Done = true;
      break;
    }
    if (r == 0) {
      FImpl->Done = true;
      break;
    }
    done += r;
  }
  return done;
}

namespace {

bool IsTextControl(unsigned char b) {
  // Tab, line feed, vertical tab, form feed, carriage return; backspace (overstrike
  // in formatted manuals) and escape (ISO-2022-JP, terminal colours).
  return b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x08 || b == 0x1B;
}

bool IsStrayControl(char32_t c) {
  return (c < 0x20 && !IsTextControl(static_cast<unsigned char>(c))) || c == 0x7F;
}

bool HasUtfByteOrderMark(std::string_view head) {
  return head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" ||
         head.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4);
}

} // namespace

bool LooksBinary(std::string_view head) {
  if (HasUtfByteOrderMark(head) || DetectUnitPattern(head) != upNone) return false;
  std::int64_t nul = 0, control = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  const std::size_t n = head.size();
  constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
  for (std::size_t i = 0; i < n;) {
    // Eight bytes at a time while none is below 0x20 or 0x7F, as in most of a text.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t del = w ^ (Ones * 0x7F);
      if ((((w - Ones * 0x20) & ~w) | ((del - Ones) & ~del)) & Highs) {
        for (std::size_t end = i + 8; i < end; ++i) {
          if (p[i] == 0)
            ++nul;
          else if (IsStrayControl(p[i]))
            ++control;
        }
      } else {
        i += 8;
      }
      continue;
    }
    if (p[i] == 0)
      ++nul;
    else if (IsStrayControl(p[i]))
      ++control;
    ++i;
  }
  if (nul >= BinaryNulCount) return true;
  return (nul + control) * BinaryControlShare > static_cast<std::int64_t>(head.size()) && nul + control >= 2;
}

TUnitPattern DetectUnitPattern(std::string_view head) {
  // Both patterns need zero bytes: the high byte of every Latin letter.
  if (head.empty() || std::memchr(head.data(), 0, head.size()) == nullptr) return upNone;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  // UTF-32 first: its zero bytes also fit UTF-16's pattern.
  const std::size_t quads = head.size() / 4;
  if (quads >= 2) {
    for (const bool big : {false, true}) {
      bool valid = true;
      std::size_t controls = 0;
      for (std::size_t k = 0; k < quads && valid; ++k) {
        const char32_t c = Utf32Unit(p + 4 * k, big);
        valid = c != 0 && IsScalarValue(c);
        if (IsStrayControl(c)) ++controls;
      }
      if (valid && controls * BinaryControlShare <= quads) return big ? upUtf32BE : upUtf32LE;
    }
  }
  // A few bytes with a zero among them are as often a stray zero as UTF-16.
  const std::size_t units = head.size() / 2;
  if (units < 4) return upNone;
  std::size_t zeroLow[2] = {0, 0}; // zero bytes at even and at odd offsets
  for (std::size_t k = 0; k < units; ++k) {
    if (p[2 * k] == 0) ++zeroLow[0];
    if (p[2 * k + 1] == 0) ++zeroLow[1];
  }
  for (const bool big : {false, true}) {
    // The high byte of each unit: odd offsets in little-endian text.
    const std::size_t high = zeroLow[big ? 0 : 1], low = zeroLow[big ? 1 : 0];
    if (high * 4 < units || low * 8 > high) continue;
    bool valid = true;
    std::size_t controls = 0;
    for (std::size_t k = 0; k < units && valid; ++k) {
      const char16_t u = Utf16Unit(p + 2 * k, big);
      if (IsStrayControl(u)) ++controls;
      if (u == 0) {
        valid = false;
      } else if (u >= 0xD800 && u <= 0xDBFF) {
        // A pair cut by the end of the head still counts as one.
        if (k + 1 == units) break;
        const std::size_t j = k + 1;
        const char16_t v = Utf16Unit(p + 2 * j, big);
        valid = v >= 0xDC00 && v <= 0xDFFF;
        ++k;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        valid = false;
      }
    }
    // Arrays of small numbers decode too, as control characters.
    if (valid && controls * BinaryControlShare <= units) return big ? upUtf16BE : upUtf16LE;
  }
  return upNone;
}

std::vector<TInputHead> ReadInputHeads(const QStringList& paths, std::int64_t size, int threads) {
  std::vector<TInputHead> heads(static_cast<std::size_t>(paths.size()));
  std::atomic<qsizetype> next{0};
  const auto work = [&] {
    for (qsizetype i = next++; i < paths.size(); i = next++)
      heads[static_cast<std::size_t>(i)] = ReadInputHead(paths[i], size);
  };
  std::vector<std::thread> helpers;
  const qsizetype more = std::min<qsizetype>(std::max(threads, 1), paths.size()) - 1;
  for (qsizetype t = 0; t < more; ++t)
    helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers)
    helper.join();
  return heads;
}

TInputHead ReadInputHead(const QString& path, std::int64_t size) {
  TInputHead head;
  struct stat st {};
  const int fd = OpenRegularFile(path, st, head.Error);
  if (fd < 0) return head;
  // A buffer of the file's own size and a byte more, to see its end: a small file
  // costs no zeroed head of full size. A file longer than it said reads on.
  std::int64_t room = st.st_size > 0 ? std::min<std::int64_t>(size, st.st_size + 1) : size;
  head.Bytes.resize(static_cast<std::size_t>(room));
  std::int64_t n = 0;
  while (n < size) {
    if (n == room) {
      room = size;
      head.Bytes.resize(static_cast<std::size_t>(room));
    }
    const std::int64_t want = room - n;
    const ssize_t r = ::read(fd, head.Bytes.data() + n, static_cast<std::size_t>(want));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) head.Error = errno;
    if (r <= 0) break;
    n += r;
    // A regular file reads short only at its end: at the size it had when it was
    // opened, asking again would only hear so.
    if (r < want && n >= st.st_size) break;
  }
  head.Bytes.resize(static_cast<std::size_t>(n));
  head.Stamp = FileStampOf(st);
  // A read that returned nothing before the head was full met the file's end.
  head.Whole = head.Error == 0 && n < size;
  head.Compression = DetectCompression(head.Bytes);
  if (head.Compression != czNone) head.Whole = false;
  if (head.Compression != czNone && head.Error == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
    TDecompressor inflater(fd, head.Compression);
    head.Bytes.resize(static_cast<std::size_t>(size));
    head.Bytes.resize(static_cast<std::size_t>(inflater.Read(head.Bytes.data(), size)));
    head.Fault = inflater.Fault();
  }
  ::close(fd);
  return head;
}
