#include "engine/rotation.h"

#include "engine/sine_table.h"

void buildRotationMatrix(std::int32_t angleX, std::int32_t angleY, std::int32_t angleZ,
                         RotationMatrix& matrix) {
  const long double sa = sineTable[angleX], ca = sineTable[angleX + quarterTurn];
  const long double sb = sineTable[angleY], cb = sineTable[angleY + quarterTurn];
  const long double sc = sineTable[angleZ], cc = sineTable[angleZ + quarterTurn];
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

void rotatePoints(std::int32_t count, const RotationMatrix& matrix, const SpringVertex* source,
                  SpringVertex* destination) {
  // The elements stay floats in memory: the x87 multiplies by them directly, where nine
  // extended copies would not fit its registers.
  const float* m = matrix.m;
  for (std::int32_t i = 0; i < count; ++i) {
    const long double x = source[i].x, y = source[i].y, z = source[i].z;
    destination[i].x = static_cast<float>(((x * m[0]) + (y * m[3])) + (z * m[6]));
    destination[i].y = static_cast<float>(((x * m[1]) + (y * m[4])) + (z * m[7]));
    destination[i].z = static_cast<float>(((x * m[2]) + (y * m[5])) + (z * m[8]));
  }
}
