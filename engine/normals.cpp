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

// One component p - q of two triangles' cross products, rounded to integers. The edges
// are differences of floats (in double each errs by at most u of itself, in the x87 by
// 2^-63), p and q products of two edges and a difference: in double the result errs by
// at most (2u + u + u)(|p| + |q|), to first order, plus second-order terms far below u.
// With the x87's share (4 * 2^-63) and the rounding of the interval's ends (2u of
// |p| + |q| at most), 6.1u (|p| + |q|) suffices: the bound is 8u.
__m128i roundCrossComponent(__m128d p, __m128d q, __m128i& rounded) {
  const __m128d bound = _mm_mul_pd(_mm_add_pd(absolute(p), absolute(q)), _mm_set1_pd(8 * doubleUlp));
  return settledInt32s(_mm_sub_pd(p, q), bound, rounded);
}

void storeFaceNormalPair(__m128i nx, __m128i ny, __m128i nz, FaceNormal& first,
                         FaceNormal& second) {
  const __m128i xy = _mm_unpacklo_epi32(nx, ny);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&first), xy);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&second), _mm_srli_si128(xy, 8));
  first.nz = _mm_cvtsi128_si32(nz);
  second.nz = _mm_cvtsi128_si32(_mm_srli_si128(nz, 4));
}

}  // namespace

void computeFaceNormals() {
  std::int32_t t = 0;
  for (; t + 1 < triangleCount; t += 2) {
    const TriangleIndices& a = triangleList[t];
    const TriangleIndices& b = triangleList[t + 1];
    const PointPair p0 = loadPointPair(rotatedVertices[a.i0], rotatedVertices[b.i0]);
    const PointPair p1 = loadPointPair(rotatedVertices[a.i1], rotatedVertices[b.i1]);
    const PointPair p2 = loadPointPair(rotatedVertices[a.i2], rotatedVertices[b.i2]);
    const __m128d e1x = _mm_sub_pd(p1.x, p0.x), e1y = _mm_sub_pd(p1.y, p0.y),
                  e1z = _mm_sub_pd(p1.z, p0.z);
    const __m128d e2x = _mm_sub_pd(p2.x, p0.x), e2y = _mm_sub_pd(p2.y, p0.y),
                  e2z = _mm_sub_pd(p2.z, p0.z);
    __m128i nx, ny, nz;
    const int settled = settledLanes(_mm_and_si128(
        _mm_and_si128(roundCrossComponent(_mm_mul_pd(e1y, e2z), _mm_mul_pd(e1z, e2y), nx),
                      roundCrossComponent(_mm_mul_pd(e1z, e2x), _mm_mul_pd(e1x, e2z), ny)),
        roundCrossComponent(_mm_mul_pd(e1x, e2y), _mm_mul_pd(e1y, e2x), nz)));
    storeFaceNormalPair(nx, ny, nz, faceNormals[t], faceNormals[t + 1]);
    if (settled != 3) [[unlikely]] {
      if ((settled & 1) == 0) faceNormals[t] = exactFaceNormalOf(a);
      if ((settled & 2) == 0) faceNormals[t + 1] = exactFaceNormalOf(b);
    }
  }
  if (t < triangleCount) faceNormals[t] = exactFaceNormalOf(triangleList[t]);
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
constexpr std::int32_t blockPairs = 32;

struct MeanPairs {
  __m128d x[blockPairs], y[blockPairs], z[blockPairs], inverseLength[blockPairs];
  int usual[blockPairs];  // bit k: vertex k of the pair has 1 to 6 faces
};

// The means m = S * (1/count) of two vertices and their squared lengths (the latter into
// inverseLength, which the next step turns into 1 / length).
void meanPair(const VertexFaces& a, const VertexFaces& b, const double* inverseCounts,
              MeanPairs& means, std::int32_t k) {
  const std::int32_t countA = a.slot[faceCountSlot], countB = b.slot[faceCountSlot];
  const bool usualA = hasUsualFaceCount(countA), usualB = hasUsualFaceCount(countB);
  const __m128i first = usualA ? sumFaceNormals(a, countA) : _mm_setzero_si128();
  const __m128i second = usualB ? sumFaceNormals(b, countB) : _mm_setzero_si128();
  const __m128d inverse =
      _mm_set_pd(usualB ? inverseCounts[countB] : 0, usualA ? inverseCounts[countA] : 0);
  const __m128i xxyy = _mm_unpacklo_epi32(first, second);
  const __m128d mx = _mm_mul_pd(_mm_cvtepi32_pd(xxyy), inverse);
  const __m128d my = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(xxyy, 8)), inverse);
  const __m128d mz = _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi32(first, second)), inverse);
  means.x[k] = mx;
  means.y[k] = my;
  means.z[k] = mz;
  means.inverseLength[k] = _mm_add_pd(_mm_add_pd(_mm_mul_pd(mx, mx), _mm_mul_pd(my, my)),
                                      _mm_mul_pd(mz, mz));
  means.usual[k] = (usualA ? 1 : 0) | (usualB ? 2 : 0);
}

