#include "engine/triangle_drivers.h"

#include "engine/engine_state.h"
#include "engine/rasterizer.h"

namespace {

ShadeVertex corner(std::int32_t vertex, float shade) {
  const SpringVertex& p = rotatedVertices[vertex];
  return {p.x, p.y, p.z, shade};
}

float normalShade(std::int32_t vertex) {
  const SpringVertex& n = vertexNormals[vertex];
  return static_cast<float>(((n.x + (static_cast<long double>(n.y) + n.z)) * 31) + 32);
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
  for (std::int32_t t = 0; t < count; ++t) {
    const TriangleIndices& tri = triangleList[t];
    drawShadedTriangle(corner(tri.i0, normalShade(tri.i0)), corner(tri.i1, normalShade(tri.i1)),
                       corner(tri.i2, normalShade(tri.i2)));
  }
}
