#include "engine/sine_table.h"

#include <cmath>
#include <numbers>

#include "engine/extended.h"
#include "engine/rounding_by_hand.h"

float sineTable[sineTableEntries];

namespace {

#if !MODE13_PORTABLE_EXTENDED

// The x87's own pi, sine and cosine.
const Extended pi = std::numbers::pi_v<long double>;
float sine(Extended angle) { return static_cast<float>(std::sin(angle)); }
float cosine(Extended angle) { return static_cast<float>(std::cos(angle)); }

#else

// Pi rounded to the extended format, as the x87 holds it.
const Extended pi(PortableExtended{0xC90FDAA22168C235, 0x4000});

// Each angle is exact in double (a float step times at most 1023: 34 bits), and the C
// library's sine in double lies far closer to the true value than any float of the table
// does to the middle between two floats, or (toward zero) to a float: so it rounds to the
// float that the x87's sine does. A test compares the two tables whole in both modes.
float sine(Extended angle) { return floatInProgramMode(std::sin(static_cast<double>(angle))); }
float cosine(Extended angle) { return floatInProgramMode(std::cos(static_cast<double>(angle))); }

#endif

}  // namespace

void buildSineTable() {
  // The step is rounded to a float first, in the program's mode: the table's angles are
  // multiples of that float, not of pi / 512 itself.
  const float step = static_cast<float>(pi / 512);
  for (int n = 0; n < 1024; ++n) {
    const Extended angle = n * Extended(step);
    // Each sine overwrites the cosine stored 256 entries before it.
    sineTable[n + quarterTurn] = cosine(angle);
    sineTable[n] = sine(angle);
  }
}
