#pragma once

// What the machine needs of its hosts. The core knows none of them: each program is
// linked with exactly one host choice, which defines these and is the one place that
// names the hosts.

#include <memory>

#include "platform/automation/settings.h"
#include "platform/host.h"
#include "platform/pc/font_memory.h"

namespace pc {

// Defined at link time: hosts/host_choice.cpp, or hosts/text_host_choice.cpp (no window).

// The host MODE13_DISPLAY names, or the one chosen where it is unset. Throws
// HostUnavailable with a one-line reason.
std::unique_ptr<Host> openHost(const Settings& settings);

// A font was loaded into block 0: where the display may be a console, the console takes
// the font too. Needs no open host.
void textFontLoaded(const FontMemory& font, const Settings& settings);

}  // namespace pc
