#pragma once

// The rounding mode the program runs in: to nearest (springlit) or toward zero
// (springnormal). A program sets it once at its start with setProgramRounding, and tests set
// it and put the previous one back; the engine reads it with programRounding.
//
// In the ordinary builds the mode is the processor's own, set with fesetround, and every
// float and double operation follows it. With MODE13_ROUNDING_BY_HAND (WebAssembly, whose
// arithmetic only rounds to nearest, or forced on x86-64) the mode is kept here, the
// processor stays at nearest, and the engine rounds toward zero by hand where the mode says
// so (engine/rounding_by_hand.h).

#include <cstdint>

enum class Rounding : std::uint8_t { toNearestEven, towardZero };

#if MODE13_ROUNDING_BY_HAND

inline constexpr bool roundingByHand = true;
inline Rounding programRoundingMode = Rounding::toNearestEven;

inline void setProgramRounding(Rounding rounding) { programRoundingMode = rounding; }
inline Rounding programRounding() { return programRoundingMode; }

#else

#include <cfenv>

inline constexpr bool roundingByHand = false;

inline void setProgramRounding(Rounding rounding) {
  std::fesetround(rounding == Rounding::towardZero ? FE_TOWARDZERO : FE_TONEAREST);
}
inline Rounding programRounding() {
  return std::fegetround() == FE_TOWARDZERO ? Rounding::towardZero : Rounding::toNearestEven;
}

#endif
