#include "platform/hosts/terminal/colors.h"

#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int firstCubeIndex = 16;
constexpr int firstGreyIndex = 232;

int distance(Rgb8 a, int red, int green, int blue) {
  const int dr = a.red - red, dg = a.green - green, db = a.blue - blue;
  return dr * dr + dg * dg + db * db;
}

std::size_t digits(std::uint32_t value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

int nearestCubeLevel(int component) {
  int best = 0;
  for (int level = 1; level < 6; ++level)
    if (std::abs(component - cubeLevels[level]) < std::abs(component - cubeLevels[best]))
      best = level;
  return best;
}

}  // namespace

ColourDepth colourDepthOf(const char* colorterm) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourDepth::trueColour;
  return ColourDepth::palette256;
}

std::uint8_t nearestPaletteColour(Rgb8 colour) {
  // The cube's distance is a sum over the components, so its nearest entry takes the
  // nearest level of each; the ramp's 24 greys are few enough to try.
  const int r = nearestCubeLevel(colour.red), g = nearestCubeLevel(colour.green),
            b = nearestCubeLevel(colour.blue);
  int best = firstCubeIndex + 36 * r + 6 * g + b;
  int bestDistance = distance(colour, cubeLevels[r], cubeLevels[g], cubeLevels[b]);
  for (int grey = 0; grey < 24; ++grey) {
    const int level = 8 + 10 * grey;
    if (const int d = distance(colour, level, level, level); d < bestDistance) {
      best = firstGreyIndex + grey;
      bestDistance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

TerminalColour terminalColour(Rgb8 colour, ColourDepth depth) {
  if (depth == ColourDepth::palette256) return {nearestPaletteColour(colour)};
  return {static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue)};
}

void appendColourParameters(std::string& out, ColourPlane plane, TerminalColour colour,
                            ColourDepth depth) {
  out += plane == ColourPlane::foreground ? "38;" : "48;";
  if (depth == ColourDepth::palette256) {
    out += "5;" + std::to_string(colour.value);
    return;
  }
  out += "2;" + std::to_string(colour.value >> 16) + ';' +
         std::to_string((colour.value >> 8) & 0xFF) + ';' + std::to_string(colour.value & 0xFF);
}

std::size_t colourParametersLength(TerminalColour colour, ColourDepth depth) {
  constexpr std::size_t planeAndKind = 5;  // "38;5;", "48;2;"
  if (depth == ColourDepth::palette256) return planeAndKind + digits(colour.value);
  return planeAndKind + digits(colour.value >> 16) + digits((colour.value >> 8) & 0xFF) +
         digits(colour.value & 0xFF) + 2;
}

}  // namespace pc
