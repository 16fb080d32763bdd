#pragma once

#include <cstdint>

// The drawing as a reader first meets it: every triangle 0 to count - 1 of triangleList
// through drawShadedTriangle, in list order, each corner at its rotatedVertices point with
// its vertex's shade. The triangle drivers must leave exactly these pixels and depths;
// they are tested against these.

// springlit's shades: vertexShades.
void drawLitTrianglesInListOrder(std::int32_t count);

// springnormal's shades: normalShade of each vertex's weighted vertexNormals record.
void drawNormalShadedTrianglesInListOrder(std::int32_t count);
