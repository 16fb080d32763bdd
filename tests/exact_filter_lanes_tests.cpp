// The conversions of the stages' lane helpers at two lanes, as this build has them (SSE2, or
// the portable code): they must round as the x87 does, in the current mode, and never
// settle on the integer indefinite, which the x87 gives for a NaN or a value out of range.
// The x86-64 hardware does all of that itself; the portable code must, on any processor.
//
// The values pass through volatile variables: this file is not built with
// -frounding-math, and the compiler must neither fold the conversions in its own mode nor
// move them across the mode's changes.

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engine/exact_filter.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

namespace lanes {
#define MODE13_LANE_COUNT 2
#include "engine/exact_filter_lanes.inc"
#undef MODE13_LANE_COUNT
}  // namespace lanes

template <typename Value>
Value opaque(Value value) {
  volatile Value copy = value;
  return copy;
}

lanes::Doubles opaqueDoubles(double first, double second) {
  const double values[2] = {opaque(first), opaque(second)};
  return lanes::doublesOf(values);
}

constexpr int modes[] = {FE_TONEAREST, FE_TOWARDZERO};

// A value, and the integer it rounds to to nearest and toward zero; the integer
// indefinite where it never settles.
struct Int32Case {
  double value;
  std::int32_t toNearest, towardZero;
};

constexpr std::int32_t unsettled = INT32_MIN;

const Int32Case int32Cases[] = {
    {2.5, 2, 2},
    {3.5, 4, 3},
    {-2.5, -2, -2},
    {-3.5, -4, -3},
    {1234567.5, 1234568, 1234567},
    {0.49999999999999994, 0, 0},
    {-0.0, 0, 0},
    {-1e-300, 0, 0},
    {2147483647.4, 2147483647, 2147483647},
    {2147483647.5, unsettled, 2147483647},  // to nearest 2^31, one past the range
    {2147483648.0, unsettled, unsettled},
    {-2147483646.5, -2147483646, -2147483646},
    {-2147483647.5, unsettled, -2147483647},  // to nearest the indefinite's own value
    {-2147483649.0, unsettled, unsettled},
    {0x1p51 + 0.5, unsettled, unsettled},
    {0x1p52 + 1, unsettled, unsettled},
    {-1e300, unsettled, unsettled},
    {INFINITY, unsettled, unsettled},
    {-INFINITY, unsettled, unsettled},
    {NAN, unsettled, unsettled},
};

TEST(ExactFilterLanes, Int32sSettleOnTheIntegerOfTheCurrentModeAndOnlyInRange) {
  for (const int mode : modes) {
    const RoundingMode rounding(mode);
    for (const Int32Case& c : int32Cases) {
      const std::int32_t expected = mode == FE_TONEAREST ? c.toNearest : c.towardZero;
      for (const int lane : {0, 1}) {
        const lanes::Doubles r =
            lane == 0 ? opaqueDoubles(c.value, 1.0) : opaqueDoubles(1.0, c.value);
        lanes::Int32s rounded;
        const int bits = opaque(lanes::settledLanes(
            lanes::settledInt32s(r, opaqueDoubles(0.0, 0.0), rounded)));
        const bool settled = (bits >> lane & 1) != 0;
        EXPECT_EQ(settled, expected != unsettled)
            << c.value << " in lane " << lane << ", mode " << mode;
        if (settled) {
          EXPECT_EQ(opaque(lanes::int32Lane(rounded, lane)), expected) << c.value;
        }
      }
    }
  }
}

TEST(ExactFilterLanes, Int32sSettleOnlyWhereBothEndsRoundAlike) {
  const struct {
    double r, bound;
    bool settled;
  } cases[] = {
      {5.25, 0.1, true},
      {5.5, 0.01, false},           // 5.49 and 5.51 round apart
      {2147483647.3, 0.3, false},   // one end rounds out of range
      {3e9, 0.1, false},            // both ends out of range, and alike
      {-2147483648.0, 0.1, false},  // both ends the indefinite's own value
      {5.25, NAN, false},
      {5.25, INFINITY, false},
  };
  const RoundingMode rounding(FE_TONEAREST);
  for (const auto& c : cases) {
    lanes::Int32s rounded;
    const int bits = opaque(lanes::settledLanes(
        lanes::settledInt32s(opaqueDoubles(1.0, c.r), opaqueDoubles(0.0, c.bound), rounded)));
    EXPECT_EQ(bits, c.settled ? 3 : 1) << c.r << " within " << c.bound;
  }
}

struct FloatCase {
  double value;
  float toNearest, towardZero;
};

const FloatCase floatCases[] = {
    {1 + 0x1p-24, 1.0f, 1.0f},                  // a tie, to the even float
    {1 + 0x3p-24, 1 + 0x1p-22f, 1 + 0x1p-23f},  // a tie, to the even float
    {-(1 + 0x3p-24), -(1 + 0x1p-22f), -(1 + 0x1p-23f)},
    {0x1.fffffefffffffp127, FLT_MAX, FLT_MAX},
    {1e39, INFINITY, FLT_MAX},
    {-1e39, -INFINITY, -FLT_MAX},
    {0x1p-150, 0.0f, 0.0f},  // a tie below the least float
    {0x1.8p-149, 0x1p-148f, 0x1p-149f},
};

TEST(ExactFilterLanes, FloatsRoundInTheCurrentMode) {
  for (const int mode : modes) {
    const RoundingMode rounding(mode);
    for (const FloatCase& c : floatCases) {
      SpringVertex points[2];
      const lanes::Floats rounded = lanes::toFloats(opaqueDoubles(c.value, -c.value));
      lanes::storeConsecutivePoints(rounded, rounded, rounded, points);
      const float expected = mode == FE_TONEAREST ? c.toNearest : c.towardZero;
      EXPECT_EQ(opaque(points[0].x), expected) << c.value << ", mode " << mode;
      EXPECT_EQ(opaque(points[1].x), -expected) << -c.value << ", mode " << mode;
    }
  }
}

TEST(ExactFilterLanes, FloatsNeverSettleOnAZero) {
  for (const int mode : modes) {
    const RoundingMode rounding(mode);
    lanes::Floats rounded;
    // Lane 1 is settled in either mode: 2 + 2^-24 +- 2^-30 lies between the floats 2 and
    // 2 + 2^-22, nearer 2.
    const int bits = opaque(lanes::settledFloats(opaqueDoubles(1e-50, 2 + 0x1p-24),
                                                 opaqueDoubles(1e-60, 0x1p-30), rounded));
    EXPECT_EQ(bits, 2) << "mode " << mode;
  }
}

}  // namespace
}  // namespace mode13::test
