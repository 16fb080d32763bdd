#pragma once

#include <memory>

#include "platform/host.h"

namespace pc {

// The terminal on standard input and output: the text mode is the terminal itself,
// mode 0x13 is drawn in half blocks on the alternate screen, the keys come from the
// terminal's input. Throws HostUnavailable when they are not terminals.
std::unique_ptr<Host> openTerminalHost();

}  // namespace pc
