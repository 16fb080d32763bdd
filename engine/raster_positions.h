#pragma once

#include <cmath>
#include <cstdint>

#include "engine/exact_math.h"
#include "engine/extended.h"

// Where a corner's row and a span's columns fall, as the rasterizer places them.

// A corner's row: y + 0.5 rounded in the program's mode. The sum is exact in double for
// every y of at least 2^-30 in magnitude whose row is in range (and outside the range both
// conversions give 0x80000000), so a conversion from double gives what the x87 would. Below
// 2^-30 only the extended sum tells: to nearest, 0.5 + 2^-60 is 1 where the double's is 0.
inline std::int32_t cornerRow(float y) {
  if (std::fabs(y) < 0x1p-30f && y != 0) [[unlikely]]
    return roundToInt32(Extended(y) + 0.5);
  return roundDoubleToInt32(static_cast<double>(y) + 0.5);
}

// floor(x + 0.5) of a 16.16 value, whatever the rounding mode: floor((x + 2^15) / 2^16),
// the shift plus bit 15 in one addition, which 64 bits keep from overflowing.
inline std::int32_t spanColumn(std::int32_t x) {
  return static_cast<std::int32_t>((std::int64_t{x} + 0x8000) >> 16);
}
