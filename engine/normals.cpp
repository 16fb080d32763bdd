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
  const long double e1x = static_cast<long double>(p1.x) - p0.x;
  const long double e1y = static_cast<long double>(p1.y) - p0.y;
  const long double e1z = static_cast<long double>(p1.z) - p0.z;
  const long double e2x = static_cast<long double>(p2.x) - p0.x;
  const long double e2y = static_cast<long double>(p2.y) - p0.y;
  const long double e2z = static_cast<long double>(p2.z) - p0.z;
  return {roundToInt32((e1y * e2z) - (e1z * e2y)), roundToInt32((e1z * e2x) - (e1x * e2z)),
          roundToInt32((e1x * e2y) - (e1y * e2x))};
}

namespace {

FaceNormal exactFaceNormalOf(const TriangleIndices& tri) {
  return exactFaceNormal(rotatedVertices[tri.i0], rotatedVertices[tri.i1],
                         rotatedVertices[tri.i2]);
}

// One component p - q of laneCount triangles' cross products, rounded to integers. The
// edges are differences of floats (in double each errs by at most u of itself, in the x87
// by 2^-63), p and q products of two edges and a difference: in double the result errs by
// at most (2u + u + u)(|p| + |q|), to first order, plus second-order terms far below u.
// With the x87's share (4 * 2^-63) and the rounding of the interval's ends (2u of
// |p| + |q| at most), 6.1u (|p| + |q|) suffices: the bound is 8u.
__m128i roundCrossComponent(Doubles p, Doubles q, __m128i& rounded) {
  return settledInt32s(p - q, (absolute(p) + absolute(q)) * splat(8 * doubleUlp), rounded);
}

void storeFaceNormals(__m128i nx, __m128i ny, __m128i nz, FaceNormal* normals) {
  for (std::int32_t k = 0; k < laneCount; ++k)
    normals[k] = {int32Lane(nx, k), int32Lane(ny, k), int32Lane(nz, k)};
}

}  // namespace

void computeFaceNormals() {
  std::int32_t t = 0;
  for (; t + laneCount <= triangleCount; t += laneCount) {
    const TriangleIndices* triangles = triangleList + t;
    const PointLanes p0 = loadPoints([triangles](std::int32_t k) -> const SpringVertex& {
      return rotatedVertices[triangles[k].i0];
    });
    const PointLanes p1 = loadPoints([triangles](std::int32_t k) -> const SpringVertex& {
      return rotatedVertices[triangles[k].i1];
    });
    const PointLanes p2 = loadPoints([triangles](std::int32_t k) -> const SpringVertex& {
      return rotatedVertices[triangles[k].i2];
    });
    const Doubles e1x = p1.x - p0.x, e1y = p1.y - p0.y, e1z = p1.z - p0.z;
    const Doubles e2x = p2.x - p0.x, e2y = p2.y - p0.y, e2z = p2.z - p0.z;
    __m128i nx, ny, nz;
    const int settled = settledLanes(
        _mm_and_si128(_mm_and_si128(roundCrossComponent(e1y * e2z, e1z * e2y, nx),
                                    roundCrossComponent(e1z * e2x, e1x * e2z, ny)),
                      roundCrossComponent(e1x * e2y, e1y * e2x, nz)));
    storeFaceNormals(nx, ny, nz, faceNormals + t);
    if (settled != allLanes) [[unlikely]]
      for (std::int32_t k = 0; k < laneCount; ++k)
        if ((settled >> k & 1) == 0) faceNormals[t + k] = exactFaceNormalOf(triangleList[t + k]);
  }
  for (; t < triangleCount; ++t) faceNormals[t] = exactFaceNormalOf(triangleList[t]);
}

SpringVertex exactVertexNormal(const VertexFaces& faces) {
  const std::int32_t count = faces.slot[faceCountSlot];
  std::uint32_t sx = 0, sy = 0, sz = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const FaceNormal& n = faceNormals[faces.slot[k]];
    sx += static_cast<std::uint32_t>(n.nx);
    sy += static_cast<std::uint32_t>(n.ny);
    sz += static_cast<std::uint32_t>(n.nz);
  }
  const long double inverseCount = reciprocal(count);
  const long double mx = static_cast<std::int32_t>(sx) * inverseCount;
  const long double my = static_cast<std::int32_t>(sy) * inverseCount;
  const long double mz = static_cast<std::int32_t>(sz) * inverseCount;
  const long double inverseLength = 1 / std::sqrt(((mx * mx) + (my * my)) + (mz * mz));
  return {static_cast<float>(mx * inverseLength), static_cast<float>(my * inverseLength),
          static_cast<float>(mz * inverseLength)};
}

namespace {

// The wrapping sums of a vertex's face normals (x, y, z, 0): paddd wraps as uint32_t does.
// Only called with 1 to 6 faces.
__m128i sumFaceNormals(const VertexFaces& faces, std::int32_t count) {
  __m128i sum = _mm_setzero_si128();
  for (std::int32_t k = 0; k < count; ++k) {
    const FaceNormal& n = faceNormals[faces.slot[k]];
    const __m128i xy = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&n));
    sum = _mm_add_epi32(sum, _mm_unpacklo_epi64(xy, _mm_cvtsi32_si128(n.nz)));
  }
  return sum;
}

