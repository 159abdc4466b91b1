// The conversion kit on any line: detection and every conversion must stay inside
// the text and inside the buffer whose size the kit itself asked for.
#include "conv/jcode/jcode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The kit reads NUL-terminated lines; an embedded NUL ends the line early, as it
  // would for the caller.
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  const std::size_t length = std::strlen(line.data());

  const int detected = JcodeDetect(line.data(), JC_EUC);
  if (detected != JC_AUTO && detected != JC_SJIS && detected != JC_JIS && detected != JC_EUC) std::abort();

  for (const int from : {JC_AUTO, JC_SJIS, JC_JIS, JC_EUC}) {
    const int need = JcodeConvert(from, JC_SJIS, line.data(), nullptr);
    if (need < 0 || static_cast<std::size_t>(need) > 2 * length + 1) std::abort();
    if (need == 0) continue;
    // Exactly the size asked for: ASan sees any byte written beyond it.
    std::vector<char> target(static_cast<std::size_t>(need));
    const int written = JcodeConvert(from, JC_SJIS, line.data(), target.data());
    if (written != need || target.back() != '\0') std::abort();
  }
  return 0;
}
