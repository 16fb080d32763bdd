#include "engine/triangle_drivers.h"

#include <cmath>

#include "engine/engine_state.h"
#include "engine/extended.h"
#include "engine/settled_double.h"
#include "engine/occlusion.h"
#include "engine/rasterizer.h"

namespace {

// Every vertex's corner, refilled once a frame from rotatedVertices and the shades: a
// vertex is a corner of up to six triangles.
PlacedCorner corners[4096];

void placeCorners(const float* shades) {
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    const SpringVertex& p = rotatedVertices[v];
    corners[v] = placeCorner({p.x, p.y, p.z, shades[v]});
  }
}

// A corner's shade depends on its vertex alone, so each vertex's is worked out once, in
// one pass, rather than for each of the up to six triangles around it.
float normalShades[4096];

void computeNormalShades() {
  for (std::int32_t v = 0; v < vertexCount; ++v) normalShades[v] = normalShade(vertexNormals[v]);
}

// The triangles that face away, kept for the second pass.
std::uint16_t facingAway[4096];

// Triangles 0 to count - 1 with each corner's shade taken from its vertex's entry. Those
// facing the eye are drawn first, then the others, most of which the first have hidden by
// then and need no drawing: the depth rules make the pixels those of list order.
void drawTriangles(std::int32_t count, const float* shades) {
  placeCorners(shades);
  std::int32_t away = 0;
  for (std::int32_t t = 0; t < count; ++t) {
    const TriangleIndices& tri = triangleList[t];
    const PlacedCorner &a = corners[tri.i0], &b = corners[tri.i1], &c = corners[tri.i2];
    if (facesTheEye(a, b, c))
      drawPlacedTriangle(a, b, c, static_cast<std::uint16_t>(t), PixelRule::nearerRecorded);
    else
      facingAway[away++] = static_cast<std::uint16_t>(t);
  }
  summariseDrawnDepths();
  for (std::int32_t k = 0; k < away; ++k) {
    const TriangleIndices& tri = triangleList[facingAway[k]];
    const PlacedCorner &a = corners[tri.i0], &b = corners[tri.i1], &c = corners[tri.i2];
    if (!hiddenByDrawnDepths(a, b, c))
      drawPlacedTriangle(a, b, c, facingAway[k], PixelRule::nearerOrEarlierInList);
  }
}

}  // namespace

#if MODE13_PORTABLE_EXTENDED

namespace {

// normalShade in double where that settles it (engine/settled_double.h). Each of the four
// operations errs by at most u of its result, and the first two errors are then multiplied
// by 31: the bound is boundOf the sum of the magnitudes that the errors scale with.
bool normalShadeInDouble(const SpringVertex& n, float& shade) {
  const double inner = static_cast<double>(n.y) + n.z;
  const double sum = n.x + inner;
  const double scaled = sum * 31;
  const double result = scaled + 32;
  const double scale = std::fabs(result) + std::fabs(scaled) + 31 * (std::fabs(sum) + std::fabs(inner));
  return settlesToFloat(result, boundOf(scale), shade);
}

}  // namespace

#endif

float normalShade(const SpringVertex& n) {
#if MODE13_PORTABLE_EXTENDED
  float shade;
  if (normalShadeInDouble(n, shade)) return shade;
#endif
  return static_cast<float>(((n.x + (Extended(n.y) + n.z)) * 31) + 32);
}

void drawLitTriangles(std::int32_t count) { drawTriangles(count, vertexShades); }

void drawNormalShadedTriangles(std::int32_t count) {
  computeNormalShades();
  drawTriangles(count, normalShades);
}
