#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// The viewer sits on the z axis at z = -824 looking along +z; the screen's centre shows
// the origin.
constexpr float eyeDistance = 824.0f;
constexpr float projectionScale = 256.0f;
constexpr float screenCentreX = 160.0f;
constexpr float screenCentreY = 100.0f;

// count >= 1 rotated points to (screen column, screen row, depth), unrounded;
// destination may be source.
void projectPoints(std::int32_t count, const SpringVertex* source, SpringVertex* destination);

// One point projected in extended precision, as projectPoints stores it; the stage falls
// back on it where double precision cannot settle a value.
SpringVertex exactProjectedPoint(const SpringVertex& p);
