// The x87 extended format in portable code.
//
// Operands. An operand is unpacked into its kind (zero, finite, infinity, NaN), its sign and,
// when finite, a significand with its leading one in bit 63 and an unbiased exponent:
// value = significand * 2^(exponent - 63). A denormal is normalized with a count of leading
// zeros, so its exponent lies below the format's smallest, -16382. Float and double operands
// are unpacked the same way, from their own fields.
//
// Guard, round and sticky. An operation computes its result in 128 bits with the leading one
// in bit 127 (Unrounded): exactly where it fits (sums, products), else its leading bits with
// whatever was shifted or divided away ORed into bit 0, the sticky bit, so that an inexact
// result never looks exact. Rounding to a precision of p bits keeps the top p bits and reads
// the rest as at, above or below half of the last kept bit. A result below a format's smallest
// normal exponent is first shifted right to that exponent (sticky again) and then rounded
// once, at the denormal's precision, as the x87 does with underflow masked. The one rounding
// serves extended results (64 bits), stores to double (53) and float (24), and fistp (a
// precision that ends at the units).
//
// Modes. To nearest: up where the rest is above half, or at half with the last kept bit odd
// (ties to even). Toward zero: the kept bits as they are. Both act on the magnitude alone, so
// the sign never enters a rounding. On overflow the result is the infinity to nearest and the
// largest finite value toward zero. An exact zero sum is +0 in both (-0 + -0 stays -0).
//
// NaNs as the x87 makes them: an invalid operation (infinity - infinity, 0 * infinity, 0 / 0,
// infinity / infinity, the root of a negative) gives the "real indefinite", negative with the
// significand 0xC000000000000000; a NaN operand comes back quieted (bit 62 set); of two NaNs the
// one with the larger significand, the positive one where the significands are equal. Loads and
// stores of float and double keep a NaN's sign and leading payload bits, quieted.
//
// Out of reach: the encodings the x87 never produces and rejects as invalid operands (an
// unnormal: a nonzero exponent without the integer bit; a pseudo-NaN or pseudo-infinity) are
// read here as the values their fields spell. A pseudo-denormal (exponent 0 with the integer
// bit) is read as the x87 reads it.

#include "engine/portable_extended.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

using Wide = unsigned __int128;

constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t quietBit = std::uint64_t{1} << 62;
constexpr std::uint16_t signBit = 0x8000;
constexpr std::uint16_t exponentField = 0x7FFF;
constexpr std::int32_t integerIndefinite = INT32_MIN;

// precision: the significant bits, the integer bit among them. A normal value's unbiased
// exponent lies in [minExponent, maxExponent]; maxExponent is also the bias.
struct Format {
  std::int32_t precision, minExponent, maxExponent;
};
constexpr Format extendedFormat{64, -16382, 16383};
constexpr Format doubleFormat{53, -1022, 1023};
constexpr Format floatFormat{24, -126, 127};

enum class Kind : std::uint8_t { zero, finite, infinity, nan };

// Finite: value = significand * 2^(exponent - 63), bit 63 set. A NaN keeps its significand.
struct Unpacked {
  Kind kind;
  bool negative;
  std::int32_t exponent;
  std::uint64_t significand;
};

// A finite nonzero result before rounding: wide * 2^(exponent - 127), bit 127 set.
struct Unrounded {
  bool negative;
  std::int32_t exponent;
  Wide wide;
};

// A value in a format's fields: the biased exponent, and the significand with its integer
// bit (which only the extended format stores).
struct Packed {
  bool negative;
  std::uint32_t biasedExponent;
  std::uint64_t significand;
};

struct RoundedSignificand {
  std::int32_t exponent;
  std::uint64_t significand;
};

