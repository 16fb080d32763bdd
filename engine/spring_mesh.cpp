#include "engine/spring_mesh.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/extended.h"
#include "engine/settled_double.h"
#include "engine/sine_table.h"

void buildSpringMesh() {
  buildSpringVertices(modelVertices);
  buildTriangleList(triangleList);
}

namespace {

// The tube's radius and height at each of its points, the same on every ring.
template <typename Real>
struct Tube {
  Real radius[ringPoints], height[ringPoints];
};

#if MODE13_PORTABLE_EXTENDED

// The extended product or sum of two doubles rounded to float, from double where that
// settles it (engine/settled_double.h). An exact zero product or sum is the same in both.
float floatOfProduct(double a, double b) {
  const double p = a * b;
  float rounded;
  if (p == 0) return static_cast<float>(p);
  if (settlesToFloat(p, boundOf(p), rounded)) return rounded;
  return static_cast<float>(Extended(a) * b);
}

float floatOfSum(double a, double b) {
  const double s = a + b;
  float rounded;
  if (s == 0) return static_cast<float>(s);
  if (settlesToFloat(s, boundOf(s), rounded)) return rounded;
  return static_cast<float>(Extended(a) + b);
}

#endif

float floatOfProduct(Extended a, Extended b) { return static_cast<float>(a * b); }
float floatOfSum(Extended a, Extended b) { return static_cast<float>(a + b); }

// Real is double where the doubles hold every extended value of the rings exactly.
template <typename Real>
void buildRings(const Tube<Real>& tube, SpringVertex* vertices) {
  const Real f = coilFactor;
  for (int ring = 0; ring < springRings; ++ring) {
    // Each ring sits at a whole table angle: the rounding comes before the lookup. The
    // product of a float and a 10-bit integer is exact in double.
    const int ringAngle =
        roundDoubleToInt32((16 * ring) * static_cast<double>(coilFactor)) & tableAngleMask;
    const float ringCosine = sineTable[ringAngle + quarterTurn];
    const float ringSine = sineTable[ringAngle];
    const Real rise = ((((8 * ring) * f) - 256) - 256) * Real(0.5);
    SpringVertex* points = vertices + ring * ringPoints;
    for (int point = 0; point < ringPoints; ++point)
      points[point] = {floatOfProduct(ringCosine, tube.radius[point]),
                       floatOfProduct(ringSine, tube.radius[point]),
                       floatOfSum(tube.height[point], rise)};
  }
}

// For 2^-8 <= |f| < 2^8 each rise is exact in double: 8 * ring * f is a multiple of 2^-31
// below 2^17 in magnitude, and so are its differences with 256 and 512 (below 2^18): at
// most 49 bits.
bool risesAreExactInDouble(float f) { return std::fabs(f) >= 0x1p-8f && std::fabs(f) < 0x1p8f; }

}  // namespace

void buildSpringVertices(SpringVertex* vertices) {
  Tube<Extended> tube;
  Tube<double> tubeInDouble;
  bool exactInDouble = risesAreExactInDouble(coilFactor);
  for (int point = 0; point < ringPoints; ++point) {
    const int tubeAngle = 32 * point;
    tube.radius[point] = 90 * Extended(sineTable[tubeAngle + quarterTurn]) + 110;
    tube.height[point] = 40 * Extended(sineTable[tubeAngle]);
    tubeInDouble.radius[point] = static_cast<double>(tube.radius[point]);
    tubeInDouble.height[point] = static_cast<double>(tube.height[point]);
    exactInDouble = exactInDouble && tubeInDouble.radius[point] == tube.radius[point] &&
                    tubeInDouble.height[point] == tube.height[point];
  }
  // The x87 multiplies by a double from memory far faster than it loads an extended
  // value; where the doubles hold the extended values exactly (as they do for the sine
  // table built in either mode) the products and sums are the same.
  if (exactInDouble) [[likely]]
    buildRings(tubeInDouble, vertices);
  else
    buildRings(tube, vertices);
}

void buildTriangleList(TriangleIndices* triangles) {
  for (int ring = 0; ring < springRings - 1; ++ring) {
    const int base = ring * ringPoints;
    for (int j = 0; j < ringPoints; ++j) {
      const int k = (j + 1) % ringPoints;
      *triangles++ = {base + j, base + ringPoints + j, base + k};
      *triangles++ = {base + k, base + ringPoints + j, base + ringPoints + k};
    }
  }
}
