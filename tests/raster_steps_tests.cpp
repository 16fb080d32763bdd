#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cfenv>
#include <cstdint>
#include <random>

#include "engine/raster_steps.h"
#include "engine/reciprocals.h"
#include "harness/engine_harness.h"
#include "harness/x87_reference.h"

// The portable rasterizer's steps against the x87's own: a float difference times the
// extended 1/n, rounded once, to an integer after a scale or to float. Only a portable
// build on x86-64 has both; elsewhere the frames' pinned hashes stand for it.

namespace mode13::test {
namespace {

#if MODE13_PORTABLE_EXTENDED && defined(__x86_64__)

// The x87 computation in the program's mode, kept from folding by volatile operands.
std::int32_t x87RoundedStep(float to, float from, std::int32_t n, float scale) {
  const ProcessorRoundingMode mode(fenvRounding(programRounding()));
  const volatile long double divisor = n > 0 ? n : 1;
  return x87::toInt32(((static_cast<long double>(to) - from) * (1 / divisor)) * scale);
}

float x87FloatStep(float to, float from, std::int32_t n) {
  const ProcessorRoundingMode mode(fenvRounding(programRounding()));
  const volatile long double divisor = n > 0 ? n : 1;
  const volatile float step =
      static_cast<float>((static_cast<long double>(to) - from) * (1 / divisor));
  return step;
}

struct StepCase {
  float to, from;
  std::int32_t n;
};

void expectStepsAsTheX87s(const StepCase& c) {
  const StepDivisor divisor = stepDivisor(c.n);
  for (const float scale : {65536.0f, 256.0f})
    ASSERT_EQ(roundedStep(c.to, c.from, divisor, scale), x87RoundedStep(c.to, c.from, c.n, scale))
        << c.to << " - " << c.from << " over " << c.n << " times " << scale;
  ASSERT_EQ(std::bit_cast<std::uint32_t>(floatStep(c.to, c.from, divisor)),
            std::bit_cast<std::uint32_t>(x87FloatStep(c.to, c.from, c.n)))
      << c.to << " - " << c.from << " over " << c.n;
}

class RasterSteps : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { buildReciprocalTable(); }
  RoundingMode mode_{GetParam()};
};

// Differences that divide into integers, halves and floats, where a bound straddles and
// the exact product's side decides; flat edges; quotients beyond the table; zeros,
// infinities and a NaN.
TEST_P(RasterSteps, HardCasesAreTheX87s) {
  const float inf = std::numeric_limits<float>::infinity();
  const StepCase cases[] = {
      {824.0f + 3 * 0x1p-14f, 824.0f, 3},   {824.0f + 6 * 0x1p-14f, 824.0f, 3},
      {31.5f, 30.0f, 3},                    {700.0f, 400.0f, 3},
      {0.75f, 0.0f, 6},                     {100.0f, 99.0f, 2},
      {12.0f, 5.0f, 7},                     {-12.0f, 5.0f, 7},
      {5.0f, 12.0f, 14},                    {300.25f, 10.0f, 1100},
      {7.0f, 7.0f, 5},                      {-0.0f, 0.0f, 3},
      {1.0f, 0.0f, 0},                      {0x1p-140f, 0x1p-149f, 9},
      {inf, 1.0f, 3},                       {inf, inf, 3},
      {std::nanf(""), 1.0f, 3},             {3e9f, -3e9f, 1},
      {63.0f, 0.0f, 63},                    {63.0f * 0x1p-8f + 0x1p-20f, 0.0f, 63},
      // d / n a few double ulps beside an integer (2^30, 2^22), a half or a float (1): the
      // bound straddles it, and the difference's last bits decide.
      {49152.0f, -0x1p-37f, 3},             {-49152.0f, 0x1p-37f, 3},
      {49152.0f, -(0x1.8p-16f + 0x1p-37f), 3}, {3.0f, -0x1p-50f, 3},
      {-3.0f, 0x1p-50f, 3},                 {3.0f, 0x1p-50f, 3},
      // d / n the halfway point between two floats, 1 + 2^-24 and 1 + 3 * 2^-24.
      {3.0f, -3 * 0x1p-24f, 3},             {-5.0f, 5 * 0x1p-24f, 5},
      {7.0f, -21 * 0x1p-24f, 7},            {11.0f, -11 * 0x1p-24f, 11},
  };
  for (const StepCase& c : cases) expectStepsAsTheX87s(c);
}

// Quotients within a few dozen ulps of the double product either side of a float, an
// integer or a half (t n, with t a float or one of those over the scale), where the double
// and the extended products may round apart: d = t n + k u / 4, u the double ulp of t n,
// which the double difference holds exactly only for k a multiple of 4.
TEST_P(RasterSteps, QuotientsBesideAFloatAnIntegerOrAHalfAreTheX87s) {
  for (const std::int32_t n : {3, 5, 6, 7, 9, 10, 11, 12, 100, 1000, 1023})
    for (const double t : {1.0, 0.75, 1024.0, 5 * 0x1p-16, 3 * 0x1p-8, 2.5 * 0x1p-16, 1.5 * 0x1p-8})
      for (int k = -160; k <= 160; ++k) {
        const double tn = t * n;
        const double quarterUlp = std::ldexp(1.0, std::ilogb(tn) - 54);
        expectStepsAsTheX87s({static_cast<float>(tn), static_cast<float>(-k * quarterUlp), n});
        expectStepsAsTheX87s({static_cast<float>(-tn), static_cast<float>(k * quarterUlp), n});
      }
}

// Random steps as the spans and edges of a frame make them, and far beyond.
TEST_P(RasterSteps, RandomStepsAreTheX87s) {
  std::mt19937 random(GetParam());
  std::uniform_int_distribution<std::int32_t> small(1, 40), any(1, 1200), units(-4096, 4096);
  std::uniform_real_distribution<float> depth(400, 1300), shade(0, 63);
  for (int i = 0; i < 300000; ++i) {
    const std::int32_t n = i % 3 == 0 ? any(random) : small(random);
    // Depths a few ulps apart, shades on a 1/256 grid, and positions: exact quotients come
    // up often.
    const float near = depth(random);
    expectStepsAsTheX87s({near + units(random) * 0x1p-14f, near, n});
    const float low = shade(random);
    expectStepsAsTheX87s({low + units(random) * 0x1p-8f, low, n});
    expectStepsAsTheX87s({shade(random), shade(random), n});
    // Any two floats but two NaNs, whose choice between them in a float step is shown in no
    // pixel (every NaN depth and shade converts to the same integer indefinite) and is left
    // to the extended type's own tests.
    const float to = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const float from = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (to == to || from == from) expectStepsAsTheX87s({to, from, n});
  }
}

// The double helpers' exactness tests against the x87's exact sums and products: operands
// whose exact results fit its 64 bits (exponents at most 10 apart for a sum, a float times
// a 40-bit double for a product), on grids where exact doubles come up often.
TEST_P(RasterSteps, ExactSumsAndProductsAreTheX87s) {
  std::mt19937 random(GetParam());
  std::uniform_int_distribution<std::int64_t> wide(-(std::int64_t{1} << 39), std::int64_t{1} << 39);
  std::uniform_int_distribution<std::int32_t> exponent(-12, 12), narrow(-(1 << 23), 1 << 23);
  for (int i = 0; i < 300000; ++i) {
    const double a = std::ldexp(static_cast<double>(wide(random)), exponent(random) - 39);
    const double b = std::ldexp(static_cast<double>(wide(random)), exponent(random) - 39);
    const volatile long double x87Sum = static_cast<long double>(a) + b;
    const double s = a + b;
    ASSERT_EQ(exactSum(a, b, s), x87Sum == s) << a << " + " << b;
    const double f = std::ldexp(static_cast<double>(narrow(random)), exponent(random) - 23);
    const volatile long double x87Product = static_cast<long double>(f) * b;
    const double p = f * b;
    if (p != 0) {
      ASSERT_EQ(exactProduct(f, b, p), x87Product == p) << f << " * " << b;
    }
  }
}

// The per-triangle test that every difference of two corners is exact in double, against
// the x87's differences (exact for exponents at most 39 apart, where the tested ones lie):
// corners whose exponents lie near each other, or far apart, with the extremes by hand.
float floatOfFields(std::uint32_t sign, std::int32_t field, std::uint32_t fraction) {
  return std::bit_cast<float>(sign << 31 | static_cast<std::uint32_t>(field) << 23 | fraction);
}

bool exactInDouble(float a, float b) {
  const volatile long double x87Difference = static_cast<long double>(a) - b;
  return x87Difference == static_cast<double>(a) - static_cast<double>(b);
}

void expectOnlyExactCornersPass(float a, float b, float c) {
  const ShadeVertex corners[3] = {{a, 0, b, c}, {b, 0, c, a}, {c, 0, a, b}};
  const CornerDifferences exact = exactCornerDifferences(corners[0], corners[1], corners[2]);
  const bool allExact = exactInDouble(a, b) && exactInDouble(b, c) && exactInDouble(c, a) &&
                        std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
  for (const bool lane : {exact.x, exact.z, exact.shade})
    if (lane) {
      ASSERT_TRUE(allExact) << a << ", " << b << ", " << c;
    }
}

TEST(RasterSteps, CornersWhoseDifferencesPassOnceAreExact) {
  const float inf = std::numeric_limits<float>::infinity();
  // Exponents 27 apart pass, and zeros and denormals beside small values.
  const ShadeVertex near[3] = {{300.5f, 0, 1.0f, 0x1p-149f}, {0x1p-130f, 0, -512.0f, 0x1p-120f},
                               {-0x1p-126f, 0, 0x1p-18f, 0.0f}};
  const CornerDifferences passing = exactCornerDifferences(near[0], near[1], near[2]);
  EXPECT_TRUE(passing.z && passing.shade);
  for (const float far : {inf, -inf, std::nanf(""), 0x1.fffffep+60f}) {
    const ShadeVertex corners[3] = {{far, 0, far, far}, {1, 0, 1, 1}, {1.5f, 0, 1.5f, 1.5f}};
    const CornerDifferences failing = exactCornerDifferences(corners[0], corners[1], corners[2]);
    EXPECT_FALSE(failing.x || failing.z || failing.shade) << far;
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> field(0, 255), gap(-40, 40);
  std::uniform_int_distribution<std::uint32_t> fraction(0, (1u << 23) - 1), sign(0, 1);
  for (int i = 0; i < 300000; ++i) {
    const std::int32_t first = field(random);
    const auto nearby = [&] {
      return floatOfFields(sign(random), std::clamp(first + gap(random), 0, 255), fraction(random));
    };
    expectOnlyExactCornersPass(floatOfFields(sign(random), first, fraction(random)), nearby(),
                               nearby());
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RasterSteps, ::testing::Values(FE_TONEAREST, FE_TOWARDZERO),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == FE_TONEAREST ? "ToNearest" : "TowardZero";
                         });

#else

TEST(RasterSteps, AreCheckedAgainstTheX87InAPortableBuildOnX86_64) {
  GTEST_SKIP() << "this build has no portable steps, or no x87 to check them against";
}

#endif

}  // namespace
}  // namespace mode13::test
