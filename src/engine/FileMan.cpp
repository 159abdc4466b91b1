#include "engine/FileMan.h"

#include "conv/Charset.h"
#include "conv/FileConv.h"
#include "conv/InputFormat.h"
#include "platform/Codepage.h"
#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The scan reads through a buffer of this size.
constexpr int ScanBufferSize = 4096;
// Lines are read back through a window of this size.
constexpr std::int64_t WindowSize = 64 * 1024;
// A line longer than this is read in pieces of at most a window each.
constexpr std::int64_t PagedLineBytes = WindowSize;
// The scan ends at the last byte a line's offset can address.
constexpr std::int64_t MaxScanLength = TLineRec::MaxOffset;

constexpr unsigned char LF = 0x0A;
constexpr unsigned char FF = 0x0C;
constexpr unsigned char CR = 0x0D;
constexpr char TAB = 0x09;

constexpr auto IsLineBreakByte = [] {
  std::array<bool, 256> table{};
  table[LF] = table[FF] = table[CR] = true;
  return table;
}();

// Whether one of the eight bytes at p is below 0x0E, as every line end and form
// feed is (and tabs and other control bytes).
inline bool HasControlByte(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return ((word - 0x0E0E0E0E0E0E0E0Eu) & ~word & 0x8080808080808080u) != 0;
}

// Decompressed files kept for reading again; each holds a temporary file.
constexpr std::size_t MaxKeptStreams = 8;

// A lazily expanded line keeps the column of every this many raw bytes.
constexpr std::int64_t MarkStep = 4096;

} // namespace

// ---- TLineText ----

namespace {

// The code point at p[i] of text of n units, with its length.
char32_t CodePoint(const QChar* p, std::int64_t n, std::int64_t i, int& len) {
  return CodePointAt(reinterpret_cast<const char16_t*>(p), static_cast<std::size_t>(n),
                     static_cast<std::size_t>(i), len);
}

} // namespace

TLineText::TLineText(QString text, int tabWidth, std::int64_t eagerLimit) : FTabWidth(tabWidth) {
  const qsizetype firstTab = tabWidth > 0 ? text.indexOf(QLatin1Char(TAB)) : -1;
  if (firstTab < 0) {
    FText = std::move(text);
    FLength = FText.size();
    return;
  }
  const std::int64_t size = text.size();
  // A line that cannot expand beyond the limit is expanded at once, without counting
  // its length first.
  if (size * tabWidth > eagerLimit) {
    FText = std::move(text);
    FRawSize = size;
    TMark at;
    std::int64_t nextMark = 0;
    while (at.Raw < size) {
      if (at.Raw >= nextMark) {
        FMarks.push_back(at);
        nextMark = at.Raw + MarkStep;
      }
      Step(at);
    }
    FLength = at.Offset;
    if (FLength > eagerLimit) {
      FLazy = true;
      return;
    }
    FMarks.clear();
    text = std::move(FText);
  }
  const QChar* const p = text.constData();
  QString out;
  out.reserve(size + 2 * tabWidth);
  std::int64_t column = 0;
  // The text between two tabs goes over as one run; only its columns are counted
  // character by character.
  std::int64_t run = 0;
  for (std::int64_t i = 0; i < size;) {
    const QChar c = p[i];
    if (c == QLatin1Char(TAB)) {
      out.append(p + run, static_cast<qsizetype>(i - run));
      // At least one blank, then on to the next multiple of the tab width.
      const std::int64_t blanks = FTabWidth - column % FTabWidth;
      out.resize(out.size() + static_cast<qsizetype>(blanks), QLatin1Char(' '));
      column += blanks;
      run = ++i;
      continue;
    }
    int len = 1;
    column += CharColumns(CodePoint(p, size, i, len));
    i += len;
  }
  out.append(p + run, static_cast<qsizetype>(size - run));
  FLength = out.size();
  FText = std::move(out);
}

TLineText::TLineText(std::shared_ptr<const TPieces> pieces, int tabWidth)
    : FPieces(std::move(pieces)), FLazy(true), FTabWidth(tabWidth) {
  FRawSize = FPieces->RawStart.empty() ? 0 : FPieces->RawStart.back();
  const std::size_t count = FPieces->List.size();
  FMarks.reserve(count);
  if (!FPieces->Tabs || tabWidth <= 0) {
    // Without tabs the expanded text is the raw one.
    FTabWidth = 0;
    for (std::size_t k = 0; k < count; ++k)
      FMarks.push_back(TMark{FPieces->RawStart[k], FPieces->RawStart[k], 0});
    FLength = FRawSize;
    return;
  }
  // The column at each piece's start, for views that begin there.
  TMark at;
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t end = FPieces->RawStart[k + 1];
    FMarks.push_back(at);
    while (at.Raw < end)
      Step(at);
  }
  FLength = at.Offset;
}

const QChar* TLineText::RawRun(std::int64_t raw, std::int64_t& start, std::int64_t& end) const {
  if (!FPieces) {
    start = 0;
    end = FRawSize;
    return FText.constData();
  }
  const std::vector<std::int64_t>& starts = FPieces->RawStart;
  const auto k =
      static_cast<std::int64_t>(std::upper_bound(starts.begin(), starts.end() - 1, raw) - starts.begin()) - 1;
  start = starts[static_cast<std::size_t>(k)];
  end = starts[static_cast<std::size_t>(k) + 1];
  if (k != FPieceIndex) {
    FPage = FPieces->Decode(FPieces->List[static_cast<std::size_t>(k)]);
    // A file changed since its first read decodes to something else; the line keeps
    // the length it was measured with.
    const auto size = static_cast<qsizetype>(end - start);
    if (FPage.size() != size) {
      FPage.resize(size, QChar(0xFFFD));
      if (size > 0 && FPage.back().isHighSurrogate()) FPage.back() = QChar(0xFFFD);
    }
    FPieceIndex = k;
  }
  return FPage.constData();
}

void TLineText::Step(TMark& m) const {
  std::int64_t start = 0;
  std::int64_t end = 0;
  const QChar* const p = RawRun(m.Raw, start, end);
  const std::int64_t i = m.Raw - start;
  if (FTabWidth > 0 && p[i] == QLatin1Char(TAB)) {
    const std::int64_t blanks = FTabWidth - m.Column % FTabWidth;
    m.Offset += blanks;
    m.Column += blanks;
    ++m.Raw;
    return;
  }
  int len = 1;
  m.Column += CharColumns(CodePoint(p, end - start, i, len));
  m.Offset += len;
  m.Raw += len;
}