std::int32_t countLeadingZeros(Wide x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

Wide shiftRightSticky(Wide x, std::int32_t count) {
  if (count == 0) return x;
  if (count >= 128) return x != 0;
  return (x >> count) | ((x << (128 - count)) != 0);
}

// x nonzero, with value = x * 2^(exponent - 127).
Unrounded normalized(bool negative, std::int32_t exponent, Wide x) {
  const std::int32_t shift = countLeadingZeros(x);
  return {negative, exponent - shift, x << shift};
}

Unpacked finiteOperand(bool negative, std::int32_t exponent, std::uint64_t significand) {
  const std::int32_t shift = std::countl_zero(significand);
  return {Kind::finite, negative, exponent - shift, significand << shift};
}

Unrounded exactValue(const Unpacked& x) {
  return {x.negative, x.exponent, Wide{x.significand} << 64};
}

// To `precision` bits, or to fewer where the exponent would fall below minExponent.
RoundedSignificand roundSignificand(const Unrounded& value, std::int32_t precision,
                                    std::int32_t minExponent, Rounding rounding) {
  std::int32_t exponent = value.exponent;
  Wide wide = value.wide;
  if (exponent < minExponent) {
    wide = shiftRightSticky(wide, minExponent - exponent);
    exponent = minExponent;
  }
  Wide kept = wide >> (128 - precision);
  const Wide rest = wide << precision;  // the bits dropped, from bit 127 down
  const Wide half = Wide{1} << 127;
  if (rounding == Rounding::toNearestEven && (rest > half || (rest == half && (kept & 1)))) ++kept;
  if (kept >> precision) {  // all ones rounded up
    kept >>= 1;
    ++exponent;
  }
  return {exponent, static_cast<std::uint64_t>(kept)};
}

Packed infinity(bool negative, Format format) {
  return {negative, std::uint32_t(2 * format.maxExponent + 1),
          std::uint64_t{1} << (format.precision - 1)};
}

Packed largestFinite(bool negative, Format format) {
  return {negative, std::uint32_t(2 * format.maxExponent),
          ~std::uint64_t{0} >> (64 - format.precision)};
}

Packed roundToFormat(const Unrounded& value, Format format, Rounding rounding) {
  const RoundedSignificand r =
      roundSignificand(value, format.precision, format.minExponent, rounding);
  if (r.exponent > format.maxExponent)
    return rounding == Rounding::toNearestEven ? infinity(value.negative, format)
                                               : largestFinite(value.negative, format);
  const bool normal = r.significand >> (format.precision - 1);
  return {value.negative, normal ? std::uint32_t(r.exponent + format.maxExponent) : 0,
          r.significand};
}

PortableExtended extended(const Packed& p) {
  return {p.significand, std::uint16_t((p.negative ? signBit : 0) | p.biasedExponent)};
}

PortableExtended rounded(const Unrounded& value, Rounding rounding) {
  return extended(roundToFormat(value, extendedFormat, rounding));
}

PortableExtended signedZero(bool negative) { return {0, negative ? signBit : std::uint16_t{0}}; }

PortableExtended signedInfinity(bool negative) {
  return extended(infinity(negative, extendedFormat));
}

PortableExtended quietNaN(bool negative, std::uint64_t significand) {
  return {significand | quietBit, std::uint16_t((negative ? signBit : 0) | exponentField)};
}

PortableExtended realIndefinite() { return quietNaN(true, integerBit); }

Unpacked unpack(PortableExtended a) {
  const bool negative = a.signExponent & signBit;
  const std::int32_t field = a.signExponent & exponentField;
  if (field == exponentField)
    return {a.significand << 1 == 0 ? Kind::infinity : Kind::nan, negative, 0, a.significand};
  if (a.significand == 0) return {Kind::zero, negative, 0, 0};
  // A denormal has the exponent of the smallest normal, without the integer bit.
  return finiteOperand(negative, std::max(field, 1) - extendedFormat.maxExponent, a.significand);
}

// The fields of a float or a double, its bits in the low bits of `bits`.
Unpacked unpackStored(std::uint64_t bits, Format format) {
  const std::int32_t fractionBits = format.precision - 1;
  const auto allOnes = std::uint32_t(2 * format.maxExponent + 1);
  const bool negative = bits >> (fractionBits + std::bit_width(allOnes)) & 1;
  const auto field = std::uint32_t(bits >> fractionBits) & allOnes;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << fractionBits) - 1);
  const std::uint64_t aligned = fraction << (63 - fractionBits);
  if (field == allOnes)
    return fraction == 0 ? Unpacked{Kind::infinity, negative, 0, integerBit}
                         : Unpacked{Kind::nan, negative, 0, integerBit | quietBit | aligned};
  if (field == 0 && fraction == 0) return {Kind::zero, negative, 0, 0};
  const std::int32_t exponent = std::max<std::int32_t>(field, 1) - format.maxExponent;
  return finiteOperand(negative, exponent, field == 0 ? aligned : integerBit | aligned);
}

// Of a value the extended format holds exactly (any float, double or 64-bit integer).
PortableExtended extendedExactly(const Unpacked& x) {
  switch (x.kind) {
    case Kind::zero: return signedZero(x.negative);
    case Kind::infinity: return signedInfinity(x.negative);
    case Kind::nan: return quietNaN(x.negative, x.significand);
    case Kind::finite: break;
  }
  return rounded(exactValue(x), Rounding::towardZero);
}

