#include "engine/reciprocals.h"

long double reciprocalTable[reciprocalTableSize];

void buildReciprocalTable() {
  for (std::int32_t n = 1; n < reciprocalTableSize; ++n)
    reciprocalTable[n] = 1 / static_cast<long double>(n);
}
