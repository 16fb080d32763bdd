#pragma once

#include <cstdint>

// 1/n of the small integers the engine divides by (edge heights, span lengths, face
// counts), from a table: a division costs as much as the rest of a span's set-up. Built
// in the program's rounding mode, an entry is the quotient a division gives.
//
// Each extended quotient is kept as the sum of two doubles, its leading 53 bits and the
// rest: loading an 80-bit value is a microcoded instruction that costs several cycles,
// two double loads and an exact addition do not.

constexpr std::int32_t reciprocalTableSize = 1024;

struct SplitReciprocal {
  double leading, rest;
};
extern SplitReciprocal reciprocalTable[reciprocalTableSize];

// Once at start, after the rounding mode is set and before the first frame.
void buildReciprocalTable();

// n >= 1. The sum is the quotient exactly, so it rounds in no mode.
inline long double reciprocal(std::int32_t n) {
  if (n >= reciprocalTableSize) return 1 / static_cast<long double>(n);
  const SplitReciprocal& r = reciprocalTable[n];
  return static_cast<long double>(r.leading) + r.rest;
}
