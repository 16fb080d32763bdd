#pragma once

#include <cmath>
#include <cstdint>

#include "engine/extended.h"
#include "engine/rounding_by_hand.h"

// Conversions to integers as the floating-point unit does them: in the program's rounding
// mode, with the unit's "integer indefinite" 0x80000000 for a NaN or a value outside the
// signed 32-bit range. A C++ cast would truncate whatever the mode, and a library call per
// conversion costs more than the rest of a rasterizer's span set-up. roundToInt32 of an
// Extended is the seam's (engine/extended.h).

// Whether a 64-bit integer is a signed 32-bit one: one unsigned compare.
inline bool inInt32Range(long long value) {
  return static_cast<unsigned long long>(value) + 0x80000000ULL <= 0xFFFFFFFFULL;
}

// std::llrint. WebAssembly has it only in its C library, in software, a fifth of a frame;
// its one rounding, to nearest, is an instruction (f64.nearest), and a value outside the
// 64-bit range (or a NaN) gives the smallest one, which is outside the 32-bit range too.
inline long long roundToLongLong(double value) {
#if defined(__wasm__)
  const double rounded = __builtin_rint(value);
  return rounded >= -0x1p63 && rounded < 0x1p63 ? static_cast<long long>(rounded) : INT64_MIN;
#else
  return std::llrint(value);
#endif
}

#if defined(__x86_64__)
// SSE2's conversion, which every x86-64 processor has: it rounds in the processor's mode and
// gives 0x80000000 for a NaN or a value out of range, the x87's own answer.
inline std::int32_t sseRoundDoubleToInt32(double value) {
  std::int32_t result;
  __asm__("cvtsd2si %1, %0" : "=r"(result) : "x"(value));
  return result;
}

// value * scale rounded, for a power-of-two scale: the product is exact in float, so the
// SSE conversion (which follows the same rounding mode) gives what the x87 would.
inline std::int32_t sseRoundScaledToInt32(float value, float powerOfTwoScale) {
  const float scaled = value * powerOfTwoScale;
  std::int32_t result;
  __asm__("cvtss2si %1, %0" : "=r"(result) : "x"(scaled));
  return result;
}
#endif

#if !MODE13_PORTABLE_EXTENDED

inline std::int32_t roundDoubleToInt32(double value) { return sseRoundDoubleToInt32(value); }

inline std::int32_t roundScaledToInt32(float value, float powerOfTwoScale) {
  return sseRoundScaledToInt32(value, powerOfTwoScale);
}

#else

// llrint rounds in the processor's mode and is one or two instructions on every processor
// (with errno off, as the engine is built); what it gives outside the 64-bit range differs
// between processors, so the range is checked on its result, and a NaN, which some give as
// 0, by the value itself.
inline std::int32_t roundDoubleToInt32(double value) {
  if (roundsTowardZeroByHand()) return int32TowardZeroByHand(value);
#if defined(__wasm__)
  // WebAssembly's rounding to nearest and its conversion of an integral double in range are
  // one instruction each; the 64-bit integer between costs more. A NaN fails both compares.
  const double rounded = __builtin_rint(value);
  return rounded >= -0x1p31 && rounded < 0x1p31 ? static_cast<std::int32_t>(rounded) : INT32_MIN;
#elif defined(__x86_64__)
  return sseRoundDoubleToInt32(value);
#else
  const long long rounded = roundToLongLong(value);
  return inInt32Range(rounded) && value == value ? static_cast<std::int32_t>(rounded) : INT32_MIN;
#endif
}

inline std::int32_t roundScaledToInt32(float value, float powerOfTwoScale) {
#if defined(__x86_64__)
  if (!roundsTowardZeroByHand()) return sseRoundScaledToInt32(value, powerOfTwoScale);
#endif
  return roundDoubleToInt32(value * powerOfTwoScale);
}

#endif
