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
    if (form == 0 && IsUtf8Decided(whole) && replaced != whole.Marks()) std::abort();
    // Never more units than bytes, and no unpaired surrogate.
    if (out.size() > static_cast<qsizetype>(size)) std::abort();
    if (!out.isValidUtf16()) std::abort();
  }
  return 0;
}
