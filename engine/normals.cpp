#include "engine/normals.h"

#include <cmath>
#include <cstdint>

#include "engine/engine_state.h"
#include "engine/exact_filter.h"
#include "engine/exact_math.h"
#include "engine/reciprocals.h"

void buildVertexFaces() {
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    VertexFaces& faces = vertexFaces[v];
    std::int32_t used = 0;
    for (std::int32_t t = 0; t < triangleCount && used < maxFacesPerVertex; ++t) {
      const TriangleIndices& tri = triangleList[t];
      if (tri.i0 == v || tri.i1 == v || tri.i2 == v) faces.slot[used++] = t;
    }
    faces.slot[faceCountSlot] = used;
  }
}

FaceNormal exactFaceNormal(const SpringVertex& p0, const SpringVertex& p1,
                           const SpringVertex& p2) {
  const Extended e1x = Extended(p1.x) - p0.x;
  const Extended e1y = Extended(p1.y) - p0.y;
  const Extended e1z = Extended(p1.z) - p0.z;
  const Extended e2x = Extended(p2.x) - p0.x;
  const Extended e2y = Extended(p2.y) - p0.y;
  const Extended e2z = Extended(p2.z) - p0.z;
  return {roundToInt32((e1y * e2z) - (e1z * e2y)), roundToInt32((e1z * e2x) - (e1x * e2z)),
          roundToInt32((e1x * e2y) - (e1y * e2x))};
}

namespace {

FaceNormal exactFaceNormalOf(const TriangleIndices& tri) {
  return exactFaceNormal(rotatedVertices[tri.i0], rotatedVertices[tri.i1],
                         rotatedVertices[tri.i2]);
}

}  // namespace

SpringVertex exactVertexNormal(const VertexFaces& faces) {
  const std::int32_t count = faces.slot[faceCountSlot];
  std::uint32_t sx = 0, sy = 0, sz = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const FaceNormal& n = faceNormals[faces.slot[k]];
    sx += static_cast<std::uint32_t>(n.nx);
    sy += static_cast<std::uint32_t>(n.ny);
    sz += static_cast<std::uint32_t>(n.nz);
  }
  const Extended inverseCount = reciprocal(count);
  const Extended mx = static_cast<std::int32_t>(sx) * inverseCount;
  const Extended my = static_cast<std::int32_t>(sy) * inverseCount;
  const Extended mz = static_cast<std::int32_t>(sz) * inverseCount;
  const Extended inverseLength = 1 / squareRoot(((mx * mx) + (my * my)) + (mz * mz));
  return {static_cast<float>(mx * inverseLength), static_cast<float>(my * inverseLength),
          static_cast<float>(mz * inverseLength)};
}

#define MODE13_STAGE_FAST_PATH "engine/normals_lanes.inc"
#include "engine/stage_widths.inc"

void computeFaceNormals() {
  atChosenWidth(twoLanes::computeFaceNormals, fourLanes::computeFaceNormals)();
}

void computeVertexNormals() {
  atChosenWidth(twoLanes::computeVertexNormals, fourLanes::computeVertexNormals)();
}
