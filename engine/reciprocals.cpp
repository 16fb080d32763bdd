#include "engine/reciprocals.h"

SplitReciprocal reciprocalTable[reciprocalTableSize];

SplitReciprocal splitOf(Extended value) {
  const double leading = static_cast<double>(value);
  return {leading, static_cast<double>(value - leading)};
}

void buildReciprocalTable() {
  // The rest has at most the quotient's last 11 bits: it is exact as a double.
  for (std::int32_t n = 1; n < reciprocalTableSize; ++n) reciprocalTable[n] = splitOf(1 / Extended(n));
}
