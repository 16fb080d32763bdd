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

struct MatrixColumn {  // one column's elements, each in both lanes
  __m128d row0, row1, row2;
};

// One coordinate of two rotated points, (x a + y b) + z c. Each product of two floats is
// exact in double as in the x87 (48 bits), so the two additions err by at most 2u T, T the
// sum of the products' magnitudes; with the x87's share (2 * 2^-63 T) and the rounding of
// the interval's ends (u of |result| <= T each), 4u T bounds the result. The bound used,
// 4u (|x| + |y| + |z|) times the largest element's magnitude, is at least that.
inline int rotatedCoordinate(const PointPair& p, const MatrixColumn& column, __m128d bound,
                             __m128& rounded) {
  const __m128d xy = _mm_add_pd(_mm_mul_pd(p.x, column.row0), _mm_mul_pd(p.y, column.row1));
  return settledFloats(_mm_add_pd(xy, _mm_mul_pd(p.z, column.row2)), bound, rounded);
}

}  // namespace

void rotatePoints(std::int32_t count, const RotationMatrix& matrix, const SpringVertex* source,
                  SpringVertex* destination) {
  const float* m = matrix.m;
  MatrixColumn columns[3];
  for (int j = 0; j < 3; ++j)
    columns[j] = {_mm_set1_pd(m[j]), _mm_set1_pd(m[3 + j]), _mm_set1_pd(m[6 + j])};
  double largest = 0;
  for (int e = 0; e < 9; ++e) largest = std::fmax(largest, std::fabs(m[e]));
  const __m128d relative = _mm_set1_pd(largest * (4 * doubleUlp));
  std::int32_t i = 0;
  for (; i + 1 < count; i += 2) {
    const SpringVertex first = source[i], second = source[i + 1];  // destination may be source
    const PointPair p = loadPointPair(first, second);
    const __m128d bound = _mm_mul_pd(
        _mm_add_pd(_mm_add_pd(absolute(p.x), absolute(p.y)), absolute(p.z)), relative);
    __m128 x, y, z;
    const int settled = rotatedCoordinate(p, columns[0], bound, x) &
                        rotatedCoordinate(p, columns[1], bound, y) &
                        rotatedCoordinate(p, columns[2], bound, z);
    storePointPair(x, y, z, destination[i], destination[i + 1]);
    if (settled != 3) [[unlikely]] {
      if ((settled & 1) == 0) destination[i] = exactRotatedPoint(first, matrix);
      if ((settled & 2) == 0) destination[i + 1] = exactRotatedPoint(second, matrix);
    }
  }
  if (i < count) destination[i] = exactRotatedPoint(source[i], matrix);
}
