// The host of every program in the browser: the page. MODE13_DISPLAY=none runs it on the
// key script and the virtual clock alone; the page has no terminal, and no console takes
// fonts.

#include "platform/host_choice.h"

#include "platform/hosts/web/web_host.h"

namespace pc {

std::unique_ptr<Host> openHost(const Settings& settings) {
  if (settings.display == DisplayChoice::terminal)
    throw HostUnavailable("no terminal in the browser: the page is the display");
  return openWebHost(settings, settings.display == DisplayChoice::none);
}

void textFontLoaded(const FontMemory&, const Settings&) {}

}  // namespace pc
