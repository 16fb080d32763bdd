/*
 * Takes seconds and milliseconds from a single clock reading, so they cannot come from two
 * different moments; 01:00:00.250 local time gives 3600250.
 */
#include "platform/posix/local_clock.h"

#include <chrono>
#include <ctime>

namespace pc {

std::int64_t localMsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * std::int64_t{1000} + ms;
}

}  // namespace pc
