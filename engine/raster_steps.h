#pragma once

// The rasterizer's steps along an edge (per row) and along a span (per pixel): the
// difference of two floats times the extended 1/n, rounded once, either to float or, after
// scaling by a power of two, to an integer (16.16 or 8.8). A product rounded then scaled
// by a power of two is the scaled product rounded, so the scale may come before or after.

#include <cstdint>

#include "engine/engine_types.h"
#include "engine/exact_math.h"
#include "engine/extended.h"
#include "engine/reciprocals.h"

#if !MODE13_PORTABLE_EXTENDED

// The x87 takes the quotient as one extended value.
using StepDivisor = Extended;

// 1/n, and for a flat edge (n = 0) 1: its steps are never applied before a drawn row, and
// times 1 they are exact.
inline StepDivisor stepDivisor(std::int32_t n) { return n > 0 ? reciprocal(n) : 1; }

// The corners' values as the edges' steps take them: the x87 loads the floats themselves,
// and its steps cost the same whatever the values, so it learns nothing from the corners.
using StepCorner = ShadeVertex;
inline const StepCorner& stepCorner(const ShadeVertex& corner) { return corner; }

struct CornerDifferences {};
inline CornerDifferences exactCornerDifferences(const ShadeVertex&, const ShadeVertex&,
                                                const ShadeVertex&) {
  return {};
}

// to - from in extended precision. Written out so that the compiler cannot keep the
// corners' values on the eight-register x87 stack between edges: it would spill 80-bit
// values, whose stores and loads are slow microcoded instructions.
inline Extended difference(const float& to, const float& from) {
  Extended result;
  __asm__("flds %1\n\tfsubs %2" : "=t"(result) : "m"(to), "m"(from));
  return result;
}

[[gnu::always_inline]] inline std::int32_t roundedStep(const float& to, const float& from,
                                                       StepDivisor perStep, float scale) {
  return roundToInt32((Extended(to) - from) * (perStep * scale));
}

[[gnu::always_inline]] inline float floatStep(const float& to, const float& from,
                                              StepDivisor perStep) {
  return static_cast<float>(difference(to, from) * perStep);
}

// An edge's steps between two corners.
[[gnu::always_inline]] inline std::int32_t edgeXStep(const StepCorner& to, const StepCorner& from,
                                                     StepDivisor perRow, CornerDifferences) {
  return roundedStep(to.x, from.x, perRow, 65536);
}
[[gnu::always_inline]] inline float edgeDepthStep(const StepCorner& to, const StepCorner& from,
                                                  StepDivisor perRow, CornerDifferences) {
  return floatStep(to.z, from.z, perRow);
}
[[gnu::always_inline]] inline float edgeShadeStep(const StepCorner& to, const StepCorner& from,
                                                  StepDivisor perRow, CornerDifferences) {
  return floatStep(to.shade, from.shade, perRow);
}

#else

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/rounding_by_hand.h"
#include "engine/settled_double.h"

// In portable code the quotient stays split in two doubles (engine/reciprocals.h): the
// steps are worked out in double where that settles them (engine/settled_double.h), and
// in extended precision where not. The divisor n comes with it for the rare steps whose
// bound straddles a rounding boundary (engine/raster_steps.cpp).
struct StepDivisor {
  double leading, rest;
  std::int32_t n;
};

inline StepDivisor stepDivisor(std::int32_t n) {
  if (n <= 0) return {1, 0, 1};
  const SplitReciprocal quotient = splitReciprocal(n);
  return {quotient.leading, quotient.rest, n};
}

// The corners' values widened to double once per triangle, not once per step: each corner
// takes part in two edges.
struct StepCorner {
  double x, z, shade;
};

inline StepCorner stepCorner(const ShadeVertex& corner) {
  return {corner.x, corner.z, corner.shade};
}

// The difference of two floats in double (given as doubles that hold them), and whether it
// is exact: where it is not, their exponents lie more than 28 apart (the difference would
// span at most 53 bits: 24 of the smaller and the gap, plus one for a carry), and exactSum
// (engine/settled_double.h) tells.
struct FloatDifference {
  double to, from, difference;
};

inline FloatDifference differenceOf(double to, double from) { return {to, from, to - from}; }

inline bool exactDifference(const FloatDifference& d) {
  return exactSum(d.to, -d.from, d.difference);
}

// A quotient with no rest is a power of two (most steps divide by 1, 2 or 4), so with an
// exact difference the double product is exact, as the extended one is.
inline bool exactInDouble(const FloatDifference& d, const StepDivisor& perStep,
                          bool knownExact = false) {
  return perStep.rest == 0 && (knownExact || exactDifference(d));
}

// Whether every difference of two of a triangle's corners is exact in double, for x, depth
// and shade, told once per triangle from the floats' exponent fields (the edges' steps
// would test each of their differences). Two finite floats a and b whose fields ea >= eb lie
// at most 28 apart are multiples of b's spacing s = 2^(max(eb, 1) - 150), and
// |a - b| < 2^(ea - 125) <= 2^53 s: an integer multiple of s below 2^53 s, exact in double.
// A zero or a denormal has field 0 and the spacing of field 1, as the argument needs; an
// infinity or a NaN (field 255) is left to the tests of each step.
struct CornerDifferences {
  bool x, z, shade;
};

// Each float's field in the low half of its 32 bits, 0 in the other: 16-bit lanes, whose
// largest and smallest x86-64's SSE2 and arm64's NEON take in one instruction each.
using CornerFields [[gnu::vector_size(16)]] = std::int16_t;

