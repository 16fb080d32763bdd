#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

#include "engine/reciprocals.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

// Each entry is kept as two doubles: their sum must be the extended quotient itself, as
// a division in the same mode gives it, and beyond the table the division is made.
TEST(Reciprocals, AreTheQuotientsADivisionGivesInEveryRoundingMode) {
  for (const int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
    const RoundingMode rounding(mode);
    buildReciprocalTable();
    for (std::int32_t n = 1; n < reciprocalTableSize + 8; ++n) {
      const volatile long double divisor = n;
      const long double quotient = 1 / divisor;
      ASSERT_EQ(reciprocal(n), quotient) << "n " << n << " mode " << mode;
    }
  }
}

}  // namespace
}  // namespace mode13::test