// A store to float or double: its sign, biased exponent and fraction, in the low bits.
std::uint64_t storedBits(PortableExtended a, Format format, Rounding rounding) {
  const Unpacked x = unpack(a);
  Packed p;
  switch (x.kind) {
    case Kind::zero: p = {x.negative, 0, 0}; break;
    case Kind::infinity: p = infinity(x.negative, format); break;
    case Kind::nan:
      p = infinity(x.negative, format);
      p.significand = (x.significand | quietBit) >> (64 - format.precision);
      break;
    case Kind::finite: p = roundToFormat(exactValue(x), format, rounding); break;
  }
  const std::int32_t fractionBits = format.precision - 1;
  const std::int32_t signShift =
      fractionBits + std::bit_width(std::uint32_t(2 * format.maxExponent + 1));
  return std::uint64_t{p.negative} << signShift | std::uint64_t{p.biasedExponent} << fractionBits |
         (p.significand & ((std::uint64_t{1} << fractionBits) - 1));
}

PortableExtended propagatedNaN(const Unpacked& x, const Unpacked& y) {
  if (y.kind != Kind::nan) return quietNaN(x.negative, x.significand);
  if (x.kind != Kind::nan) return quietNaN(y.negative, y.significand);
  const bool firstChosen =
      x.significand != y.significand ? x.significand > y.significand : !x.negative;
  const Unpacked& chosen = firstChosen ? x : y;
  return quietNaN(chosen.negative, chosen.significand);
}

bool magnitudeLess(const Unpacked& x, const Unpacked& y) {
  return x.exponent != y.exponent ? x.exponent < y.exponent : x.significand < y.significand;
}

// x + y, neither a NaN.
PortableExtended sum(Unpacked x, Unpacked y, Rounding rounding) {
  if (x.kind == Kind::infinity || y.kind == Kind::infinity) {
    if (x.kind == y.kind && x.negative != y.negative) return realIndefinite();
    return signedInfinity(x.kind == Kind::infinity ? x.negative : y.negative);
  }
  if (x.kind == Kind::zero && y.kind == Kind::zero) return signedZero(x.negative && y.negative);
  if (y.kind == Kind::zero) return rounded(exactValue(x), rounding);
  if (x.kind == Kind::zero) return rounded(exactValue(y), rounding);

  if (magnitudeLess(x, y)) std::swap(x, y);
  // Bit 127 is left free for a carry. The smaller operand keeps 63 bits below the larger's
  // last: with cancellation of more than one bit the shift was at most one and lost nothing.
  const Wide larger = Wide{x.significand} << 63;
  const Wide smaller = shiftRightSticky(Wide{y.significand} << 63, x.exponent - y.exponent);
  if (x.negative == y.negative)
    return rounded(normalized(x.negative, x.exponent + 1, larger + smaller), rounding);
  if (larger == smaller) return signedZero(false);
  return rounded(normalized(x.negative, x.exponent + 1, larger - smaller), rounding);
}

// The significands' ratio lies in (1/2, 2): the dividend is shifted so that the quotient's
// first 64 bits have their leading one in bit 63, the remainder gives 64 more, and what
// remains after those is sticky.
Unrounded quotient(const Unpacked& x, const Unpacked& y, bool negative) {
  const bool dividendSmaller = x.significand < y.significand;
  const Wide dividend = Wide{x.significand} << (dividendSmaller ? 64 : 63);
  const auto high = static_cast<std::uint64_t>(dividend / y.significand);
  const Wide next = (dividend % y.significand) << 64;
  const auto low = static_cast<std::uint64_t>(next / y.significand);
  const bool inexact = next % y.significand != 0;
  return {negative, x.exponent - y.exponent - dividendSmaller, (Wide{high} << 64) | low | inexact};
}

// floor(sqrt(m)) for m in [2^126, 2^128). A double's root, in any rounding mode, is within a
// few thousand of it; one Newton step from there lands on it or one above.
std::uint64_t integerSquareRoot(Wide m) {
  const double estimate = std::sqrt(static_cast<double>(m));
  const std::uint64_t start =
      estimate < 0x1p64 ? static_cast<std::uint64_t>(estimate) : ~std::uint64_t{0};
  const Wide newton = (start + m / start) / 2;
  const auto root = static_cast<std::uint64_t>(std::min<Wide>(newton, ~std::uint64_t{0}));
  return Wide{root} * root > m ? root - 1 : root;
}

// x positive and finite. With value = m * 2^k for an even k and m in [2^126, 2^128), the root
// is sqrt(m) * 2^(k/2), and sqrt(m) has 64 bits before its point.
Unrounded positiveSquareRoot(const Unpacked& x) {
  const bool oddExponent = x.exponent & 1;
  const Wide m = Wide{x.significand} << (oddExponent ? 64 : 63);
  const std::int32_t k = x.exponent - (oddExponent ? 127 : 126);
  const std::uint64_t root = integerSquareRoot(m);
  // The fraction past the root's units is never exactly a half: (r + 1/2)^2 is no integer.
  const Wide remainder = m - Wide{root} * root;
  const Wide fraction = remainder == 0 ? 0 : remainder > root ? (Wide{1} << 63) | 1 : 1;
  return {false, k / 2 + 63, (Wide{root} << 64) | fraction};
}

