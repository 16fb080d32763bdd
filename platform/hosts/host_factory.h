#pragma once

#include <memory>
#include <stdexcept>

#include "platform/host.h"
#include "platform/settings.h"

namespace pc {

class HostUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host MODE13_DISPLAY names; unset, a window where a graphical display can be
// opened, else the terminal where standard input and output are terminals. Throws
// HostUnavailable with a one-line reason.
std::unique_ptr<Host> openHost(const Settings& settings);

}  // namespace pc
