#include "engine/lighting.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/engine_state.h"
#include "engine/exact_filter.h"
#include "engine/exact_math.h"
#include "engine/extended.h"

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
  const Extended dx = Extended(light.x) - p.x;
  const Extended dy = Extended(light.y) - p.y;
  const Extended dz = Extended(light.z) - p.z;
  const Extended inverseDistance = 1 / squareRoot(((dx * dx) + (dy * dy)) + (dz * dz));
  return {static_cast<float>(dx * inverseDistance), static_cast<float>(dy * inverseDistance),
          static_cast<float>(dz * inverseDistance), static_cast<float>(inverseDistance)};
}

float exactVertexShade(const LightVector& l, const SpringVertex& n) {
  const Extended cosine = (Extended(l.x) * n.x) + ((Extended(l.y) * n.y) + (Extended(l.z) * n.z));
  std::int32_t intensity =
      roundToInt32(((31 * cosine) + 32) * (128 * Extended(l.invDistance)));
  if (intensity > brightestShade) intensity = brightestShade;
  const std::int32_t row = roundToInt32(7 + (7 * Extended(l.x)));
  const std::int32_t column = roundToInt32(7 + (7 * Extended(l.y)));
  return patternMask[row * 16 + column] == 0 ? static_cast<float>(Extended(intensity))
                                             : static_cast<float>(intensity * Extended(0.5));
}

#define MODE13_STAGE_FAST_PATH "engine/lighting_lanes.inc"
#include "engine/stage_widths.inc"

void computeLightVectors() {
  atChosenWidth(twoLanes::computeLightVectors, fourLanes::computeLightVectors)();
}

void computeVertexShades() {
  atChosenWidth(twoLanes::computeVertexShades, fourLanes::computeVertexShades)();
}
