#pragma once

#include <cstdint>

#include "platform/pc/dos_time.h"

namespace pc {

// The BIOS clock counts ticks of the timer's 1193182 Hz divided by 65536 (about 18.2 a
// second) since midnight; DOS reports the tick count as hours, minutes, seconds and
// hundredths.
constexpr std::int64_t timerHz = 1193182;
constexpr std::int64_t ticksPerDay = 0x1800B0;  // where the BIOS count rolls over
constexpr std::int64_t msPerDay = 86400000;

// The tick count at a clock time: the first tick at or after it.
std::int64_t ticksAtMs(std::int64_t msSinceMidnight);
DosTime dosTimeOfTicks(std::int64_t ticks);

}  // namespace pc
