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
  const float* m = matrix.m;
  const long double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5],
                    m6 = m[6], m7 = m[7], m8 = m[8];
  for (std::int32_t i = 0; i < count; ++i) {
    const long double x = source[i].x, y = source[i].y, z = source[i].z;
    destination[i].x = static_cast<float>(((x * m0) + (y * m3)) + (z * m6));
    destination[i].y = static_cast<float>(((x * m1) + (y * m4)) + (z * m7));
    destination[i].z = static_cast<float>(((x * m2) + (y * m5)) + (z * m8));
  }
}