TLineText::TMark TLineText::Locate(std::int64_t offset) const {
  // From the nearest mark before the offset, or from where the last view began when
  // that lies between the two: views that walk forward do not walk from the mark.
  const auto next = std::upper_bound(FMarks.begin(), FMarks.end(), offset,
                                     [](std::int64_t o, const TMark& m) { return o < m.Offset; });
  TMark at = next == FMarks.begin() ? TMark{} : *(next - 1);
  if (FCursor.Offset <= offset && FCursor.Raw > at.Raw) at = FCursor;
  while (at.Raw < FRawSize) {
    TMark after = at;
    Step(after);
    if (after.Offset > offset) break;
    at = after;
  }
  return at;
}

QStringView TLineText::View(std::int64_t offset, std::int64_t count) const {
  offset = std::clamp<std::int64_t>(offset, 0, FLength);
  // Expanded at once, the rest of the line costs nothing more than the part asked for.
  if (!FLazy) return QStringView(FText).mid(static_cast<qsizetype>(offset));
  FScratch.clear();
  TMark at = Locate(offset);
  FCursor = at;
  std::int64_t out = offset; // the offset of the next unit put out
  while (at.Raw < FRawSize && FScratch.size() < count) {
    TMark after = at;
    Step(after);
    std::int64_t start = 0;
    std::int64_t end = 0;
    const QChar* const p = RawRun(at.Raw, start, end);
    if (FTabWidth > 0 && p[at.Raw - start] == QLatin1Char(TAB)) {
      const std::int64_t want = std::max<std::int64_t>(1, count - FScratch.size());
      const std::int64_t blanks = std::min(after.Offset - out, want);
      FScratch.append(QString(static_cast<qsizetype>(blanks), QLatin1Char(' ')));
      out += blanks;
      if (out < after.Offset) break; // the view ends inside the tab's blanks
    } else {
      // A character is put out whole, a surrogate pair included.
      FScratch.append(p + (at.Raw - start) + (out - at.Offset), static_cast<qsizetype>(after.Offset - out));
      out = after.Offset;
    }
    at = after;
  }
  return FScratch;
}

std::int64_t TLineText::SkipBlanks(std::int64_t offset) const {
  if (!FLazy) {
    const QChar* const p = FText.constData();
    for (std::int64_t i = std::max<std::int64_t>(0, offset); i < FLength; ++i)
      if (p[i] != QLatin1Char(' ')) return i;
    return FLength;
  }
  if (offset >= FLength) return FLength;
  offset = std::max<std::int64_t>(0, offset);
  TMark at = Locate(offset);
  // The raw character at which the offset lies is a blank or a tab when the offset
  // is in its blanks; a run of them then goes on.
  const auto blankAt = [&](std::int64_t raw) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    const QChar c = RawRun(raw, start, end)[raw - start];
    return (FTabWidth > 0 && c == QLatin1Char(TAB)) || c == QLatin1Char(' ');
  };
  if (!blankAt(at.Raw)) return offset;
  while (at.Raw < FRawSize && blankAt(at.Raw))
    Step(at);
  return at.Raw < FRawSize ? at.Offset : FLength;
}

EInputFileLost::EInputFileLost(const QString& path, const QString& reason)
    : EFOpenError(Format(Str::CannotOpenFile(), {path})), FPath(path), FReason(reason) {}

namespace {

// A size in the largest binary unit that holds it whole.
QString SizeText(std::int64_t bytes) {
  const struct {
    int Shift;
    const char* Unit;
  } units[] = {{30, " GiB"}, {20, " MiB"}, {10, " KiB"}};
  for (const auto& u : units)
    if (bytes >= (std::int64_t{1} << u.Shift) && bytes % (std::int64_t{1} << u.Shift) == 0)
      return QString::number(bytes >> u.Shift) + QLatin1String(u.Unit);
  return QString::number(bytes) + QLatin1String(" B");
}

} // namespace

// The one open file. Reads go to explicit offsets, so nothing depends on a file
// position that another read may have moved.
class TFileMan::TStream {
public:
  // nullptr when the path cannot be opened as a regular file. A compressed file is
  // decompressed into a temporary file that no name reaches (it vanishes with its
  // descriptor, whatever ends the program), and read from there.
  // reason says why it is nullptr. The file's first WindowSize bytes come with the
  // open, into window (windowLength of them; none for a compressed file): the read
  // that tells a compressed file is the one that a scan or a line needs first.
  static std::unique_ptr<TStream> Open(const QString& path, QString& reason, char* window,
                                       std::int64_t& windowLength, std::int64_t decompressedLimit) {
    windowLength = 0;
    // A FIFO given as a file is refused like every other file that is not a regular one.
    struct stat st {};
    int error = 0;
    const int fd = OpenRegularFile(path, st, error);
    if (fd < 0) {
      reason = error == EINVAL ? Str::NotARegularFile() : SystemErrorText(error);
      return nullptr;
    }
    std::unique_ptr<TStream> stream(new TStream(fd, st.st_size));
    const std::int64_t n = stream->ReadAt(0, window, WindowSize);
    const TCompression compression = DetectCompression(std::string_view(
        window, static_cast<std::size_t>(std::min<std::int64_t>(n, CompressionMagicLength))));
    if (compression == czNone) {
      windowLength = n;
    } else {
      stream->FFd = -1; // the decompression reads the descriptor, closed after it
      stream = Decompress(fd, compression, decompressedLimit);
      ::close(fd);
      if (!stream) reason = SystemErrorText(errno);
    }
    if (stream) stream->FStamp = FileStampOf(st);
    return stream;
  }
  // A small file's bytes already read: nothing is opened.
  static std::unique_ptr<TStream> OfBytes(std::shared_ptr<const std::string> bytes, const TFileStamp& stamp) {
    std::unique_ptr<TStream> stream(new TStream(-1, static_cast<std::int64_t>(bytes->size())));
    stream->FBytes = std::move(bytes);
    stream->FStamp = stamp;
    return stream;
  }
  ~TStream() {
    if (FFd >= 0) ::close(FFd);
  }
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Up to n bytes from offset; fewer at the end of the file, and none after a failure.
  std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t n) {
    if (FBytes) {
      const std::int64_t size = static_cast<std::int64_t>(FBytes->size());
      const std::int64_t count = std::clamp<std::int64_t>(size - offset, 0, n);
      if (count > 0) std::memcpy(buffer, FBytes->data() + offset, static_cast<std::size_t>(count));
      return count;
    }
    std::int64_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(FFd, buffer + done, static_cast<std::size_t>(n - done), offset + done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += r;
      // A short read that reaches the size the file had when it was opened is its
      // end: asking again would only hear so.
      if (done < n && offset + done >= FSize) break;
    }
    return done;
  }

  std::int64_t Size() const { return FSize; }
  // The file as it was opened (a compressed file: the file itself, not its text).
  const TFileStamp& Stamp() const { return FStamp; }
  TCompression Compression() const { return FCompression; }
  // Why the decompression ended early; empty when it did not.
  const QString& Fault() const { return FFault; }

