#include "platform/hosts/terminal/colors.h"

#include "platform/hosts/terminal/console_colours.h"
#include "platform/hosts/terminal/palette_256.h"

namespace pc {
namespace {

std::size_t digits(std::uint32_t value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

bool bright(TerminalColour colour) { return colour.value >= consoleBackgrounds; }

void appendConsoleParameters(std::string& out, ColourPlane plane, TerminalColour colour) {
  if (plane == ColourPlane::background) {
    out += '4';
  } else {
    out += bright(colour) ? "1;3" : "22;3";
  }
  out += static_cast<char>('0' + colour.value % consoleBackgrounds);
}

}  // namespace

TerminalColour terminalColour(Rgb8 colour, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::palette256:
      return {nearestPaletteColour(colour)};
    case ColourDepth::console16:
      return {nearestConsoleColour(colour, consoleColours)};
    case ColourDepth::trueColour:
      break;
  }
  return {static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue)};
}

bool showableAsBackground(TerminalColour colour, ColourDepth depth) {
  return depth != ColourDepth::console16 || !bright(colour);
}

void appendColourParameters(std::string& out, ColourPlane plane, TerminalColour colour,
                            ColourDepth depth) {
  if (depth == ColourDepth::console16) {
    appendConsoleParameters(out, plane, colour);
    return;
  }
  out += plane == ColourPlane::foreground ? "38;" : "48;";
  if (depth == ColourDepth::palette256) {
    out += "5;" + std::to_string(colour.value);
    return;
  }
  out += "2;" + std::to_string(colour.value >> 16) + ';' +
         std::to_string((colour.value >> 8) & 0xFF) + ';' + std::to_string(colour.value & 0xFF);
}

std::size_t colourParametersLength(ColourPlane plane, TerminalColour colour, ColourDepth depth) {
  if (depth == ColourDepth::console16) {
    if (plane == ColourPlane::background) return 2;  // "4n"
    return bright(colour) ? 4 : 5;                   // "1;3n", "22;3n"
  }
  constexpr std::size_t planeAndKind = 5;  // "38;5;", "48;2;"
  if (depth == ColourDepth::palette256) return planeAndKind + digits(colour.value);
  return planeAndKind + digits(colour.value >> 16) + digits((colour.value >> 8) & 0xFF) +
         digits(colour.value & 0xFF) + 2;
}

}  // namespace pc
