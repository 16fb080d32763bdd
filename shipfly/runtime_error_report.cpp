/*
 * Prints the number padded to three digits, then exits; std::exit flushes the buffered line.
 */
#include "shipfly/runtime_error_report.h"

#include <cstdio>
#include <cstdlib>

void stopWithRuntimeError(int errorNumber, std::string_view place) {
  std::printf("Runtime error %03d at %.*s.\n", errorNumber, static_cast<int>(place.size()),
              place.data());
  std::exit(errorNumber);
}
