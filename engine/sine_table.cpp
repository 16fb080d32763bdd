#include "engine/sine_table.h"

#include <cmath>
#include <numbers>

float sineTable[sineTableEntries];

void buildSineTable() {
  // The step is rounded to a float first, in the program's mode: the table's angles are
  // multiples of that float, not of pi / 512 itself.
  const float step = static_cast<float>(std::numbers::pi_v<long double> / 512);
  for (int n = 0; n < 1024; ++n) {
    const long double angle = n * static_cast<long double>(step);
    // Each sine overwrites the cosine stored 256 entries before it.
    sineTable[n + quarterTurn] = static_cast<float>(std::cos(angle));
    sineTable[n] = static_cast<float>(std::sin(angle));
  }
}
