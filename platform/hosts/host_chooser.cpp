#include "platform/hosts/host_chooser.h"

#include <unistd.h>

#include "platform/hosts/none_host.h"
#include "platform/hosts/terminal/console_font_linux.h"
#include "platform/hosts/terminal/host.h"

namespace pc {
namespace {

std::unique_ptr<Host> openWindowOrRefuse(HostOpener openWindow) {
  if (!openWindow) throw HostUnavailable("this program is built without the window display");
  return openWindow();
}

bool stdioAreTerminals() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

}  // namespace

std::unique_ptr<Host> chooseHost(const Settings& settings, HostOpener openWindow) {
  switch (settings.display) {
    case DisplayChoice::none:
      return std::make_unique<NoneHost>(settings.clockStartMs, settings.frameMs);
    case DisplayChoice::window:
      return openWindowOrRefuse(openWindow);
    case DisplayChoice::terminal:
      return openTerminalHost();
    case DisplayChoice::automatic:
      break;
  }
  if (openWindow) {
    try {
      return openWindow();
    } catch (const HostUnavailable&) {
    }
  }
  if (stdioAreTerminals()) {
    try {
      return openTerminalHost();
    } catch (const HostUnavailable&) {
    }
  }
  throw HostUnavailable(
      "no display: no graphical display can be opened and standard input and output are not "
      "both terminals (set MODE13_DISPLAY to window, terminal or none)");
}

bool consoleTakesFonts(DisplayChoice display) {
  return display == DisplayChoice::terminal || display == DisplayChoice::automatic;
}

void loadFontOnConsole(const FontMemory& font, const Settings& settings) {
  if (consoleTakesFonts(settings.display)) loadLinuxConsoleFont(font);
}

}  // namespace pc
