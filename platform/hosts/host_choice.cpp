// The hosts of a program that shows a screen: none, the terminal and the window.

#include "platform/host_choice.h"

#include "platform/hosts/host_chooser.h"
#include "platform/hosts/window/host_sdl.h"

namespace pc {

std::unique_ptr<Host> openHost(const Settings& settings) {
  return chooseHost(settings, openWindowHost);
}

void textFontLoaded(const FontMemory& font, const Settings& settings) {
  loadFontOnConsole(font, settings);
}

}  // namespace pc