private:
  TStream(int fd, std::int64_t size) : FFd(fd), FSize(size) {}

  static int TemporaryFile() {
    const QByteArray dir = EncodeFileName(QDir::tempPath());
    int fd = ::open(dir.constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    QByteArray name = dir + "/Tessaline-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.constData());
    return fd;
  }

  static std::unique_ptr<TStream> Decompress(int in, TCompression compression, std::int64_t limit) {
    const int out = TemporaryFile();
    if (out < 0) return nullptr;
    std::unique_ptr<TStream> stream(new TStream(out, 0));
    stream->FCompression = compression;
    TDecompressor inflater(in, compression);
    const auto buffer = std::make_unique_for_overwrite<char[]>(WindowSize);
    // The temporary file takes room on its disk: only so much of it is kept.
    std::int64_t size = 0;
    while (size < limit) {
      const std::int64_t n = inflater.Read(buffer.get(), std::min(WindowSize, limit - size));
      if (n <= 0) break;
      for (std::int64_t done = 0; done < n;) {
        const ssize_t w = ::pwrite(out, buffer.get() + done, static_cast<std::size_t>(n - done), size + done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          stream->FFault = SystemErrorText(w < 0 ? errno : ENOSPC);
          stream->FSize = size + done;
          return stream;
        }
        done += w;
      }
      size += n;
    }
    stream->FSize = size;
    stream->FFault = inflater.Fault();
    // Text beyond the limit is not printed, and not without a word.
    if (char more = 0; size >= limit && stream->FFault.isEmpty() && inflater.Read(&more, 1) > 0)
      stream->FFault = Format(Str::DecompressedTextTooLong(), {SizeText(limit)});
    return stream;
  }

  int FFd;
  std::int64_t FSize;
  std::shared_ptr<const std::string> FBytes; // instead of a descriptor
  TFileStamp FStamp;
  TCompression FCompression = czNone;
  QString FFault;
};

std::int64_t& TFileMan::DecompressedLimit() {
  static std::int64_t limit = MaxDecompressedBytes;
  return limit;
}

TFileMan::TFileMan() = default;
TFileMan::~TFileMan() = default;

void TFileMan::AddFile(const QString& path, const QString& encoding) {
  FList.push_back({path, encoding, nullptr});
  FFilesWithLines.clear();
  FFilesWithLinesKnown = 0;
}

void TFileMan::CheckIndex(int index) const {
  TESS_ASSERT(index >= 0 && index < Count(), "TFileMan: file index is out of range");
}

QString TFileMan::GetName(int index) const {
  CheckIndex(index);
  return FList[static_cast<std::size_t>(index)].Path;
}

TFileInfo& TFileMan::GetInfo(int index) {
  CheckIndex(index);
  TEntry& entry = FList[static_cast<std::size_t>(index)];
  if (!entry.Info) {
    // The record comes before the file is opened: a file that cannot be opened keeps
    // an empty record and counts as a file without lines from then on.
    entry.Info = std::make_unique<TFileInfo>();
    OpenFile(index);
    entry.Info->Stamp = FStream->Stamp();
    entry.Info->InputCode = GetConverterCode(GetCurrentConverter());
    Scan(*entry.Info, entry.Encoding);
    // A file that the window held whole is drawn from its bytes, not opened again.
    if (!entry.Bytes && FStream->Compression() == czNone && FWindowOffset == 0 &&
        FWindowLength == FStream->Size() && FStream->Size() <= WindowSize)
      Keep(entry, std::string(FWindow.get(), static_cast<std::size_t>(FWindowLength)), FStream->Stamp());
  }
  return *entry.Info;
}

bool TFileMan::GiveBytes(int index, std::string bytes, const TFileStamp& stamp) {
  CheckIndex(index);
  TEntry& entry = FList[static_cast<std::size_t>(index)];
  if (entry.Info || entry.Bytes || static_cast<std::int64_t>(bytes.size()) > WindowSize) return false;
  return Keep(entry, std::move(bytes), stamp);
}

bool TFileMan::Keep(TEntry& entry, std::string bytes, const TFileStamp& stamp) {
  const std::int64_t cost = static_cast<std::int64_t>(bytes.size()) + KeptFileOverhead;
  if (FKeptBytes + cost > KeptBytesBudget) return false;
  FKeptBytes += cost;
  entry.Bytes = std::make_shared<const std::string>(std::move(bytes));
  entry.BytesStamp = stamp;
  return true;
}

namespace {

// The line table of one file as its scan builds it.
class TLineTable {
public:
  TLineTable(TFileInfo& info, std::int64_t start) : FInfo(info), FLineOffset(start) {}

  std::int64_t LineLength = 0;

  void EndLine(std::int64_t nextOffset) {
    Add();
    FLineOffset = nextOffset;
    LineLength = 0;
  }
  // The line end's LF follows its CR: the next line starts after it.
  void SkipLF(std::int64_t nextOffset) { FLineOffset = nextOffset; }
  void CloseSection() {
    FLines.shrink_to_fit();
    FInfo.Sections.push_back(std::move(FLines));
    FLines = TSection();
  }
  void Finish() {
    // The current line is part of the last section until its trailing empty lines go.
    Add();
    while (!FLines.empty() && FLines.back().LengthBits == 0)
      FLines.pop_back();
    CloseSection();

    FInfo.SectionStart.reserve(FInfo.Sections.size());
    std::int64_t count = 0;
    for (const TSection& section : FInfo.Sections) {
      FInfo.SectionStart.push_back(static_cast<std::int32_t>(count));
      count += static_cast<std::int64_t>(section.size());
    }
    FInfo.LineCount = static_cast<std::int32_t>(count);
  }

private:
  void Add() {
    TLineRec rec;
    rec.OffsetBits = static_cast<std::uint64_t>(FLineOffset);
    if (LineLength >= TLineRec::LongLine) {
      rec.LengthBits = static_cast<std::uint64_t>(TLineRec::LongLine);
      FInfo.LongLines.emplace_back(FLineOffset, LineLength);
    } else {
      rec.LengthBits = static_cast<std::uint64_t>(LineLength);
    }
    FLines.push_back(rec);
  }