bool hasUsualFaceCount(std::int32_t count) { return count >= 1 && count <= maxFacesPerVertex; }

// The vertices go in blocks: first the means and their squared lengths of a whole block,
// then the square roots and reciprocals, then the normals. A square root and a division
// take longer than the rest of a vertex, and in a loop of their own they overlap.
constexpr std::int32_t blockGroups = 64 / laneCount;  // of laneCount vertices each

struct MeanLanes {
  Doubles x[blockGroups], y[blockGroups], z[blockGroups], inverseLength[blockGroups];
  int usual[blockGroups];  // bit k: the vertex in lane k has 1 to 6 faces
};

// The means m = S * (1/count) of laneCount vertices and their squared lengths (the latter
// into inverseLength, which the next step turns into 1 / length).
void meanLanes(const VertexFaces* faces, const double* inverseCounts, MeanLanes& means,
               std::int32_t group) {
  __m128i sums[laneCount];
  double inverse[laneCount];
  int usual = 0;
  // Unrolled, so that the lanes' values stay in registers on their way into one.
#pragma GCC unroll 4
  for (std::int32_t k = 0; k < laneCount; ++k) {
    const std::int32_t count = faces[k].slot[faceCountSlot];
    const bool isUsual = hasUsualFaceCount(count);
    sums[k] = isUsual ? sumFaceNormals(faces[k], count) : _mm_setzero_si128();
    inverse[k] = isUsual ? inverseCounts[count] : 0;
    usual |= (isUsual ? 1 : 0) << k;
  }
  __m128i sx, sy, sz;
  elementsToLanes(sums, sx, sy, sz);
  const Doubles inverseCount = doublesOf(inverse);
  const Doubles mx = int32sToDoubles(sx) * inverseCount;
  const Doubles my = int32sToDoubles(sy) * inverseCount;
  const Doubles mz = int32sToDoubles(sz) * inverseCount;
  means.x[group] = mx;
  means.y[group] = my;
  means.z[group] = mz;
  means.inverseLength[group] = ((mx * mx) + (my * my)) + (mz * mz);
  means.usual[group] = usual;
}

// In double, m = S * (1/count) errs by 2u (the reciprocal and the product), each square
// by 5u, the sum of the three positive squares by 7u, its square root by 4.5u, the
// reciprocal of that by 5.5u and m times it by 8.5u, all relative to the result and to
// first order; the x87's share, the same terms in 2^-63, and the rounding of the
// interval's ends (u each) stay below 10u: the bound is 16u of |result|. A vertex whose
// face count is not 1 to 6 has a mean of 0 here, so a NaN, and never settles. A component
// is exactly 0 only where its sum is 0 (else it is at least 1/6 times 1 / length, with
// 1 / length positive and finite): then both computations give +0 * (1 / length) = +0.
int normaliseLanes(const MeanLanes& means, std::int32_t group, __m128& x, __m128& y,
                   __m128& z) {
  const Doubles relative = splat(16 * doubleUlp);
  const Doubles nx = means.x[group] * means.inverseLength[group];
  const Doubles ny = means.y[group] * means.inverseLength[group];
  const Doubles nz = means.z[group] * means.inverseLength[group];
  return settledFloatsOrExactZeros(nx, absolute(nx) * relative, x) &
         settledFloatsOrExactZeros(ny, absolute(ny) * relative, y) &
         settledFloatsOrExactZeros(nz, absolute(nz) * relative, z) & means.usual[group];
}

void normaliseBlock(std::int32_t first, std::int32_t groups, const double* inverseCounts) {
  MeanLanes means;
  for (std::int32_t g = 0; g < groups; ++g)
    meanLanes(vertexFaces + first + g * laneCount, inverseCounts, means, g);
  for (std::int32_t g = 0; g < groups; ++g)
    means.inverseLength[g] = splat(1.0) / squareRoot(means.inverseLength[g]);
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::int32_t v = first + g * laneCount;
    __m128 x, y, z;
    const int settled = normaliseLanes(means, g, x, y, z);
    storeConsecutivePoints(x, y, z, vertexNormals + v);
    if (settled != allLanes) [[unlikely]]
      for (std::int32_t k = 0; k < laneCount; ++k)
        if ((settled >> k & 1) == 0) vertexNormals[v + k] = exactVertexNormal(vertexFaces[v + k]);
  }
}

}  // namespace

void computeVertexNormals() {
  double inverseCounts[maxFacesPerVertex + 1] = {};
  for (int n = 1; n <= maxFacesPerVertex; ++n) inverseCounts[n] = 1.0 / n;
  const std::int32_t groups = vertexCount > 0 ? vertexCount / laneCount : 0;
  for (std::int32_t g = 0; g < groups; g += blockGroups)
    normaliseBlock(g * laneCount, groups - g < blockGroups ? groups - g : blockGroups,
                   inverseCounts);
  for (std::int32_t v = groups * laneCount; v < vertexCount; ++v)
    vertexNormals[v] = exactVertexNormal(vertexFaces[v]);
}
