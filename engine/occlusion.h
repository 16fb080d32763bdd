#pragma once

#include <cstdint>

#include "engine/engine_types.h"
#include "engine/placed_corner.h"

// Two questions the triangle drivers ask to draw less: which way a triangle faces, and
// whether the depths already drawn hide all of it.

// Whether the corners run one way round on the screen (or lie on a line). On the closed
// parts of the spring these are the triangles facing the eye: drawn first, they hide most
// of the others.
bool facesTheEye(const PlacedCorner& first, const PlacedCorner& second,
                 const PlacedCorner& third);

// A corner's depthFloor: below every depth that a triangle of at most 64 rows and columns
// with this corner can draw, or INT32_MIN for a corner outside the range this is shown for.
std::int32_t nearestDrawableDepth(const ShadeVertex& corner);

// True only if every pixel the rasterizer could give this triangle already holds a depth
// nearer than anything it can draw: drawing it would change nothing, whatever its place
// in the list. False whenever that cannot be shown cheaply.
bool hiddenByDrawnDepths(const PlacedCorner& first, const PlacedCorner& second,
                         const PlacedCorner& third);
