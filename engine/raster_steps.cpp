#include "engine/raster_steps.h"

#include <bit>
#include <cmath>

#if MODE13_PORTABLE_EXTENDED

namespace {

bool towardZero() { return programRounding() == Rounding::towardZero; }

// Toward zero, where the bound straddles a float or an integer: of the two conversions of
// the bound's ends, adjacent, the result is the one further from zero where the exact
// product a (leading + rest) reaches it, else the nearer (engine/settled_double.h). The
// quotient 1/n rounded down lies a hair below the exact one, so d / n landing on a float or
// an integer, as it often does, lands here.
template <typename Value>
bool straddledTowardZero(double product, Value low, Value high, double a,
                         const StepDivisor& perStep, Value& step) {
  const Value far = product > 0 ? high : low, near = product > 0 ? low : high;
  const double c = a * perStep.rest;
  const int sign = signAgainst(a, perStep.leading, c, static_cast<double>(far), std::fabs(c));
  if (sign == 0) return false;
  step = (sign > 0) == (product > 0) ? far : near;
  return true;
}

// Half an extended ulp of t, 2^(e - 64) for 2^e <= |t| < 2^(e + 1).
double halfExtendedUlp(double t) {
  const auto exponentField = std::bit_cast<std::uint64_t>(t) >> 52 & 0x7FF;
  return std::bit_cast<double>((exponentField - 64) << 52);
}

// To nearest, where the bound straddles the half t = low + 1/2 between two integers: the
// extended product is rounded to 64 bits before its conversion, so it is t itself where the
// exact product lies within half an extended ulp of t (the conversion then takes the even
// integer), above t beyond that, below it below. The sides come from signAgainst, of x
// against t + h and t - h; +-1/2, where the ulps below and above t differ, goes the long way.
bool straddledToNearest(std::int32_t low, std::int32_t high, double a,
                        const StepDivisor& perStep, std::int32_t& step) {
  if (low == 0 || low == -1) return false;
  const double half = low + 0.5, h = halfExtendedUlp(half);
  const double c = a * perStep.rest, cMagnitude = std::fabs(c) + h;
  const int aboveUpper = signAgainst(a, perStep.leading, c - h, half, cMagnitude);
  const int aboveLower = signAgainst(a, perStep.leading, c + h, half, cMagnitude);
  if (aboveUpper == 0 || aboveLower == 0) return false;
  if (aboveUpper > 0)
    step = high;
  else if (aboveLower < 0)
    step = low;
  else
    step = low % 2 == 0 ? low : high;
  return true;
}

}  // namespace

std::int32_t unsettledRoundedStep(float to, float from, const StepDivisor& perStep, float scale) {
  const double scaled = (static_cast<double>(to) - from) * scale;
  const double product = scaled * perStep.leading;
  const double bound = boundOf(product);
  const std::int32_t low = roundDoubleToInt32(product - bound);
  const std::int32_t high = roundDoubleToInt32(product + bound);
  std::int32_t step;
  if (high - low == 1 && low != INT32_MIN && std::fabs(product) < 0x1p40 &&
      exactDifference(differenceOf(to, from)) &&
      (towardZero() ? straddledTowardZero(product, low, high, scaled, perStep, step)
                    : straddledToNearest(low, high, scaled, perStep, step)))
    return step;
  return roundToInt32(((Extended(to) - from) * (Extended(perStep.leading) + perStep.rest)) * scale);
}

float unsettledFloatStep(float to, float from, const StepDivisor& perStep) {
  const double difference = static_cast<double>(to) - from;
  const double product = difference * perStep.leading;
  const double bound = boundOf(product);
  const float low = floatInProgramMode(product - bound);
  const float high = floatInProgramMode(product + bound);
  float step;
  if (low != 0 && high != 0 && towardZero() && exactDifference(differenceOf(to, from)) &&
      straddledTowardZero(product, low, high, difference, perStep, step))
    return step;
  return static_cast<float>((Extended(to) - from) * (Extended(perStep.leading) + perStep.rest));
}

#endif
