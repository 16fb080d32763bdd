#include "engine/lighting.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/engine_state.h"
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

void computeLightVectors() {
  const SpringVertex light = lightPoint;
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    const SpringVertex& p = rotatedVertices[v];
    const long double dx = static_cast<long double>(light.x) - p.x;
    const long double dy = static_cast<long double>(light.y) - p.y;
    const long double dz = static_cast<long double>(light.z) - p.z;
    const long double inverseDistance = 1 / std::sqrt(((dx * dx) + (dy * dy)) + (dz * dz));
    lightVectors[v] = {
        static_cast<float>(dx * inverseDistance), static_cast<float>(dy * inverseDistance),
        static_cast<float>(dz * inverseDistance), static_cast<float>(inverseDistance)};
  }
}

void computeVertexShades() {
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    const LightVector& l = lightVectors[v];
    const SpringVertex& n = vertexNormals[v];
    const long double cosine =
        (static_cast<long double>(l.x) * n.x) +
        ((static_cast<long double>(l.y) * n.y) + (static_cast<long double>(l.z) * n.z));
    std::int32_t intensity =
        roundToInt32(((31 * cosine) + 32) * (128 * static_cast<long double>(l.invDistance)));
    if (intensity > brightestShade) intensity = brightestShade;
    const std::int32_t row = roundToInt32(7 + (7 * static_cast<long double>(l.x)));
    const std::int32_t column = roundToInt32(7 + (7 * static_cast<long double>(l.y)));
    vertexShades[v] = patternMask[row * 16 + column] == 0 ? static_cast<float>(intensity)
                                                          : static_cast<float>(intensity * 0.5L);
  }
}
