#include "shipfly/random_source.h"

#include <random>

namespace {
std::mt19937 generator;
}  // namespace

void seedRandomSource(const pc::DosTime& time) {
  const auto hundredthsSinceMidnight = static_cast<std::uint32_t>(
      ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths);
  generator.seed(hundredthsSinceMidnight);
}

// The top byte of a uniform 32-bit draw is uniform over 0 to 255.
std::uint8_t nextRandomColour() { return static_cast<std::uint8_t>(generator() >> 24); }
