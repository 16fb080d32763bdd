#pragma once

#include <cstdint>

namespace pc {

// Milliseconds since local midnight on the system clock: the clock of the live hosts.
std::int64_t localMsSinceMidnight();

}  // namespace pc
