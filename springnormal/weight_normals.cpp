#include "springnormal/weight_normals.h"

#include <cmath>
#include <cstdint>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/light_directions.h"

SpringVertex exactWeightedNormal(const SpringVertex& light, const SpringVertex& p,
                                 const SpringVertex& n) {
  const long double dx = static_cast<long double>(light.x) - p.x;
  const long double dy = static_cast<long double>(light.y) - p.y;
  const long double dz = static_cast<long double>(light.z) - p.z;
  const long double inverseDistance = 1 / std::sqrt(((dx * dx) + (dy * dy)) + (dz * dz));
  return {static_cast<float>((dx * inverseDistance) * n.x),
          static_cast<float>((dy * inverseDistance) * n.y),
          static_cast<float>((dz * inverseDistance) * n.z)};
}

namespace {

// (d / |d|) * n errs by 7.5u of itself (light_directions.h); with the x87's share and
// the rounding of the interval's ends (u each), 16u of |result| bounds it. No product
// here underflows or overflows in double, and 1 / |d| is positive wherever it is finite,
// so a result is exactly zero (and not a NaN) only where d or n has a zero component:
// the x87 gives that same signed zero.
void weightBlock(const SpringVertex& light, std::int32_t first, std::int32_t pairs) {
  LightDirectionPairs d;
  directionsToLight(light, rotatedVertices + first, pairs, d);
  const __m128d relative = _mm_set1_pd(16 * doubleUlp);
  for (std::int32_t k = 0; k < pairs; ++k) {
    const std::int32_t v = first + 2 * k;
    const SpringVertex n0 = vertexNormals[v], n1 = vertexNormals[v + 1];
    const PointPair n = loadPointPair(n0, n1);
    const __m128d inverse = d.inverseDistance[k];
    const __m128d x = _mm_mul_pd(_mm_mul_pd(d.x[k], inverse), n.x);
    const __m128d y = _mm_mul_pd(_mm_mul_pd(d.y[k], inverse), n.y);
    const __m128d z = _mm_mul_pd(_mm_mul_pd(d.z[k], inverse), n.z);
    __m128 fx, fy, fz;
    const int settled = settledFloatsOrExactZeros(x, _mm_mul_pd(absolute(x), relative), fx) &
                        settledFloatsOrExactZeros(y, _mm_mul_pd(absolute(y), relative), fy) &
                        settledFloatsOrExactZeros(z, _mm_mul_pd(absolute(z), relative), fz);
    storePointPair(fx, fy, fz, vertexNormals[v], vertexNormals[v + 1]);
    if (settled != 3) [[unlikely]] {
      if ((settled & 1) == 0) vertexNormals[v] = exactWeightedNormal(light, rotatedVertices[v], n0);
      if ((settled & 2) == 0)
        vertexNormals[v + 1] = exactWeightedNormal(light, rotatedVertices[v + 1], n1);
    }
  }
}

}  // namespace

void weightNormalsByLight() {
  const SpringVertex light = lightPoint;
  const std::int32_t pairs = vertexCount > 0 ? vertexCount / 2 : 0;
  for (std::int32_t k = 0; k < pairs; k += lightBlockPairs)
    weightBlock(light, 2 * k, pairs - k < lightBlockPairs ? pairs - k : lightBlockPairs);
  if (vertexCount > 0 && vertexCount % 2 != 0) {
    SpringVertex& n = vertexNormals[vertexCount - 1];
    n = exactWeightedNormal(light, rotatedVertices[vertexCount - 1], n);
  }
}
