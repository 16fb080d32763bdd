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
void weightBlock(const SpringVertex& light, std::int32_t first, std::int32_t groups) {
  LightDirectionLanes d;
  directionsToLight(light, rotatedVertices + first, groups, d);
  const Doubles relative = splat(16 * doubleUlp);
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::int32_t v = first + g * laneCount;
    const PointLanes n = loadConsecutivePoints(vertexNormals + v);
    const Doubles inverse = d.inverseDistance[g];
    const Doubles x = (d.x[g] * inverse) * n.x;
    const Doubles y = (d.y[g] * inverse) * n.y;
    const Doubles z = (d.z[g] * inverse) * n.z;
    __m128 fx, fy, fz;
    const int settled = settledFloatsOrExactZeros(x, absolute(x) * relative, fx) &
                        settledFloatsOrExactZeros(y, absolute(y) * relative, fy) &
                        settledFloatsOrExactZeros(z, absolute(z) * relative, fz);
    storeSettledPoints(fx, fy, fz, settled, vertexNormals + v, vertexNormals + v,
                       [&](const SpringVertex& normal, std::int32_t k) {
                         return exactWeightedNormal(light, rotatedVertices[v + k], normal);
                       });
  }
}

}  // namespace

void weightNormalsByLight() {
  const SpringVertex light = lightPoint;
  const std::int32_t groups = vertexCount > 0 ? vertexCount / laneCount : 0;
  for (std::int32_t g = 0; g < groups; g += lightBlockGroups)
    weightBlock(light, g * laneCount, groups - g < lightBlockGroups ? groups - g : lightBlockGroups);
  for (std::int32_t v = groups * laneCount; v < vertexCount; ++v) {
    SpringVertex& n = vertexNormals[v];
    n = exactWeightedNormal(light, rotatedVertices[v], n);
  }
}
