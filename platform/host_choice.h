#pragma once

// What the machine needs of its hosts. The core knows none of them: each program is
// linked with exactly one host choice (platform/hosts/host_choice.cpp, or
// text_host_choice.cpp for a program that never shows a screen), which defines these
// and is the one place that names the hosts.

#include <memory>

#include "platform/font_memory.h"
#include "platform/host.h"
#include "platform/settings.h"

namespace pc {

// The host MODE13_DISPLAY names, or the one chosen where it is unset. Throws
// HostUnavailable with a one-line reason.
std::unique_ptr<Host> openHost(const Settings& settings);

// A font was loaded into block 0: where the display may be a console, the console takes
// the font too. Needs no open host.
void textFontLoaded(const FontMemory& font, const Settings& settings);

}  // namespace pc
