#pragma once

// The engine's extended precision, behind one seam. Every intermediate of the renderers'
// arithmetic is an Extended: the x87's 80-bit format (64-bit significand), each operation
// rounded once in the program's rounding mode. On x86-64 it is the x87's own long double;
// with MODE13_PORTABLE_EXTENDED (every other processor, or forced on x86-64) it is
// PortableExtended, integer code that gives the same bits, rounding in the mode the program
// set (engine/program_rounding.h).
//
// Either way the engine writes the same expressions: Extended(x) for a float, double or
// integer made extended, the usual operators, squareRoot, static_cast<float> or <double>
// to store, roundToInt32 for the conversions to integers.

#include <cstdint>

#if !MODE13_PORTABLE_EXTENDED

#include <cfloat>
#include <cmath>

static_assert(LDBL_MANT_DIG == 64, "the x87 seam needs long double to be the x87's format");

using Extended = long double;
inline constexpr bool portableExtended = false;

// fsqrt: the engine is built without errno, so no library call.
inline Extended squareRoot(Extended value) { return std::sqrt(value); }

// The value rounded to an integer in the current mode, as fistp does: the "integer
// indefinite" 0x80000000 for a NaN or a value outside the signed 32-bit range. A C++ cast
// would truncate whatever the mode.
inline std::int32_t roundToInt32(Extended value) {
  std::int32_t result;
  __asm__("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

#else

#include "engine/portable_extended.h"

inline constexpr bool portableExtended = true;

// Each operation rounds in the mode the program runs in, read where it rounds.
class Extended {
 public:
  Extended() = default;
  Extended(float value) : value_(extendedFromFloat(value)) {}
  Extended(double value) : value_(extendedFromDouble(value)) {}
  Extended(std::int32_t value) : value_(extendedFromInt32(value)) {}
  Extended(std::int64_t value) : value_(extendedFromInt64(value)) {}
  explicit Extended(PortableExtended value) : value_(value) {}

  explicit operator float() const { return toFloat(value_, programRounding()); }
  explicit operator double() const { return toDouble(value_, programRounding()); }
  PortableExtended fields() const { return value_; }

  friend Extended operator+(Extended a, Extended b) {
    return Extended(add(a.value_, b.value_, programRounding()));
  }
  friend Extended operator-(Extended a, Extended b) {
    return Extended(subtract(a.value_, b.value_, programRounding()));
  }
  friend Extended operator*(Extended a, Extended b) {
    return Extended(multiply(a.value_, b.value_, programRounding()));
  }
  friend Extended operator/(Extended a, Extended b) {
    return Extended(divide(a.value_, b.value_, programRounding()));
  }
  friend Extended operator-(Extended a) { return Extended(negate(a.value_)); }
  friend bool operator==(Extended a, Extended b) { return isEqual(a.value_, b.value_); }

 private:
  PortableExtended value_;
};

// Outside the class, so that a float or an integer argument finds them too.
inline Extended squareRoot(Extended a) { return Extended(squareRoot(a.fields(), programRounding())); }
inline std::int32_t roundToInt32(Extended a) { return toInt32(a.fields(), programRounding()); }

#endif
