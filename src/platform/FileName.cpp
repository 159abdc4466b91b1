/*
 * Carries file names between the bytes the system uses and QString, and asks the system about
 * paths in that form. Decoding tries ValidSequence at each position and turns a byte that fails
 * into one lone low surrogate; encoding reverses both steps, so a decoded name gives back its old
 * bytes. Functions that hand a path to the system encode it at the call, and CurrentDirectory
 * decodes the answer. The only shared state is the atomic count of opened files.
 */
#include "platform/FileName.h"

#include <QDir>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at p (at most n bytes), with its code
// point; 0 when the bytes there are not valid UTF-8 (overlong forms, surrogates and
// code points above U+10FFFF included).
int ValidSequence(const unsigned char* p, qsizetype n, char32_t& cp) {
  // Needs n of at least 1. The lead byte gives the length, the first payload bits and the smallest
  // code point that needs this length.
  const unsigned char b = p[0];
  int len = 0;
  char32_t min = 0;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2;
    cp = b & 0x1F;
    min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    cp = b & 0x0F;
    min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4;
    cp = b & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut off by the end of the name is not read past it.
  if (n < len) return 0;
  for (int i = 1; i < len; ++i) {
    if (!IsContinuation(p[i])) return 0;
    // Six more bits per continuation byte: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // C0 AF would give 0x2F, below the minimum 0x80. Accepting it would encode back as the single
  // byte 2F and lose the original two.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The range starts at 0xDC80 because a byte below 0x80 is valid by itself and never gets escaped.
bool IsEscapedByte(char16_t u) {
  return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

void AppendUtf8(QByteArray& out, char32_t cp) {
  if (cp < 0x80) {
    out.append(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.append(static_cast<char>(0xC0 | (cp >> 6)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.append(static_cast<char>(0xE0 | (cp >> 12)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.append(static_cast<char>(0xF0 | (cp >> 18)));
    out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

} // namespace

QString DecodeFileName(QByteArrayView bytes) {
  QString out;
  // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    char32_t cp = 0;
    const int len = ValidSequence(p + i, n - i, cp);
    if (len == 0) {
      // Escapes a single byte and tries again at the next one, so E3 81 41 becomes U+DCE3, U+DC81
      // and "A".
      out.append(QChar(static_cast<char16_t>(kEscapeBase + p[i])));
      ++i;
      continue;
    }
    if (cp < 0x10000) {
      out.append(QChar(static_cast<char16_t>(cp)));
    } else {
      // For U+1F600, v is 0xF600 and the pair is D83D DE00.
      const char32_t v = cp - 0x10000;
      out.append(QChar(static_cast<char16_t>(0xD800 + (v >> 10))));
      out.append(QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF))));
    }
    i += len;
  }
  return out;
}

QByteArray EncodeFileName(const QString& name) {
  QByteArray out;
  out.reserve(name.size());
  const qsizetype n = name.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = name.at(i).unicode();
    // Pairs must be tested before escapes, since a pair's low half can lie in the escape range:
    // U+10080 is D800 DC80.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
      AppendUtf8(out, QChar::surrogateToUcs4(u, name.at(i + 1).unicode()));
      ++i;
    } else if (IsEscapedByte(u)) {
      out.append(static_cast<char>(u - kEscapeBase));
    } else if (QChar::isSurrogate(u)) {
      AppendUtf8(out, 0xFFFD); // a lone surrogate that no decoded name holds
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

bool HasEscapedBytes(const QString& name) {
  // A real pair's low half is never in the escape range unless it follows a high half.
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
      ++i;
      continue;
    }
    if (IsEscapedByte(u)) return true;
  }
  return false;
}

QString DisplayFileName(const QString& name) {
  if (!HasEscapedBytes(name)) return name;
  static constexpr char kHex[] = "0123456789abcdef";
  QString out;
  out.reserve(name.size() + 8);
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name.at(i).unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
      out.append(name.at(i));
      out.append(name.at(++i));
    } else if (IsEscapedByte(u)) {
      // Byte 0xE9, kept as U+DCE9, splits into 14 and 9 and is shown as \xe9.
      const unsigned b = u - kEscapeBase;
      out.append(u'\\');
      out.append(u'x');
      out.append(QLatin1Char(kHex[b >> 4]));
      out.append(QLatin1Char(kHex[b & 0xF]));
    } else {
      out.append(name.at(i));
    }
  }
  return out;
}

bool DirectoryExists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st {};
  return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (!::getcwd(buffer.data(), buffer.size())) {
    // Only a buffer that is too small is worth another try; the size limit ends the doubling.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return DecodeFileName(QByteArrayView(buffer.data()));
}

QString AbsolutePath(const QString& path) {
  // QDir::cleanPath works on the text alone, so escaped bytes pass through it.
  if (path.startsWith(u'/')) return QDir::cleanPath(path);
  const QString cwd = CurrentDirectory();
  if (path.isEmpty()) return cwd;
  return QDir::cleanPath(cwd + u'/' + path);
}

namespace {
// Relaxed order is enough, as the number guards no other data.
std::atomic<std::uint64_t> RegularOpens{0};
} // namespace

std::uint64_t RegularFileOpens() {
  return RegularOpens.load(std::memory_order_relaxed);
}

TFileStamp FileStampOf(const struct stat& st) {
  TFileStamp stamp;
  stamp.Known = true;
  stamp.Size = st.st_size;
  // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
  stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  return stamp;
}

int OpenRegularFile(const QString& path, struct stat& st, int& error, int flags) {
  error = 0;
  const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  // Asking the open descriptor, not the path, ties st to the very file that will be read, even if
  // the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (error == 0) {
    // Counted only on success; the caller now owns fd and must close it.
    RegularOpens.fetch_add(1, std::memory_order_relaxed);
    return fd;
  }
  ::close(fd);
  return -1;
}
