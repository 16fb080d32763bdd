#pragma once

#include <string>

#include "platform/pc/video_adapter.h"

namespace pc {

// The window's screenshot key: the screen as the captures show it (mode 0x13 as an
// indexed PNG through the DAC, the text mode rendered) in `<program>-NNN.png` in the
// folder, the first number that names nothing, even with other programs writing
// theirs at the same time. Returns the path; throws std::runtime_error when it cannot be written.
std::string writeScreenshot(const VideoAdapter& adapter, const std::string& program,
                            const std::string& folder = ".");

}  // namespace pc
