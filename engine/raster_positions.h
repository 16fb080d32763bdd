#pragma once

#include <cstdint>

#include "engine/exact_math.h"

// Where a corner's row and a span's columns fall, as the rasterizer places them.

// A corner's row: y + 0.5 rounded in the program's mode. The sum is exact in double for
// every y whose row is in range (and outside it both conversions give 0x80000000), so a
// conversion from double, which follows the same mode, gives what the x87 would.
inline std::int32_t cornerRow(float y) { return roundDoubleToInt32(static_cast<double>(y) + 0.5); }

// floor(x + 0.5) of a 16.16 value, whatever the rounding mode: floor((x + 2^15) / 2^16),
// the shift plus bit 15 in one addition, which 64 bits keep from overflowing.
inline std::int32_t spanColumn(std::int32_t x) {
  return static_cast<std::int32_t>((std::int64_t{x} + 0x8000) >> 16);
}
