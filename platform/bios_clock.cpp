#include "platform/bios_clock.h"

#include <algorithm>

namespace pc {

std::int64_t ticksAtMs(std::int64_t msSinceMidnight) {
  const std::int64_t ms = ((msSinceMidnight % msPerDay) + msPerDay) % msPerDay;
  // A day holds a tick and a half more than the counter runs to before it rolls over.
  return std::min(ms * timerHz / (65536 * 1000), ticksPerDay - 1);
}

DosTime dosTimeOfTicks(std::int64_t ticks) {
  const std::int64_t hundredths = ticks * 65536 * 100 / timerHz;
  return {static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
          static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

}  // namespace pc
