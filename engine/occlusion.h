#pragma once

#include <cstdint>

#include "engine/placed_corner.h"

// Two questions the triangle drivers ask to draw less: which way a triangle faces, and
// whether the depths already drawn hide all of it.

// Whether the corners run one way round on the screen (or lie on a line). On the closed
// parts of the spring these are the triangles facing the eye: drawn first, they hide most
// of the others. Any answer is correct for the drivers; this one is cheap and usually right.
inline bool facesTheEye(const PlacedCorner& first, const PlacedCorner& second,
                        const PlacedCorner& third) {
  const std::int64_t dx1 = std::int64_t{second.x} - first.x;
  const std::int64_t dy1 = std::int64_t{second.row} - first.row;
  const std::int64_t dx2 = std::int64_t{third.x} - first.x;
  const std::int64_t dy2 = std::int64_t{third.row} - first.row;
  return dx1 * dy2 - dy1 * dx2 <= 0;
}

// Where the rasterizer can give a triangle pixels, and how near: rows top to bottom and
// columns left to right (inclusive, before the drawing window's clip), at depths (16.16)
// of nearestDepth or more. Shown, and given, only for a triangle of at most 64 rows and
// columns in front of the eye (corners' depths from 1 to 4096, rows and columns within
// +-4096); false for any other.
struct TriangleReach {
  std::int32_t top, bottom, left, right;
  std::int32_t nearestDepth;
};
bool triangleReach(const PlacedCorner& first, const PlacedCorner& second,
                   const PlacedCorner& third, TriangleReach& reach);

// Takes note of the depths drawn so far, for hiddenByDrawnDepths: between the passes.
void summariseDrawnDepths();

// True only if every pixel the rasterizer could give this triangle already holds a depth
// nearer than anything it can draw: drawing it would change nothing, whatever its place
// in the list. False whenever that cannot be shown cheaply. Needs summariseDrawnDepths
// called since the depths were last cleared; depths drawn after it only make the answer
// more cautious.
bool hiddenByDrawnDepths(const PlacedCorner& first, const PlacedCorner& second,
                         const PlacedCorner& third);
