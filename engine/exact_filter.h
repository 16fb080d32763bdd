#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "engine/engine_types.h"

// The per-vertex and per-face stages compute in double, two elements per SSE2 register, and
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

inline constexpr double doubleUlp = 0x1p-52;  // u

struct PointPair {  // one coordinate of two points per register, the first in lane 0
  __m128d x, y, z;
};

inline PointPair loadPointPair(const SpringVertex& first, const SpringVertex& second) {
  const __m128 firstXY = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&first));
  const __m128 bothXY = _mm_loadh_pi(firstXY, reinterpret_cast<const __m64*>(&second));
  const __m128 xxyy = _mm_shuffle_ps(bothXY, bothXY, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128 zz = _mm_unpacklo_ps(_mm_load_ss(&first.z), _mm_load_ss(&second.z));
  return {_mm_cvtps_pd(xxyy), _mm_cvtps_pd(_mm_movehl_ps(xxyy, xxyy)), _mm_cvtps_pd(zz)};
}

// Lanes 0 and 1 of three float registers into two points.
inline void storePointPair(__m128 x, __m128 y, __m128 z, SpringVertex& first,
                           SpringVertex& second) {
  const __m128 xy = _mm_unpacklo_ps(x, y);
  _mm_storel_pi(reinterpret_cast<__m64*>(&first), xy);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&second), xy);
  _mm_store_ss(&first.z, z);
  _mm_store_ss(&second.z, _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
}

inline __m128d absolute(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// Bit k set where every value within bound of lane k of r rounds to one nonzero float,
// given in rounded. A zero is never settled: its sign may differ.
inline int settledFloats(__m128d r, __m128d bound, __m128& rounded) {
  const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(r, bound));
  const __m128 high = _mm_cvtpd_ps(_mm_add_pd(r, bound));
  const __m128 same = _mm_and_ps(_mm_cmpeq_ps(low, high), _mm_cmpneq_ps(low, _mm_setzero_ps()));
  rounded = low;
  return _mm_movemask_ps(same) & 3;
}

// As settledFloats, and also settled where r is an exact zero: for stages where a zero
// result in double can only come from an exact zero factor, which the x87 multiplies
// into the same signed zero.
inline int settledFloatsOrExactZeros(__m128d r, __m128d bound, __m128& rounded) {
  return settledFloats(r, bound, rounded) | (_mm_movemask_pd(_mm_cmpeq_pd(r, _mm_setzero_pd())));
}

// Lanes 0 and 1 all ones where every value within bound of lane k of r rounds to one
// integer, given in rounded (lanes 0 and 1); masks of several results are combined with
// _mm_and_si128 and read by settledLanes. The integer indefinite 0x80000000 (a NaN, or a
// value out of range) never settles, so an end out of range cannot pass as a match.
inline __m128i settledInt32s(__m128d r, __m128d bound, __m128i& rounded) {
  const __m128i low = _mm_cvtpd_epi32(_mm_sub_pd(r, bound));
  const __m128i high = _mm_cvtpd_epi32(_mm_add_pd(r, bound));
  rounded = low;
  return _mm_andnot_si128(_mm_cmpeq_epi32(low, _mm_set1_epi32(INT32_MIN)),
                          _mm_cmpeq_epi32(low, high));
}

// Bit k set where lane k (0 or 1) of a mask of settledInt32s is all ones.
inline int settledLanes(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)) & 3; }
