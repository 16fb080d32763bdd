#pragma once

#include <memory>

#include "platform/host.h"

namespace pc {

// A window on the graphical display. Throws HostUnavailable when none can be opened.
std::unique_ptr<Host> openWindowHost();

}  // namespace pc
