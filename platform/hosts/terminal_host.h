#pragma once

#include <memory>

#include "platform/host.h"

namespace pc {

// The terminal on standard input and output. Throws HostUnavailable when they are not
// terminals.
std::unique_ptr<Host> openTerminalHost();

}  // namespace pc
