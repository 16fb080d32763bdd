#pragma once

#include <memory>

#include "platform/automation/settings.h"
#include "platform/host.h"
#include "platform/pc/font_memory.h"

namespace pc {

using HostOpener = std::unique_ptr<Host> (*)();

// The host MODE13_DISPLAY names; unset, a window where a graphical display can be opened,
// else the terminal where standard input and output are terminals. openWindow is null
// in a program built without the window host. Throws HostUnavailable.
std::unique_ptr<Host> chooseHost(const Settings& settings, HostOpener openWindow);

// Whether the Linux console takes a font loaded into block 0: not when the display is
// elsewhere, nowhere (none) or in a window.
bool consoleTakesFonts(DisplayChoice display);
void loadFontOnConsole(const FontMemory& font, const Settings& settings);

}  // namespace pc
