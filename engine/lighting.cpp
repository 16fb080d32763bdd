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

// Four float registers, x, y, z and 1 / distance, into laneCount light vectors.
void storeLightVectors(__m128 x, __m128 y, __m128 z, __m128 inverseDistance,
                       LightVector* vectors) {
  __m128 vector[laneCount];
  lanesToElements(x, y, z, inverseDistance, vector);
  for (std::int32_t k = 0; k < laneCount; ++k) _mm_storeu_ps(&vectors[k].x, vector[k]);
}

// d / |d| errs by 6.5u and 1 / |d| by 4.5u of itself (light_directions.h); with the
// x87's share and the rounding of the interval's ends (u each), 16u of |result| bounds
// both.
void lightVectorBlock(const SpringVertex& light, std::int32_t first, std::int32_t groups) {
  LightDirectionLanes d;
  directionsToLight(light, rotatedVertices + first, groups, d);
  const Doubles relative = splat(16 * doubleUlp);
  for (std::int32_t g = 0; g < groups; ++g) {
    const Doubles inverse = d.inverseDistance[g];
    const Doubles x = d.x[g] * inverse, y = d.y[g] * inverse, z = d.z[g] * inverse;
    __m128 fx, fy, fz, fi;
    const int settled = settledFloats(x, absolute(x) * relative, fx) &
                        settledFloats(y, absolute(y) * relative, fy) &
                        settledFloats(z, absolute(z) * relative, fz) &
                        settledFloats(inverse, absolute(inverse) * relative, fi);
    const std::int32_t v = first + g * laneCount;
    storeLightVectors(fx, fy, fz, fi, lightVectors + v);
    if (settled != allLanes) [[unlikely]]
      for (std::int32_t k = 0; k < laneCount; ++k)
        if ((settled >> k & 1) == 0)
          lightVectors[v + k] = exactLightVector(light, rotatedVertices[v + k]);
  }
}

}  // namespace

void computeLightVectors() {
  const SpringVertex light = lightPoint;
  const std::int32_t groups = vertexCount > 0 ? vertexCount / laneCount : 0;
  for (std::int32_t g = 0; g < groups; g += lightBlockGroups)
    lightVectorBlock(light, g * laneCount,
                     groups - g < lightBlockGroups ? groups - g : lightBlockGroups);
  for (std::int32_t v = groups * laneCount; v < vertexCount; ++v)
    lightVectors[v] = exactLightVector(light, rotatedVertices[v]);
}

namespace {

struct ShadeLanes {
  __m128i intensity, row, column;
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
ShadeLanes shadeLanes(const LightVector* lights, const SpringVertex* normals) {
  __m128 light[laneCount], x, y, z, inverseDistance;
  for (std::int32_t k = 0; k < laneCount; ++k) light[k] = _mm_loadu_ps(&lights[k].x);
  elementsToLanes(light, x, y, z, inverseDistance);
  const Doubles lx = toDoubles(x), ly = toDoubles(y), lz = toDoubles(z);
  const Doubles li = toDoubles(inverseDistance);
  const PointLanes n = loadConsecutivePoints(normals);
  const Doubles px = lx * n.x, py = ly * n.y, pz = lz * n.z;
  const Doubles cosine = px + (py + pz);
  const Doubles magnitudes = (absolute(px) + absolute(py)) + absolute(pz);
  const Doubles brightness = (splat(31) * cosine) + splat(32);
  const Doubles closeness = splat(128) * li;
  const Doubles shade = brightness * closeness;
  const Doubles shadeBound =
      (absolute(closeness) * (magnitudes + absolute(brightness))) * splat(128 * doubleUlp);
  const Doubles seven = splat(7);
  const Doubles row = seven + (seven * lx);
  const Doubles column = seven + (seven * ly);
  const Doubles relative = splat(4 * doubleUlp);
  ShadeLanes lanes;
  const __m128i settled = _mm_and_si128(
      settledInt32s(shade, shadeBound, lanes.intensity),
      _mm_and_si128(settledInt32s(row, absolute(row) * relative, lanes.row),
                    settledInt32s(column, absolute(column) * relative, lanes.column)));
  lanes.settled = settledLanes(settled);
  return lanes;
}

// A settled lane as its shade; false where the pattern cell lies outside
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

}  // namespace

void computeVertexShades() {
  std::int32_t v = 0;
  for (; v + laneCount <= vertexCount; v += laneCount) {
    const ShadeLanes lanes = shadeLanes(lightVectors + v, vertexNormals + v);
    for (std::int32_t k = 0; k < laneCount; ++k)
      if ((lanes.settled >> k & 1) == 0 ||
          !settledShade(int32Lane(lanes.intensity, k), int32Lane(lanes.row, k),
                        int32Lane(lanes.column, k), vertexShades[v + k])) [[unlikely]]
        vertexShades[v + k] = exactVertexShade(lightVectors[v + k], vertexNormals[v + k]);
  }
  for (; v < vertexCount; ++v) vertexShades[v] = exactVertexShade(lightVectors[v], vertexNormals[v]);
}
