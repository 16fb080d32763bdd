#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

#include "engine/reciprocals.h"
#include "harness/engine_harness.h"

namespace mode13::test {
namespace {

// Each entry is kept as two doubles: their sum must be the extended quotient itself, as
// a division in the same mode gives it, and beyond the table the division is made.
TEST(Reciprocals, AreTheQuotientsADivisionGivesInBothProgramsModes) {
  for (const int mode : {FE_TONEAREST, FE_TOWARDZERO}) {
    const RoundingMode rounding(mode);
    buildReciprocalTable();
    for (std::int32_t n = 1; n < reciprocalTableSize + 8; ++n) {
      const Extended quotient = 1 / Extended(n);
      ASSERT_TRUE(reciprocal(n) == quotient) << "n " << n << " mode " << mode;
      const SplitReciprocal split = splitReciprocal(n);
      ASSERT_TRUE(Extended(split.leading) + split.rest == quotient) << "n " << n;
    }
  }
}

}  // namespace
}  // namespace mode13::test
