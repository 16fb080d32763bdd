#include "engine/triangle_drivers.h"

#include "engine/engine_state.h"
#include "engine/rasterizer.h"

namespace {

// The three corner records a driver refills for every triangle, field by field: the
// rasterizer loads single fields of them, which a store of a whole record would delay.
ShadeVertex corners[3];

void fillCorner(ShadeVertex& corner, std::int32_t vertex, float shade) {
  const SpringVertex& p = rotatedVertices[vertex];
  corner.x = p.x;
  corner.y = p.y;
  corner.z = p.z;
  corner.shade = shade;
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

// Triangles 0 to count - 1 with each corner's shade taken from its vertex's entry.
void drawTriangles(std::int32_t count, const float* shades) {
  for (std::int32_t t = 0; t < count; ++t) {
    const TriangleIndices& tri = triangleList[t];
    fillCorner(corners[0], tri.i0, shades[tri.i0]);
    fillCorner(corners[1], tri.i1, shades[tri.i1]);
    fillCorner(corners[2], tri.i2, shades[tri.i2]);
    drawShadedTriangle(corners[0], corners[1], corners[2]);
  }
}

}  // namespace

void drawLitTriangles(std::int32_t count) { drawTriangles(count, vertexShades); }

void drawNormalShadedTriangles(std::int32_t count) {
  computeNormalShades();
  drawTriangles(count, normalShades);
}
