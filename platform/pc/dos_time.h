#pragma once

namespace pc {

// The time of day as DOS reports it.
struct DosTime {
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};

}  // namespace pc
