#include "engine/lighting.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_math.h"
#include "engine/light_directions.h"

const std::uint8_t patternMask[256] = {
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
    0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,  //
};

namespace {

constexpr std::int32_t brightestShade = 63;

}  // namespace

LightVector exactLightVector(const SpringVertex& light, const SpringVertex& p) {
  const long double dx = static_cast<long double>(light.x) - p.x;
  const long double dy = static_cast<long double>(light.y) - p.y;
  const long double dz = static_cast<long double>(light.z) - p.z;
  const long double inverseDistance = 1 / std::sqrt(((dx * dx) + (dy * dy)) + (dz * dz));
  return {static_cast<float>(dx * inverseDistance), static_cast<float>(dy * inverseDistance),
          static_cast<float>(dz * inverseDistance), static_cast<float>(inverseDistance)};
}

float exactVertexShade(const LightVector& l, const SpringVertex& n) {
  const long double cosine =
      (static_cast<long double>(l.x) * n.x) +
      ((static_cast<long double>(l.y) * n.y) + (static_cast<long double>(l.z) * n.z));
  std::int32_t intensity =
      roundToInt32(((31 * cosine) + 32) * (128 * static_cast<long double>(l.invDistance)));
  if (intensity > brightestShade) intensity = brightestShade;
  const std::int32_t row = roundToInt32(7 + (7 * static_cast<long double>(l.x)));
  const std::int32_t column = roundToInt32(7 + (7 * static_cast<long double>(l.y)));
  return patternMask[row * 16 + column] == 0 ? static_cast<float>(intensity)
                                             : static_cast<float>(intensity * 0.5L);
}

namespace {

void storeLightVectorPair(__m128 x, __m128 y, __m128 z, __m128 inverseDistance,
                          LightVector& first, LightVector& second) {
  const __m128 xy = _mm_unpacklo_ps(x, y), zi = _mm_unpacklo_ps(z, inverseDistance);
  _mm_storeu_ps(&first.x, _mm_movelh_ps(xy, zi));
  _mm_storeu_ps(&second.x, _mm_movehl_ps(zi, xy));
}

// d / |d| errs by 6.5u and 1 / |d| by 4.5u of itself (light_directions.h); with the
// x87's share and the rounding of the interval's ends (u each), 16u of |result| bounds
// both.
void lightVectorBlock(const SpringVertex& light, std::int32_t first, std::int32_t pairs) {
  LightDirectionPairs d;
  directionsToLight(light, rotatedVertices + first, pairs, d);
  const __m128d relative = _mm_set1_pd(16 * doubleUlp);
  for (std::int32_t k = 0; k < pairs; ++k) {
    const __m128d inverse = d.inverseDistance[k];
    const __m128d x = _mm_mul_pd(d.x[k], inverse), y = _mm_mul_pd(d.y[k], inverse),
                  z = _mm_mul_pd(d.z[k], inverse);
    __m128 fx, fy, fz, fi;
    const int settled = settledFloats(x, _mm_mul_pd(absolute(x), relative), fx) &
                        settledFloats(y, _mm_mul_pd(absolute(y), relative), fy) &
                        settledFloats(z, _mm_mul_pd(absolute(z), relative), fz) &
                        settledFloats(inverse, _mm_mul_pd(absolute(inverse), relative), fi);
    const std::int32_t v = first + 2 * k;
    storeLightVectorPair(fx, fy, fz, fi, lightVectors[v], lightVectors[v + 1]);
    if (settled != 3) [[unlikely]] {
      if ((settled & 1) == 0) lightVectors[v] = exactLightVector(light, rotatedVertices[v]);
      if ((settled & 2) == 0)
        lightVectors[v + 1] = exactLightVector(light, rotatedVertices[v + 1]);
    }
  }
}

}  // namespace

void computeLightVectors() {
  const SpringVertex light = lightPoint;
  const std::int32_t pairs = vertexCount > 0 ? vertexCount / 2 : 0;
  for (std::int32_t k = 0; k < pairs; k += lightBlockPairs)
    lightVectorBlock(light, 2 * k, pairs - k < lightBlockPairs ? pairs - k : lightBlockPairs);
  if (vertexCount > 0 && vertexCount % 2 != 0)
    lightVectors[vertexCount - 1] = exactLightVector(light, rotatedVertices[vertexCount - 1]);
}

