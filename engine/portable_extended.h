#pragma once

#include <cstdint>

#include "engine/program_rounding.h"

// The x87's extended format and the arithmetic the engine does in it, in portable code on
// integers, for processors without an x87: every result is, to the bit, the one the x87
// gives at full (64-bit) precision in the same rounding mode, with its signed zeros,
// infinities, NaNs, denormals and overflow.

// The x87 extended format's fields: the significand with its explicit integer bit, and the
// sign (bit 15) with the biased exponent (bits 0 to 14), as the 80-bit value stores them.
struct PortableExtended {
  std::uint64_t significand;
  std::uint16_t signExponent;
};

PortableExtended extendedFromFloat(float value);         // exact
PortableExtended extendedFromDouble(double value);       // exact
PortableExtended extendedFromInt32(std::int32_t value);  // exact
PortableExtended extendedFromInt64(std::int64_t value);  // exact (64-bit significand)

PortableExtended add(PortableExtended a, PortableExtended b, Rounding rounding);
PortableExtended subtract(PortableExtended a, PortableExtended b, Rounding rounding);
PortableExtended multiply(PortableExtended a, PortableExtended b, Rounding rounding);
PortableExtended divide(PortableExtended a, PortableExtended b, Rounding rounding);
PortableExtended squareRoot(PortableExtended a, Rounding rounding);
PortableExtended negate(PortableExtended a);

float toFloat(PortableExtended a, Rounding rounding);    // as fstps does
double toDouble(PortableExtended a, Rounding rounding);  // as fstpl does
// As fistpl does: the value rounded to an integer in the mode; 0x80000000 ("integer
// indefinite") for a NaN, an infinity or a result outside the signed 32-bit range.
std::int32_t toInt32(PortableExtended a, Rounding rounding);

bool isLess(PortableExtended a, PortableExtended b);   // false where either is a NaN
bool isEqual(PortableExtended a, PortableExtended b);  // +0 == -0; false for NaNs
