#include "engine/lighting.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_filter.h"
#include "engine/exact_math.h"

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

#define MODE13_STAGE_FAST_PATH "engine/lighting_lanes.inc"
#include "engine/stage_widths.inc"

void computeLightVectors() {
  atChosenWidth(twoLanes::computeLightVectors, fourLanes::computeLightVectors)();
}

void computeVertexShades() {
  atChosenWidth(twoLanes::computeVertexShades, fourLanes::computeVertexShades)();
}