// A number that orders as the value does: the magnitude's exponent above its significand.
__int128 orderKey(const Unpacked& x) {
  __int128 magnitude = 0;
  if (x.kind == Kind::infinity) magnitude = __int128{1} << 100;
  if (x.kind == Kind::finite) magnitude = (__int128{x.exponent + 0x10000} << 64) | x.significand;
  return x.negative ? -magnitude : magnitude;
}

}  // namespace

PortableExtended extendedFromFloat(float value) {
  return extendedExactly(unpackStored(std::bit_cast<std::uint32_t>(value), floatFormat));
}

PortableExtended extendedFromDouble(double value) {
  return extendedExactly(unpackStored(std::bit_cast<std::uint64_t>(value), doubleFormat));
}

PortableExtended extendedFromInt32(std::int32_t value) { return extendedFromInt64(value); }

PortableExtended extendedFromInt64(std::int64_t value) {
  if (value == 0) return signedZero(false);
  const auto magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return extendedExactly(finiteOperand(value < 0, 63, magnitude));
}

PortableExtended add(PortableExtended a, PortableExtended b, Rounding rounding) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (x.kind == Kind::nan || y.kind == Kind::nan) return propagatedNaN(x, y);
  return sum(x, y, rounding);
}

PortableExtended subtract(PortableExtended a, PortableExtended b, Rounding rounding) {
  const Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  if (x.kind == Kind::nan || y.kind == Kind::nan) return propagatedNaN(x, y);
  y.negative = !y.negative;
  return sum(x, y, rounding);
}

PortableExtended multiply(PortableExtended a, PortableExtended b, Rounding rounding) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (x.kind == Kind::nan || y.kind == Kind::nan) return propagatedNaN(x, y);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::infinity || y.kind == Kind::infinity)
    return x.kind == Kind::zero || y.kind == Kind::zero ? realIndefinite()
                                                        : signedInfinity(negative);
  if (x.kind == Kind::zero || y.kind == Kind::zero) return signedZero(negative);
  const Wide product = Wide{x.significand} * y.significand;
  return rounded(normalized(negative, x.exponent + y.exponent + 1, product), rounding);
}

PortableExtended divide(PortableExtended a, PortableExtended b, Rounding rounding) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (x.kind == Kind::nan || y.kind == Kind::nan) return propagatedNaN(x, y);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::infinity)
    return y.kind == Kind::infinity ? realIndefinite() : signedInfinity(negative);
  if (y.kind == Kind::infinity) return signedZero(negative);
  if (y.kind == Kind::zero)
    return x.kind == Kind::zero ? realIndefinite() : signedInfinity(negative);
  if (x.kind == Kind::zero) return signedZero(negative);
  return rounded(quotient(x, y, negative), rounding);
}

PortableExtended squareRoot(PortableExtended a, Rounding rounding) {
  const Unpacked x = unpack(a);
  if (x.kind == Kind::nan) return quietNaN(x.negative, x.significand);
  if (x.kind == Kind::zero) return signedZero(x.negative);
  if (x.negative) return realIndefinite();
  if (x.kind == Kind::infinity) return signedInfinity(false);
  return rounded(positiveSquareRoot(x), rounding);
}

PortableExtended negate(PortableExtended a) {
  return {a.significand, std::uint16_t(a.signExponent ^ signBit)};
}

float toFloat(PortableExtended a, Rounding rounding) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(storedBits(a, floatFormat, rounding)));
}

double toDouble(PortableExtended a, Rounding rounding) {
  return std::bit_cast<double>(storedBits(a, doubleFormat, rounding));
}

std::int32_t toInt32(PortableExtended a, Rounding rounding) {
  const Unpacked x = unpack(a);
  if (x.kind == Kind::zero) return 0;
  if (x.kind != Kind::finite || x.exponent >= 31) return integerIndefinite;
  // Every magnitude below 2^31 is shifted to the exponent 31, where 32 bits end at the units.
  const std::int64_t magnitude = roundSignificand(exactValue(x), 32, 31, rounding).significand;
  const std::int64_t value = x.negative ? -magnitude : magnitude;
  return value > INT32_MAX ? integerIndefinite : static_cast<std::int32_t>(value);
}

bool isLess(PortableExtended a, PortableExtended b) {
  const Unpacked x = unpack(a), y = unpack(b);
  return x.kind != Kind::nan && y.kind != Kind::nan && orderKey(x) < orderKey(y);
}

bool isEqual(PortableExtended a, PortableExtended b) {
  const Unpacked x = unpack(a), y = unpack(b);
  return x.kind != Kind::nan && y.kind != Kind::nan && orderKey(x) == orderKey(y);
}
