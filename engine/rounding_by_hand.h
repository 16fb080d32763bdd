#pragma once

// Rounding toward zero done by hand, for a processor that rounds only to nearest
// (WebAssembly): with the processor at nearest, each ...TowardZeroByHand function gives, to
// the bit, what the processor's own operation gives with FE_TOWARDZERO, infinities, NaNs,
// denormals and signed zeros included.
//
// The engine calls the ...InProgramMode operations. With MODE13_ROUNDING_BY_HAND they
// round by hand where the program's mode is toward zero and are the processor's own
// operations where it is to nearest, so that springlit pays one predictable branch; in
// the other builds they are the processor's own operations, in its mode, the program's.

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/program_rounding.h"

// Whether the operations below round by hand: the program rounds toward zero and the
// processor does not.
inline bool roundsTowardZeroByHand() {
  return roundingByHand && programRounding() == Rounding::towardZero;
}

// The float next to a nonzero float (or an infinity) on the side of zero.
inline float oneStepTowardZero(float value) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) - 1);
}

// To nearest a double becomes the float toward zero or the one after it, further out, which
// lies beyond the double (an overflow to an infinity too); the one after is then taken back.
inline float floatTowardZeroByHand(double value) {
  const float nearest = static_cast<float>(value);
  return std::fabs(static_cast<double>(nearest)) > std::fabs(value) ? oneStepTowardZero(nearest)
                                                                     : nearest;
}

// a + b toward zero. The sum of two floats to nearest in double, s, errs by e, which the
// two-sum gives exactly: a + b = s + e with |e| at most half an ulp of s, so no float lies
// strictly between s and a + b. Where s is a float itself and e takes a + b below it in
// magnitude, the result is the float one step toward zero; else it is s toward zero. An
// exact zero sum is +0 but for -0 + -0, as toward zero; an infinite s gives a NaN e, which
// the compares leave alone.
inline float floatSumTowardZeroByHand(float a, float b) {
  const double s = static_cast<double>(a) + b;
  const double bPart = s - a;
  const double e = (a - (s - bPart)) + (b - bPart);
  const float towardZero = floatTowardZeroByHand(s);
  const bool belowS = s > 0 ? e < 0 : e > 0;
  return towardZero == s && belowS ? oneStepTowardZero(towardZero) : towardZero;
}

// As the processor converts toward zero (cvttsd2si, fistp toward zero): the integer part,
// and 0x80000000, the "integer indefinite", for a NaN or a value outside the signed 32-bit
// range. The C++ conversion truncates in every mode, but only in range is it defined.
inline std::int32_t int32TowardZeroByHand(double value) {
  return value > -0x1p31 - 1 && value < 0x1p31 ? static_cast<std::int32_t>(value) : INT32_MIN;
}

// value rounded to float in the program's mode.
inline float floatInProgramMode(double value) {
  return roundsTowardZeroByHand() ? floatTowardZeroByHand(value) : static_cast<float>(value);
}

// a + b rounded to float in the program's mode.
inline float floatSumInProgramMode(float a, float b) {
  return roundsTowardZeroByHand() ? floatSumTowardZeroByHand(a, b) : a + b;
}