  TFileInfo& FInfo;
  TSection FLines;
  std::int64_t FLineOffset;
};

// The file-wide index (from 0) of the line that holds the byte at offset.
std::int32_t LineAtOffset(const TFileInfo& info, std::int64_t offset) {
  std::int32_t found = 0;
  for (std::size_t s = 0; s < info.Sections.size(); ++s) {
    const TSection& lines = info.Sections[s];
    if (lines.empty() || lines.front().Offset() > offset) continue;
    const auto after = std::upper_bound(lines.begin(), lines.end(), offset,
                                        [](std::int64_t o, const TLineRec& rec) { return o < rec.Offset(); });
    found = info.SectionStart[s] + static_cast<std::int32_t>(after - lines.begin()) - 1;
  }
  return found;
}

QString DecodeUnicode(TTextEncoding encoding, std::string_view line) {
  switch (encoding) {
  case teUtf8:
    return Utf8ToUnicode(line);
  case teUtf32LE:
  case teUtf32BE:
    return Utf32ToUnicode(line, encoding == teUtf32BE);
  default:
    return Utf16ToUnicode(line, encoding == teUtf16BE);
  }
}

// How many marks a decoded line of the legacy way holds: code page 932 has no form
// of U+FFFD, so each one stands for bytes that were not text. Only a byte above
// 0x7F can be one, so most lines of most files are not looked at again.
std::int64_t CountMarks(std::string_view bytes, const QString& text) {
  // Eight bytes at a time: most lines are ASCII throughout.
  std::size_t i = 0;
  bool high = false;
  for (; i + 8 <= bytes.size() && !high; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    high = (word & 0x8080808080808080u) != 0;
  }
  for (; i < bytes.size() && !high; ++i)
    high = static_cast<unsigned char>(bytes[i]) > 0x7F;
  return high ? text.count(QChar(0xFFFD)) : 0;
}

} // namespace

void TFileMan::Scan(TFileInfo& info, const QString& encoding) {
  info.Compression = FStream->Compression();
  info.Fault = FStream->Fault();
  const std::string_view head = ScanChunk(0).substr(0, static_cast<std::size_t>(InputHeadSize));
  const TEncodingChoice choice = ResolveEncoding(encoding.isEmpty() ? GetInputEncoding() : encoding);
  const TByteOrderMark bom = DetectByteOrderMark(head.substr(0, 4));
  // A mark that agrees with the encoding named is part of no line.
  const auto skip = [&](TTextEncoding e) { return bom.Encoding == e ? bom.Length : 0; };
  switch (choice.Kind) {
  case neShiftJis:
  case neUnknown:
    ScanBytes(info, 0, nullptr);
    info.InputCode = jcSjis;
    return;
  case neUtf8: {
    TUtf8Checker checker;
    ScanBytes(info, skip(teUtf8), &checker);
    info.Encoding = teUtf8;
    info.UnicodeLines = info.LineCount;
    info.Replaced = checker.Marks();
    return;
  }
  case neUtf16:
    ScanUnits(info, bom.Encoding == teUtf16BE ? teUtf16BE : teUtf16LE,
              bom.Encoding == teUtf16BE || bom.Encoding == teUtf16LE ? bom.Length : 0);
    return;
  case neUtf32:
    ScanUnits(info, bom.Encoding == teUtf32BE ? teUtf32BE : teUtf32LE,
              bom.Encoding == teUtf32BE || bom.Encoding == teUtf32LE ? bom.Length : 0);
    return;
  case neUtf16LE:
    ScanUnits(info, teUtf16LE, skip(teUtf16LE));
    return;
  case neUtf16BE:
    ScanUnits(info, teUtf16BE, skip(teUtf16BE));
    return;
  case neUtf32LE:
    ScanUnits(info, teUtf32LE, skip(teUtf32LE));
    return;
  case neUtf32BE:
    ScanUnits(info, teUtf32BE, skip(teUtf32BE));
    return;
  case neCharset:
    ScanBytes(info, 0, nullptr);
    info.Encoding = teCharset;
    info.Charset = choice.Charset;
    info.UnicodeLines = info.LineCount;
    return;
  case neAuto:
    break;
  }
  if (!GetDetectUnicode()) {
    ScanBytes(info, 0, nullptr);
    return;
  }
  if (bom.Encoding != teLegacy && bom.Encoding != teUtf8) {
    ScanUnits(info, bom.Encoding, bom.Length);
    return;
  }
  if (bom.Encoding == teLegacy) {
    switch (DetectUnitPattern(head)) {
    case upUtf16LE:
      ScanUnits(info, teUtf16LE, 0);
      return;
    case upUtf16BE:
      ScanUnits(info, teUtf16BE, 0);
      return;
    case upUtf32LE:
      ScanUnits(info, teUtf32LE, 0);
      return;
    case upUtf32BE:
      ScanUnits(info, teUtf32BE, 0);
      return;
    case upNone:
      break;
    }
  }
  TUtf8Checker checker;
  ScanBytes(info, bom.Length, &checker);
  DecideUtf8(info, checker, bom.Encoding == teUtf8);
  if (info.Encoding == teLegacy && checker.FirstNonAscii() >= 0 &&
      GetConverterCode(GetCurrentConverter()) == jcAuto)
    DecideCharset(info, checker.FirstNonAscii());
}

void TFileMan::DecideCharset(TFileInfo& info, std::int64_t firstNonAscii) {
  // Text that reads as Japanese keeps the Japanese rules; only what does not is
  // given to the detector.
  std::string sample(static_cast<std::size_t>(InputHeadSize), '\0');
  sample.resize(static_cast<std::size_t>(FStream->ReadAt(firstNonAscii, sample.data(), InputHeadSize)));
  const QByteArray charset = DetectLegacyCharset(sample);
  if (charset.isEmpty()) return;
  info.Encoding = teCharset;
  info.Charset = charset;
  info.UnicodeLines = info.LineCount;
}

