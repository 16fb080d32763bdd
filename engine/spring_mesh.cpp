#include "engine/spring_mesh.h"

#include <cmath>
#include <cstring>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/extended.h"
#include "engine/program_rounding.h"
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

// The extended product or sum rounded to float, from double where that settles it
// (engine/settled_double.h), and else from the tube's extended value. The tube's doubles
// need not hold its extended values exactly: their rounding is one more error of u within
// the bound. An exact zero product (from a zero sine) is the same in both.
//
// Where the bound straddles a float, the exact value often is that float: then the double
// result is exact, and where the tube's double is its extended value, so is the extended
// result, and the two round alike (a bound of 0). Out of line, as the rare path.
[[gnu::noinline, gnu::cold]] float unsettledProduct(double a, double b, const Extended& bExact,
                                                   double p) {
  float rounded;
  if (exactProduct(a, b, p) && Extended(b) == bExact && settlesToFloat(p, 0, rounded))
    return rounded;
  return static_cast<float>(Extended(a) * bExact);
}

[[gnu::noinline, gnu::cold]] float unsettledSum(double a, const Extended& aExact, double b,
                                               double s) {
  float rounded;
  if (exactSum(a, b, s) && Extended(a) == aExact && settlesToFloat(s, 0, rounded))
    return rounded;
  return static_cast<float>(aExact + b);
}

[[gnu::always_inline]] inline float floatOfProduct(double a, double b, const Extended& bExact) {
  const double p = a * b;
  float rounded;
  if (p == 0) return static_cast<float>(p);
  if (settlesToFloat(p, boundOf(p), rounded)) return rounded;
  return unsettledProduct(a, b, bExact, p);
}

[[gnu::always_inline]] inline float floatOfSum(double a, const Extended& aExact, double b) {
  const double s = a + b;
  float rounded;
  if (settlesToFloat(s, boundOf(s), rounded)) return rounded;
  return unsettledSum(a, aExact, b, s);
}

#endif

float floatOfProduct(Extended a, Extended b, const Extended&) { return static_cast<float>(a * b); }
float floatOfSum(Extended a, const Extended&, Extended b) { return static_cast<float>(a + b); }

// Real is double where the doubles serve: where they hold every extended value of the rings
// exactly, or in portable code, where the bounds cover their rounding.
template <typename Real>
void buildRings(const Tube<Real>& tube, const Tube<Extended>& exact, SpringVertex* vertices) {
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
      points[point] = {floatOfProduct(ringCosine, tube.radius[point], exact.radius[point]),
                       floatOfProduct(ringSine, tube.radius[point], exact.radius[point]),
                       floatOfSum(tube.height[point], exact.height[point], rise)};
  }
}

// For 2^-8 <= |f| < 2^8 each rise is exact in double: 8 * ring * f is a multiple of 2^-31
// below 2^17 in magnitude, and so are its differences with 256 and 512 (below 2^18): at
// most 49 bits.
bool risesAreExactInDouble(float f) { return std::fabs(f) >= 0x1p-8f && std::fabs(f) < 0x1p8f; }

// The tube from the sine table's entries at its points' angles, kept from one frame to the
// next: it changes only with those entries or with the rounding mode (a test may change
// either), so it is made anew only then.
struct TubeFromSines {
  float sines[2 * ringPoints];
  Rounding rounding;
  bool made = false;
  Tube<Extended> tube;
  Tube<double> tubeInDouble;
  bool exactInDouble;
};
TubeFromSines tubeFromSines;

void makeTube(TubeFromSines& t) {
  t.exactInDouble = true;
  for (int point = 0; point < ringPoints; ++point) {
    t.tube.radius[point] = 90 * Extended(t.sines[2 * point + 1]) + 110;
    t.tube.height[point] = 40 * Extended(t.sines[2 * point]);
    t.tubeInDouble.radius[point] = static_cast<double>(t.tube.radius[point]);
    t.tubeInDouble.height[point] = static_cast<double>(t.tube.height[point]);
    t.exactInDouble = t.exactInDouble && t.tubeInDouble.radius[point] == t.tube.radius[point] &&
                      t.tubeInDouble.height[point] == t.tube.height[point];
  }
}

const TubeFromSines& currentTube() {
  float sines[2 * ringPoints];
  for (int point = 0; point < ringPoints; ++point) {
    sines[2 * point] = sineTable[32 * point];
    sines[2 * point + 1] = sineTable[32 * point + quarterTurn];
  }
  TubeFromSines& t = tubeFromSines;
  const Rounding rounding = programRounding();
  if (!t.made || rounding != t.rounding || std::memcmp(sines, t.sines, sizeof sines) != 0) {
    std::memcpy(t.sines, sines, sizeof sines);
    t.rounding = rounding;
    t.made = true;
    makeTube(t);
  }
  return t;
}

}  // namespace

void buildSpringVertices(SpringVertex* vertices) {
  const TubeFromSines& t = currentTube();
  // The x87 multiplies by a double from memory far faster than it loads an extended
  // value; where the doubles hold the extended values exactly (as they do for the sine
  // table built in either mode) the products and sums are the same.
  if ((t.exactInDouble || portableExtended) && risesAreExactInDouble(coilFactor))
      [[likely]]
    buildRings(t.tubeInDouble, t.tube, vertices);
  else
    buildRings(t.tube, t.tube, vertices);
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
