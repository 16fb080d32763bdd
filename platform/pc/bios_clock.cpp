#include "platform/pc/bios_clock.h"

#include <algorithm>

namespace pc {

std::int64_t ticksAtMs(std::int64_t msSinceMidnight) {
  const std::int64_t ms = ((msSinceMidnight % msPerDay) + msPerDay) % msPerDay;
  // The count reads as the given time or the tick just after it, so a clock started at
  // 12:00:00.00 shows second 0 of 12:00. A day holds a tick and a half more than the
  // counter runs to before it rolls over.
  const std::int64_t msPerTickScaled = 65536 * 1000;
  return std::min((ms * timerHz + msPerTickScaled - 1) / msPerTickScaled, ticksPerDay - 1);
}

DosTime dosTimeOfTicks(std::int64_t ticks) {
  const std::int64_t hundredths = ticks * 65536 * 100 / timerHz;
  return {static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
          static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

}  // namespace pc
