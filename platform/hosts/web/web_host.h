#pragma once

#include <memory>

#include "platform/automation/settings.h"
#include "platform/host.h"

namespace pc {

// The emulated screen on the page the program runs in, the page's keys as the PC's.
// `scripted`: driven by the key script alone, on the virtual clock of the none host
// (MODE13_CLOCK, MODE13_FRAME_MS), the page still showing every refresh.
std::unique_ptr<Host> openWebHost(const Settings& settings, bool scripted);

}  // namespace pc
