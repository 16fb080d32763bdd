#include "springnormal/weight_normals.h"

#include <cmath>
#include <cstdint>

#include "engine/animation.h"
#include "engine/engine_state.h"

void weightNormalsByLight() {
  const SpringVertex light = lightPoint;
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    const SpringVertex& p = rotatedVertices[v];
    SpringVertex& n = vertexNormals[v];
    const long double dx = static_cast<long double>(light.x) - p.x;
    const long double dy = static_cast<long double>(light.y) - p.y;
    const long double dz = static_cast<long double>(light.z) - p.z;
    const long double inverseDistance = 1 / std::sqrt(((dx * dx) + (dy * dy)) + (dz * dz));
    n = {static_cast<float>((dx * inverseDistance) * n.x),
         static_cast<float>((dy * inverseDistance) * n.y),
         static_cast<float>((dz * inverseDistance) * n.z)};
  }
}
