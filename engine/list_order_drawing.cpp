#include "engine/list_order_drawing.h"

#include "engine/engine_state.h"
#include "engine/rasterizer.h"
#include "engine/triangle_drivers.h"

namespace {

template <typename ShadeOf>
void drawInListOrder(std::int32_t count, ShadeOf shadeOf) {
  const auto corner = [&](std::int32_t v) -> ShadeVertex {
    const SpringVertex& p = rotatedVertices[v];
    return {p.x, p.y, p.z, shadeOf(v)};
  };
  for (std::int32_t t = 0; t < count; ++t) {
    const TriangleIndices& tri = triangleList[t];
    drawShadedTriangle(corner(tri.i0), corner(tri.i1), corner(tri.i2));
  }
}

}  // namespace

void drawLitTrianglesInListOrder(std::int32_t count) {
  drawInListOrder(count, [](std::int32_t v) { return vertexShades[v]; });
}

void drawNormalShadedTrianglesInListOrder(std::int32_t count) {
  drawInListOrder(count, [](std::int32_t v) { return normalShade(vertexNormals[v]); });
}