void TFileMan::ScanBytes(TFileInfo& info, std::int64_t start, TUtf8Checker* checker) {
  TLineTable table(info, start);
  bool afterCR = false;

  std::int64_t pos = start; // file offset of the chunk's first byte
  bool escape = false;
  for (;;) {
    const std::string_view chunk = ScanChunk(pos);
    const auto n = static_cast<std::int64_t>(chunk.size());
    if (n <= 0) break;
    if (checker) {
      checker->Feed(chunk.data(), chunk.size(), pos);
      if (!escape && checker->FirstNonAscii() < 0) escape = chunk.find('\x1b') != std::string_view::npos;
    }
    const auto* const begin = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto* const end = begin + n;
    const auto* p = begin;
    if (afterCR) {
      afterCR = false;
      // The LF belongs to the CR's line end.
      if (*p == LF) {
        table.SkipLF(pos + 1);
        ++p;
      }
    }
    while (p < end) {
      // Most bytes belong to a line; skip over them as a run, eight at a time
      // where none of the eight is a control byte.
      const auto* q = p;
      for (;;) {
        while (end - q >= 8 && !HasControlByte(q))
          q += 8;
        const auto* const stop = std::min(end, q + 8);
        while (q < stop && !IsLineBreakByte[*q])
          ++q;
        if (q < stop || q == end) break;
      }
      table.LineLength += q - p;
      if (q == end) break;
      const std::int64_t next = pos + (q - begin) + 1;
      if (*q == FF) {
        // The section keeps its current line, even an empty one, so that the page
        // break shows where the form feed stood.
        table.EndLine(next);
        table.CloseSection();
      } else {
        table.EndLine(next);
        if (*q == CR) {
          if (q + 1 == end) {
            afterCR = true; // the next byte comes with the next read
          } else if (q[1] == LF) {
            table.SkipLF(next + 1);
            ++q;
          }
        }
      }
      p = q + 1;
    }
    pos += n;
  }
  if (checker) {
    checker->Finish();
    info.AsciiOnly = checker->FirstNonAscii() < 0 && !escape;
  }
  table.Finish();
}

void TFileMan::ScanUnits(TFileInfo& info, TTextEncoding encoding, std::int64_t start) {
  // Chunks start at offsets and are of lengths that are multiples of the unit but at
  // the end: units never straddle two chunks.
  const bool big = encoding == teUtf16BE || encoding == teUtf32BE;
  const int width = encoding == teUtf32LE || encoding == teUtf32BE ? 4 : 2;
  TLineTable table(info, start);
  TUtf16Counter counter;
  std::int64_t invalid = 0; // UTF-32 units that are no character
  bool afterCR = false;

  std::int64_t pos = start;
  for (;;) {
    const std::string_view chunk = ScanChunk(pos);
    const auto n = static_cast<std::int64_t>(chunk.size());
    if (n <= 0) break;
    const auto* const p = reinterpret_cast<const unsigned char*>(chunk.data());
    for (std::int64_t k = 0; k + width <= n; k += width) {
      const unsigned char* q = p + k;
      const char32_t u = width == 2 ? Utf16Unit(q, big) : Utf32Unit(q, big);
      const std::int64_t next = pos + k + width;
      if (afterCR) {
        afterCR = false;
        if (u == LF) {
          table.SkipLF(next);
          continue;
        }
      }
      if (u == LF || u == CR || u == FF) {
        counter.Break();
        table.EndLine(next);
        if (u == FF) table.CloseSection();
        afterCR = u == CR;
      } else {
        table.LineLength += width;
        if (width == 2)
          counter.Unit(static_cast<char16_t>(u));
        else if (!IsScalarValue(u))
          ++invalid;
      }
    }
    pos += n;
    // A read falls short only at the end: a lone last byte belongs to the last line.
    if (n % width != 0) {
      table.LineLength += n % width;
      counter.OddByte();
      break;
    }
  }
  counter.Break();
  table.Finish();
  info.Encoding = encoding;
  info.UnicodeLines = info.LineCount;
  info.Replaced = counter.Missing() + invalid;
}

void TFileMan::DecideUtf8(TFileInfo& info, const TUtf8Checker& checker, bool marked) {
  if (!marked && !IsUtf8Decided(checker)) return;
  info.Encoding = teUtf8;
  info.UnicodeLines = info.LineCount;
  info.Replaced = checker.Marks();
  // A byte order mark holds for the whole file; so does the decision on the window,
  // unless the file turns into another code further on.
  if (marked || !Utf8StopsAfterWindow(checker)) return;
  // The line with that first fault and all after it go the legacy way; the marks
  // counted in that line before the fault are not printed and do not count.
  const std::int64_t fault = checker.FirstInvalidAfterWindow();
  const std::int32_t faulty = LineAtOffset(info, fault);
  info.UnicodeLines = faulty;
  info.Replaced = checker.MarksBeforeFirstInvalidAfterWindow();
  const TLineRec* rec = LocateLine(info, faulty + 1);
  if (!rec) return;
  TUtf8Checker head;
  const std::int64_t length = fault - rec->Offset();
  char buffer[ScanBufferSize];
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t n =
        FStream->ReadAt(rec->Offset() + done, buffer, std::min<std::int64_t>(ScanBufferSize, length - done));
    if (n <= 0) break;
    head.Feed(buffer, static_cast<std::size_t>(n), rec->Offset() + done);
    done += n;
  }
  info.Replaced -= head.Marks();
}

TLineRec* TFileMan::LocateLine(TFileInfo& info, int lineNo, int* section, int* indexInSection) {
  const std::int64_t k = static_cast<std::int64_t>(lineNo) - 1;
  if (k < 0 || k >= info.LineCount) return nullptr;
  // The last section that starts at or before the line; empty sections share their
  // start with the next one, so the one found always holds the line.
  const auto it = std::upper_bound(info.SectionStart.begin(), info.SectionStart.end(), k) - 1;
  const auto s = static_cast<std::size_t>(it - info.SectionStart.begin());
  const auto i = static_cast<std::size_t>(k - *it);
  if (section) *section = static_cast<int>(s);
  if (indexInSection) *indexInSection = static_cast<int>(i);
  return &info.Sections[s][i];
}

int TFileMan::GetLineCount(int index) {
  return GetInfo(index).LineCount;
}

int TFileMan::GetSectionCount(int index) {
  return static_cast<int>(GetInfo(index).Sections.size());
}

int TFileMan::GetSectionLineCount(int index, int section) {
  const TFileInfo& info = GetInfo(index);
  if (section < 0 || section >= static_cast<int>(info.Sections.size())) return 0;
  return static_cast<int>(info.Sections[static_cast<std::size_t>(section)].size());
}

QString TFileMan::GetLine(int index, int lineNo, int tabWidth) {
  return GetText(index, lineNo, tabWidth).Expanded();
}