inline CornerFields exponentFields(const ShadeVertex& corner) {
  using CornerBits [[gnu::vector_size(16)]] = std::int32_t;
  static_assert(sizeof(CornerBits) == sizeof(ShadeVertex));
  CornerBits bits;
  std::memcpy(&bits, &corner, sizeof bits);
  bits = bits >> 23 & 0xff;
  CornerFields fields;
  std::memcpy(&fields, &bits, sizeof fields);
  return fields;
}

inline CornerFields largerFields(CornerFields a, CornerFields b) { return a > b ? a : b; }
inline CornerFields smallerFields(CornerFields a, CornerFields b) { return a < b ? a : b; }

// Both halves of a float's lane are tested: the other half's 0s pass.
inline CornerDifferences exactCornerDifferences(const ShadeVertex& first, const ShadeVertex& second,
                                                const ShadeVertex& third) {
  const CornerFields a = exponentFields(first), b = exponentFields(second),
                     c = exponentFields(third);
  const CornerFields largest = largerFields(largerFields(a, b), c);
  const CornerFields exact = (largest - smallerFields(smallerFields(a, b), c) <= 28) &
                             (largest < 255);
  return {(exact[0] & exact[1]) != 0, (exact[4] & exact[5]) != 0, (exact[6] & exact[7]) != 0};
}

// Where the bound does not settle a step: toward zero or to nearest the straddle, else the
// extended computation. Out of line, so that the rare path takes no registers from the
// spans; not cold, though: springnormal straddles some 1500 times a frame.
[[gnu::noinline]] std::int32_t unsettledRoundedStep(float to, float from,
                                                    const StepDivisor& perStep, float scale);
[[gnu::noinline]] float unsettledFloatStep(float to, float from, const StepDivisor& perStep);

// Toward zero in the processor (not by hand) a step needs no bound. The x87 rounds the exact
// product y = D q of its difference D and quotient q to 64 bits, then to a float or an
// integer, both toward zero: that is y rounded toward zero once, since every float and
// every integer here is a 64-bit value, which the first rounding cannot pass. The double
// product p of the double difference d and the quotient's leading part L, all rounded
// toward zero (L <= q: the table splits q in the program's mode), is never above y in size
// and falls short of it by less than 6 ulps of p: one from p's own rounding, two from the
// rest (below 2^-52 L) and two from d (D is exact, or rounded from nearer). So y rounds as p
// does unless a float, or an integer, lies within 6 ulps above |p|: where the low 29 bits of
// p's fraction, its grid below the float's last bit, are at least 2^29 - 8; where p's
// fraction part is above 1 - 2^-19, as 6 ulps of p below 2^31 are less than 2^-19.
inline bool processorRoundsTowardZero() {
  return !roundingByHand && programRounding() == Rounding::towardZero;
}

inline bool settlesTowardZeroToInt32(double product, std::int32_t& step) {
  step = roundDoubleToInt32(product);
  return std::fabs(product) < 0x1p31 - 1 && std::fabs(product - step) <= 1 - 0x1p-19;
}

inline bool settlesTowardZeroToFloat(double product, float& step) {
  step = static_cast<float>(product);
  return inNormalFloatRange(product) &&
         (std::bit_cast<std::uint64_t>(product) & 0x1FFFFFFF) < 0x1FFFFFF8;
}

// Otherwise (to nearest, by hand, or where the test above leaves a step open) the errors are
// the difference's, the quotient's leading part's and the product's, u of the result each
// (boundOf). to and from are floats, widened; narrowed back, they are exact.
[[gnu::always_inline]] inline std::int32_t roundedStep(double to, double from,
                                                       const StepDivisor& perStep, float scale,
                                                       bool knownExact = false) {
  const FloatDifference d = differenceOf(to, from);
  const double product = (d.difference * scale) * perStep.leading;
  std::int32_t step;
  if (processorRoundsTowardZero() && settlesTowardZeroToInt32(product, step)) return step;
  if (exactInDouble(d, perStep, knownExact)) return roundDoubleToInt32(product);
  if (settlesToInt32(product, boundOf(product), step)) return step;
  return unsettledRoundedStep(static_cast<float>(to), static_cast<float>(from), perStep, scale);
}

// A zero product comes from equal floats only, and has the difference's sign in both.
[[gnu::always_inline]] inline float floatStep(double to, double from,
                                              const StepDivisor& perStep,
                                              bool knownExact = false) {
  const FloatDifference d = differenceOf(to, from);
  const double product = d.difference * perStep.leading;
  float step;
  if (processorRoundsTowardZero() && settlesTowardZeroToFloat(product, step)) return step;
  if (product == 0 || exactInDouble(d, perStep, knownExact))
    return floatInProgramMode(product);
  if (settlesToFloat(product, boundOf(product), step)) return step;
  return unsettledFloatStep(static_cast<float>(to), static_cast<float>(from), perStep);
}

// An edge's steps between two corners.
[[gnu::always_inline]] inline std::int32_t edgeXStep(const StepCorner& to, const StepCorner& from,
                                                     const StepDivisor& perRow,
                                                     CornerDifferences exact) {
  return roundedStep(to.x, from.x, perRow, 65536, exact.x);
}
[[gnu::always_inline]] inline float edgeDepthStep(const StepCorner& to, const StepCorner& from,
                                                  const StepDivisor& perRow,
                                                  CornerDifferences exact) {
  return floatStep(to.z, from.z, perRow, exact.z);
}
[[gnu::always_inline]] inline float edgeShadeStep(const StepCorner& to, const StepCorner& from,
                                                  const StepDivisor& perRow,
                                                  CornerDifferences exact) {
  return floatStep(to.shade, from.shade, perRow, exact.shade);
}

#endif
