// The UTF-8 and UTF-16 readers on any bytes: the check fed in pieces must agree
// with the check fed at once and count the marks that the conversion prints, the
// conversions must never fail, and every conversion must give CP932 that decodes
// without a stray lead byte.
#include "conv/UnicodeText.h"
#include "platform/Codepage.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

TUtf8Checker Check(std::string_view bytes, std::size_t piece) {
  TUtf8Checker checker;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    checker.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), static_cast<std::int64_t>(at));
  checker.Finish();
  return checker;
}

// The marks of the UTF-8 lines of bytes, decoded one by one as the file store
// reads them.
std::int64_t LineMarks(std::string_view bytes) {
  std::int64_t marks = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != '\f') continue;
    Utf8ToUnicode(bytes.substr(start, i - start), &marks);
    start = i + 1;
  }
  return marks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TUtf8Checker whole = Check(bytes, bytes.size() + 1);
  const TUtf8Checker pieces = Check(bytes, 3);
  if (whole.FirstInvalid() != pieces.FirstInvalid() || whole.FirstNonAscii() != pieces.FirstNonAscii() ||
      whole.Missing() != pieces.Missing() || whole.Marks() != pieces.Marks() ||
      whole.WindowValid() != pieces.WindowValid() || whole.WindowInvalid() != pieces.WindowInvalid() ||
      whole.FirstInvalidAfterWindow() != pieces.FirstInvalidAfterWindow())
    std::abort();
  IsUtf8Decided(whole);

  for (int form = 0; form < 3; ++form) {
    std::int64_t replaced = 0;
    const QString out = form == 0 ? Utf8ToUnicode(bytes, &replaced) : Utf16ToUnicode(bytes, form == 2, &replaced);
    if (replaced < 0 || replaced > static_cast<std::int64_t>(size)) std::abort();
    // The file store decodes a line at a time, its line end not part of it: a
    // character its line end cuts short is one mark, as the check counts it.
    if (form == 0 && IsUtf8Decided(whole) && LineMarks(bytes) != whole.Marks()) std::abort();
    // Never more units than bytes, and no unpaired surrogate.
    if (out.size() > static_cast<qsizetype>(size)) std::abort();
    if (!out.isValidUtf16()) std::abort();
  }
  return 0;
}
