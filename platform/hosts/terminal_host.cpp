#include "platform/hosts/terminal_host.h"

#include "platform/hosts/host_factory.h"

namespace pc {

std::unique_ptr<Host> openTerminalHost() {
  throw HostUnavailable("the terminal display is not available yet");
}

}  // namespace pc
