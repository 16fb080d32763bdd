#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine/engine_types.h"

// The per-vertex and per-face stages compute in double, several elements per register, and
// keep a double result only where it provably rounds to what the extended-precision
// computation stores. For a double result r and a bound b that covers both |r - exact| and
// |x87 result - exact|, every value within b of r must round, in the current mode, to one
// and the same float (or integer): the two ends r - b and r + b are converted and compared.
// A conversion is monotonic, so then the x87 result, which lies between the ends, rounds to
// that value too. An element that fails is recomputed by its stage's extended function.
//
// Error model of the bounds, in either rounding mode: one double operation errs by at most
// u = 2^-52 of its result (half that to nearest), one x87 operation by 2^-63 of its result.
// For finite float inputs no double intermediate of these stages comes near the double
// format's overflow or underflow, so the model holds; an infinity or a NaN among the inputs
// gives a NaN or an infinite bound, which fails every check. Each bound also covers the
// rounding of r - b and r + b themselves, at most u |r +- b| each.
//
// A register holds four doubles where the compiler targets AVX, else two (SSE2); the
// floats and 32-bit integers made from them fill the lowest lanes of a 128-bit register.
// Arithmetic on Doubles is written with the operators, which give the packed instructions.

inline constexpr double doubleUlp = 0x1p-52;  // u

#if defined(__AVX__)
inline constexpr std::int32_t laneCount = 4;
using Doubles = __m256d;
inline Doubles splat(double value) { return _mm256_set1_pd(value); }
inline Doubles toDoubles(__m128 floats) { return _mm256_cvtps_pd(floats); }
inline __m128 toFloats(Doubles value) { return _mm256_cvtpd_ps(value); }
inline __m128i toInt32s(Doubles value) { return _mm256_cvtpd_epi32(value); }
inline Doubles squareRoot(Doubles value) { return _mm256_sqrt_pd(value); }
inline Doubles absolute(Doubles value) { return _mm256_andnot_pd(splat(-0.0), value); }
inline Doubles int32sToDoubles(__m128i value) { return _mm256_cvtepi32_pd(value); }
inline Doubles doublesOf(const double (&lanes)[4]) {
  return _mm256_set_pd(lanes[3], lanes[2], lanes[1], lanes[0]);
}
inline int zeroLanes(Doubles value) {
  return _mm256_movemask_pd(_mm256_cmp_pd(value, _mm256_setzero_pd(), _CMP_EQ_OQ));
}
#else
inline constexpr std::int32_t laneCount = 2;
using Doubles = __m128d;
inline Doubles splat(double value) { return _mm_set1_pd(value); }
inline Doubles toDoubles(__m128 floats) { return _mm_cvtps_pd(floats); }
inline __m128 toFloats(Doubles value) { return _mm_cvtpd_ps(value); }
inline __m128i toInt32s(Doubles value) { return _mm_cvtpd_epi32(value); }
inline Doubles squareRoot(Doubles value) { return _mm_sqrt_pd(value); }
inline Doubles absolute(Doubles value) { return _mm_andnot_pd(splat(-0.0), value); }
inline Doubles int32sToDoubles(__m128i value) { return _mm_cvtepi32_pd(value); }
inline Doubles doublesOf(const double (&lanes)[2]) { return _mm_set_pd(lanes[1], lanes[0]); }
inline int zeroLanes(Doubles value) {
  return _mm_movemask_pd(_mm_cmpeq_pd(value, _mm_setzero_pd()));
}
#endif

inline constexpr int allLanes = (1 << laneCount) - 1;

// One coordinate of laneCount points per register, the first point in lane 0.
struct PointLanes {
  Doubles x, y, z;
};

// The points pointAt(0) to pointAt(laneCount - 1), one a lane.
template <typename PointAt>
inline PointLanes loadPoints(PointAt pointAt) {
  __m128 xy[laneCount / 2], z[laneCount / 2];
#pragma GCC unroll 4
  for (std::int32_t k = 0; k < laneCount / 2; ++k) {
    const SpringVertex &first = pointAt(2 * k), &second = pointAt(2 * k + 1);
    const __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&first));
    xy[k] = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(&second));
    z[k] = _mm_unpacklo_ps(_mm_load_ss(&first.z), _mm_load_ss(&second.z));
  }
#if defined(__AVX__)
  return {toDoubles(_mm_shuffle_ps(xy[0], xy[1], _MM_SHUFFLE(2, 0, 2, 0))),
          toDoubles(_mm_shuffle_ps(xy[0], xy[1], _MM_SHUFFLE(3, 1, 3, 1))),
          toDoubles(_mm_movelh_ps(z[0], z[1]))};
#else
  const __m128 xxyy = _mm_shuffle_ps(xy[0], xy[0], _MM_SHUFFLE(3, 1, 2, 0));
  return {toDoubles(xxyy), toDoubles(_mm_movehl_ps(xxyy, xxyy)), toDoubles(z[0])};
#endif
}

// laneCount points that follow each other from first on.
inline PointLanes loadConsecutivePoints(const SpringVertex* first) {
  return loadPoints([first](std::int32_t k) -> const SpringVertex& { return first[k]; });
}

// Lanes 0 to laneCount - 1 of three float registers into laneCount points from first on.
inline void storeConsecutivePoints(__m128 x, __m128 y, __m128 z, SpringVertex* first) {
  const __m128 xyLow = _mm_unpacklo_ps(x, y);
  _mm_storel_pi(reinterpret_cast<__m64*>(&first[0]), xyLow);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&first[1]), xyLow);
  _mm_store_ss(&first[0].z, z);
  _mm_store_ss(&first[1].z, _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
#if defined(__AVX__)
  const __m128 xyHigh = _mm_unpackhi_ps(x, y);
  _mm_storel_pi(reinterpret_cast<__m64*>(&first[2]), xyHigh);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&first[3]), xyHigh);
  _mm_store_ss(&first[2].z, _mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 2, 2, 2)));
  _mm_store_ss(&first[3].z, _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 3, 3)));
