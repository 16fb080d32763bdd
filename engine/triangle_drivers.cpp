#include "engine/triangle_drivers.h"

#include "engine/engine_state.h"
#include "engine/rasterizer.h"

namespace {

ShadeVertex corner(std::int32_t vertex, float shade) {
  const SpringVertex& p = rotatedVertices[vertex];
  return {p.x, p.y, p.z, shade};
}

// A corner's shade depends on its vertex alone, so each vertex's is worked out once, in
// one pass, rather than for each of the up to six triangles around it.
float normalShades[4096];

void computeNormalShades() {
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    const SpringVertex& n = vertexNormals[v];
    normalShades[v] = static_cast<float>(((n.x + (static_cast<long double>(n.y) + n.z)) * 31) + 32);
  }
}

}  // namespace

void drawLitTriangles(std::int32_t count) {
  for (std::int32_t t = 0; t < count; ++t) {
    const TriangleIndices& tri = triangleList[t];
    drawShadedTriangle(corner(tri.i0, vertexShades[tri.i0]), corner(tri.i1, vertexShades[tri.i1]),
                       corner(tri.i2, vertexShades[tri.i2]));
  }
}

void drawNormalShadedTriangles(std::int32_t count) {
  computeNormalShades();
  for (std::int32_t t = 0; t < count; ++t) {
    const TriangleIndices& tri = triangleList[t];
    drawShadedTriangle(corner(tri.i0, normalShades[tri.i0]), corner(tri.i1, normalShades[tri.i1]),
                       corner(tri.i2, normalShades[tri.i2]));
  }
}