namespace {

struct ShadePair {
  __m128i intensity, row, column;  // lanes 0 and 1
  int settled;
};

// The cosine is a sum of three products of floats, each exact in double as in the x87
// (48 bits), so it errs by 2u P, with P the sum of the products' magnitudes. Then 31 c
// errs by 31 * 2u P + u |31 c| <= 93.1u P, 31 c + 32 = B by that plus u |B|, and B times
// 128 / distance = C (exact: a power of two) by |C| (93.1u P + u |B|) + u |R|. With the
// x87's share, the same in 2^-63, and the interval's ends (u |R| each, |R| = |B C|), the
// bound is 128u |C| (P + |B|). A pattern row or column, 7 + 7 x, is a sum of two exact
// values (7 x has 27 bits): it errs by u of itself, the x87's by 2^-63; with the ends,
// 4u of |row| bounds it.
ShadePair shadePair(const LightVector& first, const LightVector& second, const SpringVertex& n0,
                    const SpringVertex& n1) {
  const __m128 a = _mm_loadu_ps(&first.x), b = _mm_loadu_ps(&second.x);
  const __m128 xy = _mm_unpacklo_ps(a, b), zi = _mm_unpackhi_ps(a, b);
  const __m128d lx = _mm_cvtps_pd(xy), ly = _mm_cvtps_pd(_mm_movehl_ps(xy, xy));
  const __m128d lz = _mm_cvtps_pd(zi), li = _mm_cvtps_pd(_mm_movehl_ps(zi, zi));
  const PointPair n = loadPointPair(n0, n1);
  const __m128d px = _mm_mul_pd(lx, n.x), py = _mm_mul_pd(ly, n.y), pz = _mm_mul_pd(lz, n.z);
  const __m128d cosine = _mm_add_pd(px, _mm_add_pd(py, pz));
  const __m128d magnitudes = _mm_add_pd(_mm_add_pd(absolute(px), absolute(py)), absolute(pz));
  const __m128d brightness = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(31), cosine), _mm_set1_pd(32));
  const __m128d closeness = _mm_mul_pd(_mm_set1_pd(128), li);
  const __m128d shade = _mm_mul_pd(brightness, closeness);
  const __m128d shadeBound =
      _mm_mul_pd(_mm_mul_pd(absolute(closeness), _mm_add_pd(magnitudes, absolute(brightness))),
                 _mm_set1_pd(128 * doubleUlp));
  const __m128d seven = _mm_set1_pd(7);
  const __m128d row = _mm_add_pd(seven, _mm_mul_pd(seven, lx));
  const __m128d column = _mm_add_pd(seven, _mm_mul_pd(seven, ly));
  const __m128d relative = _mm_set1_pd(4 * doubleUlp);
  ShadePair pair;
  const __m128i settled = _mm_and_si128(
      settledInt32s(shade, shadeBound, pair.intensity),
      _mm_and_si128(settledInt32s(row, _mm_mul_pd(absolute(row), relative), pair.row),
                    settledInt32s(column, _mm_mul_pd(absolute(column), relative), pair.column)));
  pair.settled = settledLanes(settled);
  return pair;
}

// Lane 0 or 1 of a settled pair as its shade; false where the pattern cell lies outside
// the pattern.
bool settledShade(std::int32_t intensity, std::int32_t row, std::int32_t column, float& shade) {
  if (static_cast<std::uint32_t>(row) > 15 || static_cast<std::uint32_t>(column) > 15)
    return false;
  if (intensity > brightestShade) intensity = brightestShade;
  // Halving commutes with the rounding to float: intensity * 0.5 rounds as intensity does.
  const float whole = static_cast<float>(intensity);
  shade = patternMask[row * 16 + column] == 0 ? whole : whole * 0.5f;
  return true;
}

std::int32_t lane1(__m128i v) { return _mm_cvtsi128_si32(_mm_srli_si128(v, 4)); }

}  // namespace

void computeVertexShades() {
  std::int32_t v = 0;
  for (; v + 1 < vertexCount; v += 2) {
    const ShadePair pair =
        shadePair(lightVectors[v], lightVectors[v + 1], vertexNormals[v], vertexNormals[v + 1]);
    if ((pair.settled & 1) == 0 ||
        !settledShade(_mm_cvtsi128_si32(pair.intensity), _mm_cvtsi128_si32(pair.row),
                      _mm_cvtsi128_si32(pair.column), vertexShades[v])) [[unlikely]]
      vertexShades[v] = exactVertexShade(lightVectors[v], vertexNormals[v]);
    if ((pair.settled & 2) == 0 ||
        !settledShade(lane1(pair.intensity), lane1(pair.row), lane1(pair.column),
                      vertexShades[v + 1])) [[unlikely]]
      vertexShades[v + 1] = exactVertexShade(lightVectors[v + 1], vertexNormals[v + 1]);
  }
  if (v < vertexCount) vertexShades[v] = exactVertexShade(lightVectors[v], vertexNormals[v]);
}
