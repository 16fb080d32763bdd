#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// The two ways of turning the projected mesh into shaded corners: triangles 0 to
// count - 1 of triangleList (at most the list's room, 4096), corners in the record's
// order, with the pixels and depths of drawing them in list order after the buffers were
// cleared. Nothing is drawn for a count below 1.

// springlit: each corner's shade is its vertex's vertexShades entry.
void drawLitTriangles(std::int32_t count);

// springnormal: each corner's shade is normalShade of its vertex's light-weighted
// vertexNormals record.
void drawNormalShadedTriangles(std::int32_t count);

// springnormal's shade of a light-weighted normal: (x + (y + z)) * 31 + 32, unclamped.
float normalShade(const SpringVertex& weightedNormal);
