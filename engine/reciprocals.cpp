#include "engine/reciprocals.h"

SplitReciprocal reciprocalTable[reciprocalTableSize];

void buildReciprocalTable() {
  for (std::int32_t n = 1; n < reciprocalTableSize; ++n) {
    const long double quotient = 1 / static_cast<long double>(n);
    // The rest has at most the quotient's last 11 bits: it is exact as a double.
    const double leading = static_cast<double>(quotient);
    reciprocalTable[n] = {leading, static_cast<double>(quotient - leading)};
  }
}
