#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/sine_table.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

TEST(SineTable, EdgeEntriesInBothModes) {
  struct Case {
    int mode;
    int entry;
    float value;
  };
  const float belowOne = std::nextafter(1.0f, 0.0f);
  const Case cases[] = {
      {FE_TONEAREST, 0, 0.0f},  {FE_TONEAREST, 256, 1.0f},      {FE_TONEAREST, 768, -1.0f},
      {FE_TOWARDZERO, 0, 0.0f}, {FE_TOWARDZERO, 256, belowOne}, {FE_TOWARDZERO, 768, -belowOne},
  };
  for (const Case& c : cases) {
    const RoundingMode mode(c.mode);
    buildSineTable();
    EXPECT_EQ(sineTable[c.entry], c.value) << "entry " << c.entry << " mode " << c.mode;
  }
}

TEST(SineTable, HalfATurnIsNotQuiteZeroBecauseTheStepIsAFloat) {
  const RoundingMode mode(FE_TONEAREST);
  buildSineTable();
  // The float step lies above pi / 512, so 512 steps pass pi by about 8.7e-8.
  EXPECT_LT(sineTable[512], -8e-8f);
  EXPECT_GT(sineTable[512], -9.5e-8f);
}

// Up to the float step's error, which grows with the angle, and the float rounding.
TEST(SineTable, EveryEntryIsTheSineOfItsAngleInBothModes) {
  for (int m : {FE_TONEAREST, FE_TOWARDZERO}) {
    const RoundingMode mode(m);
    buildSineTable();
    for (int n = 0; n < sineTableEntries; ++n)
      ASSERT_NEAR(sineTable[n], std::sin(n * std::numbers::pi / 512), 1e-6) << n;
  }
}

}  // namespace
}  // namespace mode13::test
