#include "engine/rotation.h"

#include <cmath>

#include "engine/exact_filter.h"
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

SpringVertex exactRotatedPoint(const SpringVertex& p, const RotationMatrix& matrix) {
  // The elements stay floats in memory: the x87 multiplies by them directly, where nine
  // extended copies would not fit its registers.
  const float* m = matrix.m;
  const long double x = p.x, y = p.y, z = p.z;
  return {static_cast<float>(((x * m[0]) + (y * m[3])) + (z * m[6])),
          static_cast<float>(((x * m[1]) + (y * m[4])) + (z * m[7])),
          static_cast<float>(((x * m[2]) + (y * m[5])) + (z * m[8]))};
}

namespace {

struct MatrixColumn {  // one column's elements, each in every lane
  Doubles row0, row1, row2;
};

// One coordinate of laneCount rotated points, (x a + y b) + z c. Each product of two floats
// is exact in double as in the x87 (48 bits), so the two additions err by at most 2u T, T
// the sum of the products' magnitudes; with the x87's share (2 * 2^-63 T) and the rounding
// of the interval's ends (u of |result| <= T each), 4u T bounds the result. The bound used,
// 4u (|x| + |y| + |z|) times the largest element's magnitude, is at least that.
inline int rotatedCoordinate(const PointLanes& p, const MatrixColumn& column, Doubles bound,
                             __m128& rounded) {
  const Doubles xy = (p.x * column.row0) + (p.y * column.row1);
  return settledFloats(xy + (p.z * column.row2), bound, rounded);
}

}  // namespace

void rotatePoints(std::int32_t count, const RotationMatrix& matrix, const SpringVertex* source,
                  SpringVertex* destination) {
  const float* m = matrix.m;
  MatrixColumn columns[3];
  for (int j = 0; j < 3; ++j) columns[j] = {splat(m[j]), splat(m[3 + j]), splat(m[6 + j])};
  double largest = 0;
  for (int e = 0; e < 9; ++e) largest = std::fmax(largest, std::fabs(m[e]));
  const Doubles relative = splat(largest * (4 * doubleUlp));
  std::int32_t i = 0;
  for (; i + laneCount <= count; i += laneCount) {
    const PointLanes p = loadConsecutivePoints(source + i);
    const Doubles bound = ((absolute(p.x) + absolute(p.y)) + absolute(p.z)) * relative;
    __m128 x, y, z;
    const int settled = rotatedCoordinate(p, columns[0], bound, x) &
                        rotatedCoordinate(p, columns[1], bound, y) &
                        rotatedCoordinate(p, columns[2], bound, z);
    storeSettledPoints(x, y, z, settled, source + i, destination + i,
                       [&](const SpringVertex& point, std::int32_t) {
                         return exactRotatedPoint(point, matrix);
                       });
  }
  for (; i < count; ++i) destination[i] = exactRotatedPoint(source[i], matrix);
}
