#include "engine/raster_steps.h"

#if MODE13_PORTABLE_EXTENDED

namespace {

bool towardZero() { return currentRounding() == Rounding::towardZero; }

// Toward zero, where the bound straddles a float or an integer: of the two conversions of
// the bound's ends, adjacent, the result is the one further from zero where the exact
// product a (leading + rest) reaches it, else the nearer (engine/settled_double.h). The
// quotient 1/n rounded down lies a hair below the exact one, so d / n landing on a float or
// an integer, as it often does, lands here.
template <typename Value>
bool straddledTowardZero(double product, Value low, Value high, double a,
                         const StepDivisor& perStep, Value& step) {
  const Value far = product > 0 ? high : low, near = product > 0 ? low : high;
  const int sign = signAgainst(a, perStep.leading, a * perStep.rest, static_cast<double>(far));
  if (sign == 0) return false;
  step = (sign > 0) == (product > 0) ? far : near;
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
  if (high - low == 1 && low != INT32_MIN && std::fabs(product) < 0x1p40 && towardZero() &&
      exactDifference(to, from) && straddledTowardZero(product, low, high, scaled, perStep, step))
    return step;
  return roundToInt32(((Extended(to) - from) * (Extended(perStep.leading) + perStep.rest)) * scale);
}

float unsettledFloatStep(float to, float from, const StepDivisor& perStep) {
  const double difference = static_cast<double>(to) - from;
  const double product = difference * perStep.leading;
  const double bound = boundOf(product);
  const float low = static_cast<float>(product - bound);
  const float high = static_cast<float>(product + bound);
  float step;
  if (low != 0 && high != 0 && towardZero() && exactDifference(to, from) &&
      straddledTowardZero(product, low, high, difference, perStep, step))
    return step;
  return static_cast<float>((Extended(to) - from) * (Extended(perStep.leading) + perStep.rest));
}

#endif