TLineText TFileMan::GetText(int index, int lineNo, int tabWidth) {
  TFileInfo& info = GetInfo(index);
  const TLineRec* rec = LocateLine(info, lineNo);
  if (!rec) return {};
  OpenFile(index);
  const std::int64_t length = info.LineLength(*rec);
  if (length > PagedLineBytes) return PagedText(index, lineNo, tabWidth);
  // A line of ordinary length is read into the buffer the line before it left.
  std::string longLine;
  std::string& line = length > WindowSize ? longLine : FLine;
  ReadBytes(rec->Offset(), length, line);
  // The marks of a line are counted when it is first read; the layout reads every
  // line in order before anything is drawn, so each is counted once.
  std::int64_t marks = 0;
  const bool count = lineNo == info.MarkedLines + 1;
  const bool unicode = lineNo <= info.UnicodeLines;
  QString text = DecodeBytes(info, unicode, line, info.InputCode, marks);
  if (count) {
    info.MarkedLines = lineNo;
    info.Replaced += marks;
  }
  TLineText result(std::move(text), tabWidth);
  result.SetOrigin(unicode ? TLineText::toUnicode : TLineText::toJapanese);
  return result;
}

QString TFileMan::DecodeBytes(TFileInfo& info, bool unicode, std::string& line, std::int32_t& inputCode,
                              std::int64_t& marks) {
  QString text;
  if (unicode) {
    if (info.Encoding == teCharset) {
      if (!FDecoder || FDecoder->Name() != info.Charset) FDecoder = TCharsetDecoder::Open(info.Charset);
      text = FDecoder ? FDecoder->Decode(line, &marks) : Cp932ToQString(line);
    } else {
      text = DecodeUnicode(info.Encoding, line);
    }
    // A zero character (valid in Unicode text) prints as a mark too.
    if (line.find('\0') != std::string::npos) MarkNulChars(text, &marks);
  } else if (line.find('\0') == std::string::npos) {
    // Until a line gives the file's code, every line is examined anew; the code
    // found then holds for the rest of the file.
    SetInputCode(inputCode);
    ConvertString(line);
    inputCode = GetInputCode();
    text = Cp932ToQString(line);
    marks += CountMarks(line, text);
  } else {
    // A zero byte would end the line for the conversion kit: each piece between
    // them goes its way, and the zero bytes print as marks.
    std::size_t from = 0;
    for (;;) {
      const std::size_t nul = line.find('\0', from);
      std::string piece = line.substr(from, nul == std::string::npos ? std::string::npos : nul - from);
      SetInputCode(inputCode);
      ConvertString(piece);
      inputCode = GetInputCode();
      const QString decoded = Cp932ToQString(piece);
      marks += CountMarks(piece, decoded);
      text += decoded;
      if (nul == std::string::npos) break;
      text += QChar(0xFFFD);
      ++marks;
      from = nul + 1;
    }
  }
  return text;
}

namespace {

// Where the piece of a long line that begins with bytes may end: before a byte that
// begins a character in the line's encoding, as late in the window as there is one.
// In a legacy encoding a byte below 0x21 is never the second of a pair, nor is a byte
// below 0x80 that follows one; in JIS's two-byte sets the pairs are counted from the
// designation.
std::size_t PieceEnd(std::string_view b, TTextEncoding encoding, bool legacy, bool twoByteSet) {
  const std::size_t size = b.size();
  std::size_t best = 0;
  const auto u = [&](std::size_t j) { return static_cast<unsigned char>(b[j]); };
  if (legacy || encoding == teCharset) {
    bool afterHigh = false; // the byte before was 0x80 or above: a lead byte, perhaps
    for (std::size_t i = 0; i < size;) {
      const unsigned char c = u(i);
      const bool begins = c < 0x21 || twoByteSet || (!afterHigh && c < 0x80);
      if (begins && i > 0 && i >= size / 2) best = i;
      afterHigh = false;
      if (c == 0x1B && i + 1 < size) {
        std::size_t j = i + 1;
        while (j < size && u(j) >= 0x20 && u(j) <= 0x2F)
          ++j;
        if (b[i + 1] == '$') twoByteSet = true;
        if (b[i + 1] == '(') twoByteSet = false;
        i = j + 1;
      } else if (c < 0x21) {
        ++i;
      } else if (twoByteSet) {
        i += 2;
      } else {
        afterHigh = c >= 0x80;
        ++i;
      }
    }
  } else {
    for (std::size_t j = 1; j < size; ++j) {
      bool begins = false;
      if (encoding == teUtf8) {
        begins = (u(j) & 0xC0) != 0x80;
      } else if (encoding == teUtf16LE || encoding == teUtf16BE) {
        const unsigned char high = encoding == teUtf16LE ? (j + 1 < size ? u(j + 1) : 0) : u(j);
        begins = j % 2 == 0 && j + 1 < size && (high & 0xFC) != 0xDC;
      } else {
        begins = j % 4 == 0;
      }
      if (begins) best = j;
    }
  }
  // Nothing begins in the window's second half only in bytes that are no text, each
  // of which prints as a mark wherever it is cut.
  return best >= size / 2 && best > 0 ? best : size;
}

// The designation of a JIS set last made in bytes, or what was in force before them.
QByteArray LastDesignation(std::string_view b, QByteArray before) {
  for (std::size_t i = b.rfind('\x1B'); i != std::string_view::npos;
       i = i == 0 ? b.npos : b.rfind('\x1B', i - 1)) {
    if (i + 1 >= b.size() || (b[i + 1] != '$' && b[i + 1] != '(')) continue;
    std::size_t end = i + 1;
    while (end < b.size() && static_cast<unsigned char>(b[end]) >= 0x20 &&
           static_cast<unsigned char>(b[end]) <= 0x2F)
      ++end;
    if (end < b.size()) return QByteArray(b.data() + i, static_cast<qsizetype>(end - i + 1));
  }
  return before;
}

} // namespace