// In double, m = S * (1/count) errs by 2u (the reciprocal and the product), each square
// by 5u, the sum of the three positive squares by 7u, its square root by 4.5u, the
// reciprocal of that by 5.5u and m times it by 8.5u, all relative to the result and to
// first order; the x87's share, the same terms in 2^-63, and the rounding of the
// interval's ends (u each) stay below 10u: the bound is 16u of |result|. A vertex whose
// face count is not 1 to 6 has a mean of 0 here, so a NaN, and never settles. A component
// is exactly 0 only where its sum is 0 (else it is at least 1/6 times 1 / length, with
// 1 / length positive and finite): then both computations give +0 * (1 / length) = +0.
int normalisePair(const MeanPairs& means, std::int32_t k, __m128& x, __m128& y, __m128& z) {
  const __m128d relative = _mm_set1_pd(16 * doubleUlp);
  const __m128d nx = _mm_mul_pd(means.x[k], means.inverseLength[k]);
  const __m128d ny = _mm_mul_pd(means.y[k], means.inverseLength[k]);
  const __m128d nz = _mm_mul_pd(means.z[k], means.inverseLength[k]);
  return settledFloatsOrExactZeros(nx, _mm_mul_pd(absolute(nx), relative), x) &
         settledFloatsOrExactZeros(ny, _mm_mul_pd(absolute(ny), relative), y) &
         settledFloatsOrExactZeros(nz, _mm_mul_pd(absolute(nz), relative), z) & means.usual[k];
}

void normaliseBlock(std::int32_t first, std::int32_t pairs, const double* inverseCounts) {
  MeanPairs means;
  for (std::int32_t k = 0; k < pairs; ++k)
    meanPair(vertexFaces[first + 2 * k], vertexFaces[first + 2 * k + 1], inverseCounts, means,
             k);
  for (std::int32_t k = 0; k < pairs; ++k)
    means.inverseLength[k] = _mm_div_pd(_mm_set1_pd(1.0), _mm_sqrt_pd(means.inverseLength[k]));
  for (std::int32_t k = 0; k < pairs; ++k) {
    const std::int32_t v = first + 2 * k;
    __m128 x, y, z;
    const int settled = normalisePair(means, k, x, y, z);
    storePointPair(x, y, z, vertexNormals[v], vertexNormals[v + 1]);
    if (settled != 3) [[unlikely]] {
      if ((settled & 1) == 0) vertexNormals[v] = exactVertexNormal(vertexFaces[v]);
      if ((settled & 2) == 0) vertexNormals[v + 1] = exactVertexNormal(vertexFaces[v + 1]);
    }
  }
}

}  // namespace

void computeVertexNormals() {
  double inverseCounts[maxFacesPerVertex + 1] = {};
  for (int n = 1; n <= maxFacesPerVertex; ++n) inverseCounts[n] = 1.0 / n;
  const std::int32_t pairs = vertexCount / 2;
  for (std::int32_t k = 0; k < pairs; k += blockPairs)
    normaliseBlock(2 * k, pairs - k < blockPairs ? pairs - k : blockPairs, inverseCounts);
  if (vertexCount > 0 && vertexCount % 2 != 0)
    vertexNormals[vertexCount - 1] = exactVertexNormal(vertexFaces[vertexCount - 1]);
}
