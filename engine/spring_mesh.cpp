#include "engine/spring_mesh.h"

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/sine_table.h"

void buildSpringMesh() {
  buildSpringVertices(modelVertices);
  buildTriangleList(triangleList);
}

void buildSpringVertices(SpringVertex* vertices) {
  const long double f = coilFactor;
  for (int ring = 0; ring < springRings; ++ring) {
    // Each ring sits at a whole table angle: the rounding comes before the lookup.
    const int ringAngle = roundToInt32((16 * ring) * f) & tableAngleMask;
    const long double ringCosine = sineTable[ringAngle + quarterTurn];
    const long double ringSine = sineTable[ringAngle];
    const long double rise = ((((8 * ring) * f) - 256) - 256) * 0.5L;
    for (int point = 0; point < ringPoints; ++point) {
      const int tubeAngle = 32 * point;
      const long double radius =
          90 * static_cast<long double>(sineTable[tubeAngle + quarterTurn]) + 110;
      SpringVertex& v = vertices[ring * ringPoints + point];
      v.x = static_cast<float>(ringCosine * radius);
      v.y = static_cast<float>(ringSine * radius);
      v.z = static_cast<float>(40 * static_cast<long double>(sineTable[tubeAngle]) + rise);
    }
  }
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
