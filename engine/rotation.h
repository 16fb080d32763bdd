#pragma once

#include <cstdint>

#include "engine/engine_types.h"

// The matrix that turns a point about x by angleX, then about y by angleY, then about z
// by angleZ (table angles, each in 0 to 1023).
void buildRotationMatrix(std::int32_t angleX, std::int32_t angleY, std::int32_t angleZ,
                         RotationMatrix& matrix);

// count >= 1 points, source times matrix as row vectors; destination may be source.
void rotatePoints(std::int32_t count, const RotationMatrix& matrix, const SpringVertex* source,
                  SpringVertex* destination);

// One point times the matrix in extended precision, as rotatePoints stores it; the stage
// falls back on it where double precision cannot settle a value.
SpringVertex exactRotatedPoint(const SpringVertex& p, const RotationMatrix& matrix);
