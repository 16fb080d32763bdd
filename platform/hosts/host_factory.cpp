#include "platform/hosts/host_factory.h"

#include <unistd.h>

#include "platform/hosts/none_host.h"
#include "platform/hosts/terminal_host.h"
#include "platform/hosts/window_host_sdl.h"

namespace pc {

std::unique_ptr<Host> openHost(const Settings& settings) {
  switch (settings.display) {
    case DisplayChoice::none:
      return std::make_unique<NoneHost>(settings.clockStartMs, settings.frameMs);
    case DisplayChoice::window:
      return openWindowHost();
    case DisplayChoice::terminal:
      return openTerminalHost();
    case DisplayChoice::automatic:
      break;
  }
  try {
    return openWindowHost();
  } catch (const HostUnavailable&) {
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    try {
      return openTerminalHost();
    } catch (const HostUnavailable&) {
    }
  }
  throw HostUnavailable(
      "no display: no graphical display can be opened and standard input and output are not "
      "both terminals (set MODE13_DISPLAY to window, terminal or none)");
}

}  // namespace pc
