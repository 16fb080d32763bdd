#include "engine/spring_mesh.h"

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_math.h"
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

template <typename Real>
void buildRings(const Tube<Real>& tube, SpringVertex* vertices) {
  const long double f = coilFactor;
  for (int ring = 0; ring < springRings; ++ring) {
    // Each ring sits at a whole table angle: the rounding comes before the lookup.
    const int ringAngle = roundToInt32((16 * ring) * f) & tableAngleMask;
    const long double ringCosine = sineTable[ringAngle + quarterTurn];
    const long double ringSine = sineTable[ringAngle];
    const long double rise = ((((8 * ring) * f) - 256) - 256) * 0.5L;
    SpringVertex* points = vertices + ring * ringPoints;
    for (int point = 0; point < ringPoints; ++point)
      points[point] = {static_cast<float>(ringCosine * tube.radius[point]),
                       static_cast<float>(ringSine * tube.radius[point]),
                       static_cast<float>(tube.height[point] + rise)};
  }
}

}  // namespace

void buildSpringVertices(SpringVertex* vertices) {
  Tube<long double> tube;
  Tube<double> tubeInDouble;
  bool exactInDouble = true;
  for (int point = 0; point < ringPoints; ++point) {
    const int tubeAngle = 32 * point;
    tube.radius[point] = 90 * static_cast<long double>(sineTable[tubeAngle + quarterTurn]) + 110;
    tube.height[point] = 40 * static_cast<long double>(sineTable[tubeAngle]);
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
