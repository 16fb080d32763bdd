#include "engine/rotation.h"

#include <cmath>

#include "engine/exact_filter.h"
#include "engine/extended.h"
#include "engine/sine_table.h"

void buildRotationMatrix(std::int32_t angleX, std::int32_t angleY, std::int32_t angleZ,
                         RotationMatrix& matrix) {
  const Extended sa = sineTable[angleX], ca = sineTable[angleX + quarterTurn];
  const Extended sb = sineTable[angleY], cb = sineTable[angleY + quarterTurn];
  const Extended sc = sineTable[angleZ], cc = sineTable[angleZ + quarterTurn];
  float* m = matrix.m;
  m[0] = static_cast<float>(cb * cc);
  m[1] = static_cast<float>(cb * sc);
  m[2] = static_cast<float>(-sb);
  m[3] = static_cast<float>(((sa * sb) * cc) - (ca * sc));
  m[4] = static_cast<float>(((sa * sb) * sc) + (ca * cc));
  m[5] = static_cast<float>(sa * cb);
  m[6] = static_cast<float>(((ca * sb) * cc) + (sa * sc));
  m[7] = static_cast<float>(((ca * sb) * sc) - (sa * cc));
  m[8] = static_cast<float>(ca * cb);
}

SpringVertex exactRotatedPoint(const SpringVertex& p, const RotationMatrix& matrix) {
  // The elements stay floats in memory: the x87 multiplies by them directly, where nine
  // extended copies would not fit its registers.
  const float* m = matrix.m;
  const Extended x = p.x, y = p.y, z = p.z;
  return {static_cast<float>(((x * m[0]) + (y * m[3])) + (z * m[6])),
          static_cast<float>(((x * m[1]) + (y * m[4])) + (z * m[7])),
          static_cast<float>(((x * m[2]) + (y * m[5])) + (z * m[8]))};
}

#define MODE13_STAGE_FAST_PATH "engine/rotation_lanes.inc"
#include "engine/stage_widths.inc"

void rotatePoints(std::int32_t count, const RotationMatrix& matrix, const SpringVertex* source,
                  SpringVertex* destination) {
  atChosenWidth(twoLanes::rotatePoints, fourLanes::rotatePoints)(count, matrix, source,
                                                                 destination);
}
