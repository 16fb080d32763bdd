#include "platform/hosts/window_host_sdl.h"

#include "platform/hosts/host_factory.h"

namespace pc {

std::unique_ptr<Host> openWindowHost() { throw HostUnavailable("no window host yet"); }

}  // namespace pc
