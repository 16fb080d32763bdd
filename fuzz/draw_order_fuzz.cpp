// A few triangles over shared corners, in either rounding mode: the driver, which draws
// those facing the eye first and skips those it finds hidden, leaves exactly the pixels
// and depths of drawing every triangle in list order; and each triangle within the hidden
// test's bounds, drawn alone, stays within the reach that test assumes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/frame_loop.h"
#include "engine/list_order_drawing.h"
#include "engine/occlusion.h"
#include "engine/program_rounding.h"
#include "engine/rasterizer.h"
#include "engine/reciprocals.h"
#include "engine/triangle_drivers.h"

namespace {

constexpr int maxVertices = 12, maxTriangles = 16;

std::uint8_t frame[64000], listOrderFrame[64000];
std::int32_t depths[64000], listOrderDepths[64000];
SpringVertex vertices[maxVertices];
float shades[maxVertices];
TriangleIndices triangles[maxTriangles];

std::int16_t next16(const std::uint8_t*& data) {
  std::int16_t value;
  std::memcpy(&value, data, sizeof value);
  data += sizeof value;
  return value;
}

// value / scale, except that the largest values stand for a NaN and the infinities.
float scaled(std::int16_t value, float scale) {
  if (value == INT16_MAX) return __builtin_nanf("");
  if (value == INT16_MAX - 1) return __builtin_inff();
  if (value == INT16_MIN) return -__builtin_inff();
  return value / scale;
}

void clearBuffers() {
  std::memset(frame, 0, sizeof frame);
  for (auto& depth : depths) depth = clearedDepth;
}

// Drawn alone into cleared buffers, every pixel inside the reach and no nearer than it
// allows.
void checkReach(const TriangleIndices& triangle) {
  const auto placed = [](std::int32_t v) {
    return placeCorner({vertices[v].x, vertices[v].y, vertices[v].z, shades[v]});
  };
  const PlacedCorner a = placed(triangle.i0), b = placed(triangle.i1), c = placed(triangle.i2);
  TriangleReach reach;
  if (!triangleReach(a, b, c, reach)) return;
  clearBuffers();
  drawPlacedTriangle(a, b, c, 0, PixelRule::nearerOrEarlierInList);
  for (std::int32_t row = 0; row < 200; ++row)
    for (std::int32_t column = 0; column < 320; ++column) {
      const std::int32_t depth = depths[row * 320 + column];
      if (depth == clearedDepth) continue;
      if (row < reach.top || row > reach.bottom || column < reach.left ||
          column > reach.right || depth < reach.nearestDepth)
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int vertexTotal = 1 + data[1] % maxVertices;
  const std::size_t vertexBytes = 8 * static_cast<std::size_t>(vertexTotal);
  if (size < 2 + vertexBytes + 3) return 0;
  const int triangleTotal = static_cast<int>(std::min<std::size_t>((size - 2 - vertexBytes) / 3, maxTriangles));
  const std::uint8_t* p = data + 2;
  // Positions in 1/64 pixel around the window, depths in 1/16 on both sides of the eye,
  // and now and then a NaN or an infinity.
  for (int v = 0; v < vertexTotal; ++v) {
    vertices[v].x = scaled(next16(p), 64);
    vertices[v].y = scaled(next16(p), 64);
    vertices[v].z = scaled(next16(p), 16);
    shades[v] = next16(p) / 256.0f;
  }
  for (int t = 0; t < triangleTotal; ++t, p += 3)
    triangles[t] = {p[0] % vertexTotal, p[1] % vertexTotal, p[2] % vertexTotal};

  frameBuffer = frame;
  depthBuffer = depths;
  rotatedVertices = vertices;
  vertexShades = shades;
  triangleList = triangles;
  vertexCount = vertexTotal;
  clipLeft = 10, clipTop = 10, clipRight = 310, clipBottom = 190;
  setProgramRounding(data[0] & 1 ? Rounding::towardZero : Rounding::toNearestEven);
  buildReciprocalTable();

  clearBuffers();
  drawLitTrianglesInListOrder(triangleTotal);
  std::memcpy(listOrderFrame, frame, sizeof frame);
  std::memcpy(listOrderDepths, depths, sizeof depths);

  clearBuffers();
  drawLitTriangles(triangleTotal);
  if (std::memcmp(frame, listOrderFrame, sizeof frame) != 0 ||
      std::memcmp(depths, listOrderDepths, sizeof depths) != 0)
    std::abort();
  for (int t = 0; t < triangleTotal; ++t) checkReach(triangles[t]);
  setProgramRounding(Rounding::toNearestEven);
  return 0;
}