#endif
}

// laneCount results into the points from destination on, where the points they are made
// from, from sources on, may be the same: a lane whose bit in settled is clear is then
// recomputed as exact(original point, lane), from a copy taken before the stores.
template <typename Exact>
inline void storeSettledPoints(__m128 x, __m128 y, __m128 z, int settled,
                               const SpringVertex* sources, SpringVertex* destination,
                               Exact exact) {
  if (settled == allLanes) [[likely]] {
    storeConsecutivePoints(x, y, z, destination);
    return;
  }
  SpringVertex originals[laneCount];
  for (std::int32_t k = 0; k < laneCount; ++k) originals[k] = sources[k];
  storeConsecutivePoints(x, y, z, destination);
  for (std::int32_t k = 0; k < laneCount; ++k)
    if ((settled >> k & 1) == 0) destination[k] = exact(originals[k], k);
}

// Bit k set where every value within bound of lane k of r rounds to one nonzero float,
// given in rounded. A zero is never settled: its sign may differ.
inline int settledFloats(Doubles r, Doubles bound, __m128& rounded) {
  const __m128 low = toFloats(r - bound);
  const __m128 high = toFloats(r + bound);
  const __m128 same = _mm_and_ps(_mm_cmpeq_ps(low, high), _mm_cmpneq_ps(low, _mm_setzero_ps()));
  rounded = low;
  return _mm_movemask_ps(same) & allLanes;
}

// As settledFloats, and also settled where r is an exact zero: for stages where a zero
// result in double can only come from an exact zero factor, which the x87 multiplies
// into the same signed zero.
inline int settledFloatsOrExactZeros(Doubles r, Doubles bound, __m128& rounded) {
  return settledFloats(r, bound, rounded) | zeroLanes(r);
}

// Lanes all ones where every value within bound of lane k of r rounds to one integer,
// given in rounded; masks of several results are combined with _mm_and_si128 and read by
// settledLanes. The integer indefinite 0x80000000 (a NaN, or a value out of range) never
// settles, so an end out of range cannot pass as a match.
inline __m128i settledInt32s(Doubles r, Doubles bound, __m128i& rounded) {
  const __m128i low = toInt32s(r - bound);
  const __m128i high = toInt32s(r + bound);
  rounded = low;
  return _mm_andnot_si128(_mm_cmpeq_epi32(low, _mm_set1_epi32(INT32_MIN)),
                          _mm_cmpeq_epi32(low, high));
}

// Bit k set where lane k of a mask of settledInt32s is all ones.
inline int settledLanes(__m128i mask) {
  return _mm_movemask_ps(_mm_castsi128_ps(mask)) & allLanes;
}

// Between elements of three or four 32-bit values (x, y, z and w), one element a register,
// and lanes, one value a register: lane k of x is lane 0 of element k, and so on. Where
// an element has three values, its fourth lane is left undefined.
inline void elementsToLanes(const __m128i (&elements)[laneCount], __m128i& x, __m128i& y,
                            __m128i& z) {
#if defined(__AVX__)
  const __m128i low01 = _mm_unpacklo_epi32(elements[0], elements[1]);   // x0 x1 y0 y1
  const __m128i low23 = _mm_unpacklo_epi32(elements[2], elements[3]);   // x2 x3 y2 y3
  const __m128i high01 = _mm_unpackhi_epi32(elements[0], elements[1]);  // z0 z1 . .
  const __m128i high23 = _mm_unpackhi_epi32(elements[2], elements[3]);  // z2 z3 . .
  x = _mm_unpacklo_epi64(low01, low23);
  y = _mm_unpackhi_epi64(low01, low23);
  z = _mm_unpacklo_epi64(high01, high23);
#else
  x = _mm_unpacklo_epi32(elements[0], elements[1]);
  y = _mm_srli_si128(x, 8);
  z = _mm_unpackhi_epi32(elements[0], elements[1]);
#endif
}

inline void elementsToLanes(const __m128 (&elements)[laneCount], __m128& x, __m128& y,
                            __m128& z, __m128& w) {
#if defined(__AVX__)
  x = elements[0], y = elements[1], z = elements[2], w = elements[3];
  _MM_TRANSPOSE4_PS(x, y, z, w);
#else
  x = _mm_unpacklo_ps(elements[0], elements[1]);
  y = _mm_movehl_ps(x, x);
  z = _mm_unpackhi_ps(elements[0], elements[1]);
  w = _mm_movehl_ps(z, z);
#endif
}

inline void lanesToElements(__m128 x, __m128 y, __m128 z, __m128 w,
                            __m128 (&elements)[laneCount]) {
#if defined(__AVX__)
  _MM_TRANSPOSE4_PS(x, y, z, w);
  elements[0] = x, elements[1] = y, elements[2] = z, elements[3] = w;
#else
  const __m128 xy = _mm_unpacklo_ps(x, y), zw = _mm_unpacklo_ps(z, w);
  elements[0] = _mm_movelh_ps(xy, zw);
  elements[1] = _mm_movehl_ps(zw, xy);
#endif
}

// Lane k of a register of 32-bit integers.
inline std::int32_t int32Lane(__m128i value, std::int32_t k) {
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), value);
  return lanes[k];
}
