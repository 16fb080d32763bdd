#pragma once

#include <cfloat>
#include <cstdint>

// Conversions to integers as the floating-point unit does them: in the current rounding
// mode, with the unit's "integer indefinite" 0x80000000 for a value outside the signed
// 32-bit range. A C++ cast would truncate whatever the mode, and a library call per
// conversion costs more than the rest of a rasterizer's span set-up.

static_assert(LDBL_MANT_DIG == 64, "the engine's arithmetic needs the x87 extended format");

inline std::int32_t roundToInt32(long double value) {
  std::int32_t result;
  __asm__("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

// value * scale rounded, for a power-of-two scale: the product is exact in float, so the
// SSE conversion (which follows the same rounding mode) gives what the x87 would.
inline std::int32_t roundScaledToInt32(float value, float powerOfTwoScale) {
  const float scaled = value * powerOfTwoScale;
  std::int32_t result;
  __asm__("cvtss2si %1, %0" : "=r"(result) : "x"(scaled));
  return result;
}
