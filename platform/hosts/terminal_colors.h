#pragma once

#include <cstdint>
#include <string>

#include "platform/screen_image.h"

namespace pc {

enum class ColourDepth { trueColour, palette256 };

// True colour where COLORTERM says so ("truecolor" or "24bit"; null: unset), else the
// 256-colour palette.
ColourDepth colourDepthOf(const char* colorterm);

// The nearest entry of the 256-colour palette's colour cube and grey ramp (16 to 255;
// the first 16 differ from terminal to terminal). Ties go to the lower index.
std::uint8_t nearestPaletteColour(Rgb8 colour);

// A colour as the terminal is told it: 0xRRGGBB in true colour, the palette index in
// 256 colours. Two colours the terminal shows alike compare equal.
struct TerminalColour {
  std::uint32_t value = 0;
  bool operator==(const TerminalColour&) const = default;
};

TerminalColour terminalColour(Rgb8 colour, ColourDepth depth);

// The SGR sequence for this foreground and background.
void appendColours(std::string& out, TerminalColour foreground, TerminalColour background,
                   ColourDepth depth);

}  // namespace pc
