// The hosts without the window: none and the terminal, and the console for fonts. For a
// program that never shows a screen of its own, and for every program of a build without
// the window host. No window library is linked.

#include "platform/host_choice.h"

#include "platform/hosts/host_chooser.h"

namespace pc {

std::unique_ptr<Host> openHost(const Settings& settings) { return chooseHost(settings, nullptr); }

void textFontLoaded(const FontMemory& font, const Settings& settings) {
  loadFontOnConsole(font, settings);
}

}  // namespace pc