TLineText TFileMan::PagedText(int index, int lineNo, int tabWidth) {
  if (FPaged && FPagedFile == index && FPagedLine == lineNo && FPagedTabWidth == tabWidth) return *FPaged;
  TFileInfo& info = GetInfo(index);
  const TLineRec* rec = LocateLine(info, lineNo);
  const std::int64_t lineStart = rec->Offset();
  const std::int64_t length = info.LineLength(*rec);
  const bool unicode = lineNo <= info.UnicodeLines;
  const bool legacy = !unicode;
  const bool count = lineNo == info.MarkedLines + 1;
  auto pieces = std::make_shared<TLineText::TPieces>();
  std::int64_t marks = 0;
  std::int64_t raw = 0;
  QByteArray designation;
  for (std::int64_t pos = 0; pos < length;) {
    std::string bytes;
    ReadBytes(lineStart + pos, std::min(WindowSize, length - pos), bytes);
    if (pos + static_cast<std::int64_t>(bytes.size()) < length)
      bytes.resize(PieceEnd(bytes, info.Encoding, legacy, designation.startsWith("\x1B$")));
    TLineText::TPiece piece{pos, static_cast<std::int64_t>(bytes.size()), info.InputCode,
                            legacy ? designation : QByteArray()};
    if (legacy) designation = LastDesignation(bytes, designation);
    std::string decoded = piece.Prefix.toStdString() + bytes;
    const QString text = DecodeBytes(info, unicode, decoded, info.InputCode, marks);
    pieces->Tabs = pieces->Tabs || text.contains(QLatin1Char(TAB));
    pieces->RawStart.push_back(raw);
    pieces->List.push_back(std::move(piece));
    raw += text.size();
    pos += static_cast<std::int64_t>(bytes.size());
  }
  pieces->RawStart.push_back(raw);
  pieces->Decode = [this, index, unicode, lineStart](const TLineText::TPiece& piece) {
    TFileInfo& file = GetInfo(index);
    OpenFile(index);
    std::string bytes;
    ReadBytes(lineStart + piece.Byte, piece.Bytes, bytes);
    bytes.insert(0, piece.Prefix.toStdString());
    std::int32_t code = piece.InputCode;
    std::int64_t ignored = 0;
    return DecodeBytes(file, unicode, bytes, code, ignored);
  };
  if (count) {
    info.MarkedLines = lineNo;
    info.Replaced += marks;
  }
  TLineText result(std::shared_ptr<const TLineText::TPieces>(std::move(pieces)), tabWidth);
  result.SetOrigin(unicode ? TLineText::toUnicode : TLineText::toJapanese);
  FPaged = std::make_unique<TLineText>(result);
  FPagedFile = index;
  FPagedLine = lineNo;
  FPagedTabWidth = tabWidth;
  return result;
}

std::string_view TFileMan::ScanChunk(std::int64_t pos) {
  // Addressed by 32-bit offsets, the scan ends at the last byte they reach.
  const std::int64_t end = std::min(FStream->Size(), MaxScanLength);
  if (pos < FWindowOffset || pos >= FWindowOffset + FWindowLength) {
    // At the size the file had when it was opened, the scan is done without asking.
    if (pos >= end) return {};
    FillWindow(pos);
  }
  const std::int64_t last = std::min(FWindowOffset + FWindowLength, std::max(end, pos));
  return {FWindow.get() + (pos - FWindowOffset),
          static_cast<std::size_t>(std::max<std::int64_t>(0, last - pos))};
}

void TFileMan::FillWindow(std::int64_t offset) {
  if (!FWindow) FWindow = std::make_unique_for_overwrite<char[]>(WindowSize);
  FWindowOffset = offset;
  FWindowLength = FStream->ReadAt(offset, FWindow.get(), WindowSize);
}

std::int64_t TFileInfo::LineLength(const TLineRec& rec) const {
  if (!rec.Long()) return static_cast<std::int64_t>(rec.LengthBits);
  const auto it = std::lower_bound(LongLines.begin(), LongLines.end(), rec.Offset(),
                                   [](const auto& line, std::int64_t offset) { return line.first < offset; });
  return it != LongLines.end() && it->first == rec.Offset() ? it->second : 0;
}

void TFileMan::ReadBytes(std::int64_t offset, std::int64_t length, std::string& out) {
  out.clear();
  if (length <= 0) return;
  std::int64_t available = 0;
  if (length > WindowSize) {
    out.resize(static_cast<std::size_t>(length));
    available = FStream->ReadAt(offset, out.data(), length);
    out.resize(static_cast<std::size_t>(available));
  } else {
    if (offset < FWindowOffset || offset + length > FWindowOffset + FWindowLength) FillWindow(offset);
    available = std::clamp<std::int64_t>(FWindowOffset + FWindowLength - offset, 0, length);
    out.assign(FWindow.get() + (offset - FWindowOffset), static_cast<std::size_t>(available));
  }
  // A file that shrank under the open descriptor would print what is left of its
  // lines as blanks.
  if (available < length && FOpenIndex >= 0)
    throw EInputFileLost(FList[static_cast<std::size_t>(FOpenIndex)].Path, Str::FileChangedSinceScan());
}

void TFileMan::SetStartRow(int index, int row) {
  GetInfo(index).StartRow = row;
}

void TFileMan::SetLayout(int index, int lineNo, int startRow, int rowCount, bool whole) {
  TLineRec* rec = LocateLine(GetInfo(index), lineNo);
  if (!rec) throw EAssertionFailed(QStringLiteral("TFileMan.SetLayout: line_no is out of range"));
  TESS_ASSERT(rowCount >= 0 && rowCount <= MaxLineRows, "TFileMan.SetLayout: row count is out of range");
  rec->StartRow = startRow;
  rec->RowCount = rowCount;
  rec->Whole = whole && rowCount == 1;
}

void TFileMan::GetLayout(int index, int lineNo, int& startRow, int& rowCount) {
  bool whole = false;
  GetLayout(index, lineNo, startRow, rowCount, whole);
}

void TFileMan::GetLayout(int index, int lineNo, int& startRow, int& rowCount, bool& whole) {
  const TLineRec* rec = LocateLine(GetInfo(index), lineNo);
  if (!rec) throw EAssertionFailed(QStringLiteral("TFileMan.GetLayout: line_no is out of range"));
  startRow = rec->StartRow;
  rowCount = rec->RowCount;
  whole = rec->Whole;
}

const std::vector<int>& TFileMan::FilesWithLines(int files) {
  for (const int n = std::min(files, Count()); FFilesWithLinesKnown < n; ++FFilesWithLinesKnown)
    if (GetLineCount(FFilesWithLinesKnown) > 0) FFilesWithLines.push_back(FFilesWithLinesKnown);
  return FFilesWithLines;
}

