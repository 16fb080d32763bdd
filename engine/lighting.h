#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// The point light's shading of springlit: light vectors, then one shade per vertex from
// the angle to the light, the distance and a checkered pattern.

// 16 x 16 cells, row * 16 + column: 1 where (row / 2 + column / 2) is even.
extern const std::uint8_t patternMask[256];

// Per vertex, the unit vector from rotatedVertices[v] towards lightPoint and 1 / distance.
void computeLightVectors();

// Per vertex, (31 cos + 32) * 128 / distance rounded and capped at 63, halved under a set
// pattern cell picked by the light vector's x (row) and y (column).
void computeVertexShades();

// One light vector and one shade in extended precision, as the stages above store them;
// the stages fall back on these where double precision cannot settle a value.
LightVector exactLightVector(const SpringVertex& light, const SpringVertex& p);
float exactVertexShade(const LightVector& l, const SpringVertex& n);
