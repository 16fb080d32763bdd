#pragma once

#include <cstdint>

// 1/n of the small integers the engine divides by (edge heights, span lengths, face
// counts), from a table: a division costs as much as the rest of a span's set-up. Built
// in the program's rounding mode, an entry is the quotient a division gives.

constexpr std::int32_t reciprocalTableSize = 1024;
extern long double reciprocalTable[reciprocalTableSize];

// Once at start, after the rounding mode is set and before the first frame.
void buildReciprocalTable();

// n >= 1.
inline long double reciprocal(std::int32_t n) {
  return n < reciprocalTableSize ? reciprocalTable[n] : 1 / static_cast<long double>(n);
}