bool TFileMan::FindRow(int row, int& fileIndex, int& lineNo, int limit) {
  const std::vector<int>& known = FilesWithLines(limit);
  const std::span<const int> files(known.begin(), std::lower_bound(known.begin(), known.end(), limit));
  if (files.empty()) {
    fileIndex = 0;
    lineNo = 0;
    return false;
  }
  // The files' start rows grow in print order: a bisection finds the last file with
  // lines that starts at or before the row (or the first such file, when the row
  // lies before all of them), where a walk from the first file would cost every
  // page a pass over all the files.
  const auto next = std::upper_bound(files.begin(), files.end(), row, [this](int r, int i) {
    return r < FList[static_cast<std::size_t>(i)].Info->StartRow;
  });
  const int file = next == files.begin() ? files.front() : *(next - 1);

  // Sections are bisected too: a file with a form feed on every page has as many
  // sections as pages, and a walk over them for every page drawn grows with the
  // square of the pages. Every section but the last holds a line (a form feed keeps
  // the line it ends), so only the last one can be empty and it is left out.
  const TFileInfo& info = GetInfo(file);
  auto end = info.Sections.end();
  if (end != info.Sections.begin() && (end - 1)->empty()) --end;
  const auto nextSection = std::upper_bound(info.Sections.begin(), end, row,
                                            [](int r, const TSection& s) { return r < s.front().StartRow; });
  const std::size_t section = nextSection == info.Sections.begin()
                                  ? 0
                                  : static_cast<std::size_t>(nextSection - info.Sections.begin()) - 1;

  // Start rows strictly increase within a section, as every line takes a row.
  const TSection& lines = info.Sections[section];
  const auto after = std::upper_bound(lines.begin(), lines.end(), row,
                                      [](int r, const TLineRec& rec) { return r < rec.StartRow; });
  const std::size_t i = after == lines.begin() ? 0 : static_cast<std::size_t>(after - lines.begin()) - 1;

  fileIndex = file;
  lineNo = info.SectionStart[section] + static_cast<int>(i) + 1;
  return true;
}

bool TFileMan::NextLine(int& fileIndex, int& lineNo) {
  lineNo += 1;
  if (lineNo > GetLineCount(fileIndex)) {
    do {
      fileIndex += 1;
    } while (fileIndex < Count() && GetLineCount(fileIndex) == 0);
    lineNo = 1;
  }
  return fileIndex < Count();
}

void TFileMan::GetFileRows(int index, int& firstRow, int& lastRow) {
  const TFileInfo& info = GetInfo(index);
  firstRow = info.StartRow;
  lastRow = firstRow;
  for (auto s = info.Sections.rbegin(); s != info.Sections.rend(); ++s) {
    if (s->empty()) continue;
    lastRow = s->back().StartRow + s->back().RowCount - 1;
    break;
  }
}

std::int64_t TFileMan::ReplacedChars(int index) const {
  CheckIndex(index);
  const TFileInfo* info = FList[static_cast<std::size_t>(index)].Info.get();
  return info ? info->Replaced : 0;
}

void TFileMan::DeleteFrom(int index) {
  // Count itself is allowed: deleting after the last file deletes nothing.
  TESS_ASSERT(index >= 0 && index <= Count(), "TFileMan: file index is out of range");
  // The open file may be among those removed; a file added later at its index must
  // not be read through the old stream.
  if (FOpenIndex >= index) {
    FStream.reset();
    CloseFile();
  }
  std::erase_if(FKept, [&](const auto& k) { return k.first >= index; });
  if (FPagedFile >= index) FPaged.reset();
  while (Count() > index) {
    if (const auto& bytes = FList.back().Bytes)
      FKeptBytes -= static_cast<std::int64_t>(bytes->size()) + KeptFileOverhead;
    FList.pop_back();
  }
  FFilesWithLines.clear();
  FFilesWithLinesKnown = 0;
}

void TFileMan::OpenFile(int index) {
  if (index == FOpenIndex) return;
  CloseFile();
  const QString& path = FList[static_cast<std::size_t>(index)].Path;
  // A compressed file is decompressed once: drawing it after its layout reads the
  // same text again.
  const auto kept = std::find_if(FKept.begin(), FKept.end(), [&](const auto& k) { return k.first == index; });
  if (kept != FKept.end()) {
    FStream = std::move(kept->second);
    FKept.erase(kept);
    FOpenIndex = index;
    return;
  }
  const TEntry& entry = FList[static_cast<std::size_t>(index)];
  if (entry.Bytes) {
    // Read again after its scan, the file must still be the one its bytes are; a
    // look at its name tells, without an open.
    if (entry.Info && entry.Info->Stamp.Known) CheckStamp(entry);
    FStream = TStream::OfBytes(entry.Bytes, entry.BytesStamp);
    FOpenIndex = index;
    return;
  }
  QString reason;
  if (!FWindow) FWindow = std::make_unique_for_overwrite<char[]>(WindowSize);
  std::int64_t windowLength = 0;
  FStream = TStream::Open(path, reason, FWindow.get(), windowLength, DecompressedLimit());
  if (!FStream) throw EInputFileLost(path, reason);
  // A file read again after its scan must be the file scanned: its lines are where
  // the scan found them only in that file.
  const TFileInfo* info = FList[static_cast<std::size_t>(index)].Info.get();
  if (info && info->Stamp.Known && !(FStream->Stamp() == info->Stamp)) {
    FStream.reset();
    throw EInputFileLost(path, Str::FileChangedSinceScan());
  }
  FOpenIndex = index;
  FWindowOffset = 0;
  FWindowLength = windowLength;
}

void TFileMan::Verify(int index) {
  CheckIndex(index);
  const TEntry& entry = FList[static_cast<std::size_t>(index)];
  if (!entry.Info || !entry.Info->Stamp.Known) return;
  CheckStamp(entry);
}

void TFileMan::CheckStamp(const TEntry& entry) {
  struct stat st {};
  if (::stat(EncodeFileName(entry.Path).constData(), &st) != 0)
    throw EInputFileLost(entry.Path, SystemErrorText(errno));
  if (S_ISDIR(st.st_mode)) throw EInputFileLost(entry.Path, SystemErrorText(EISDIR));
  if (!S_ISREG(st.st_mode)) throw EInputFileLost(entry.Path, Str::NotARegularFile());
  if (!(FileStampOf(st) == entry.Info->Stamp)) throw EInputFileLost(entry.Path, Str::FileChangedSinceScan());
}

void TFileMan::CloseFile() {
  if (FStream && FStream->Compression() != czNone && FOpenIndex >= 0) {
    if (FKept.size() >= MaxKeptStreams) FKept.erase(FKept.begin());
    FKept.emplace_back(FOpenIndex, std::move(FStream));
  }
  FStream.reset();
  FOpenIndex = -1;
  FWindowOffset = 0;
  FWindowLength = 0;
}
