#pragma once

#include <cstdint>
#include <string>

#include "platform/capture/screen_image.h"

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

enum class ColourPlane { foreground, background };

// The SGR parameters that set one plane's colour ("38;2;r;g;b", "48;5;n").
void appendColourParameters(std::string& out, ColourPlane plane, TerminalColour colour,
                            ColourDepth depth);
// How many characters appendColourParameters appends (the same for either plane).
std::size_t colourParametersLength(TerminalColour colour, ColourDepth depth);

}  // namespace pc
