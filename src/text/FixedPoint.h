#pragma once
// FreeType's fixed-point helpers, so that a length in font units scales to the very
// 26.6 value the font engine of Qt gives: measuring and drawing then agree to the bit.

#include <cstdint>
#include <cstdlib>

inline std::int64_t FtDivFix(std::int64_t a, std::int64_t b) {
  const bool negative = (a < 0) != (b < 0);
  a = std::abs(a);
  b = std::abs(b);
  const std::int64_t q = b > 0 ? ((a << 16) + (b >> 1)) / b : 0x7FFFFFFF;
  return negative ? -q : q;
}

inline std::int64_t FtMulFix(std::int64_t a, std::int64_t b) {
  const bool negative = (a < 0) != (b < 0);
  a = std::abs(a);
  b = std::abs(b);
  const std::int64_t r = (a * b + 0x8000) >> 16;
  return negative ? -r : r;
}
