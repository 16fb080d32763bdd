#include "platform/hosts/terminal/console_colours.h"

#include "platform/hosts/terminal/colour_distance.h"

namespace pc {
namespace {

constexpr Rgb8 colours[consoleColours] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},   {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},  {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255}};

std::int64_t strayOf(Rgb8 upper, Rgb8 lower, ConsoleCell cell) {
  return colourDistance(upper, colours[cell.upper]) + colourDistance(lower, colours[cell.lower]);
}

}  // namespace

Rgb8 consoleColour(int index) { return colours[index]; }

std::uint8_t nearestConsoleColour(Rgb8 colour, int count) {
  const DistanceFrom distanceFrom(colour);
  int best = 0;
  std::int64_t bestDistance = distanceFrom.to(colours[0]);
  for (int index = 1; index < count; ++index)
    if (const std::int64_t distance = distanceFrom.to(colours[index]); distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  return static_cast<std::uint8_t>(best);
}

ConsoleCell consoleCell(Rgb8 upper, Rgb8 lower) {
  const std::uint8_t upperNearest = nearestConsoleColour(upper, consoleColours);
  const std::uint8_t lowerNearest = nearestConsoleColour(lower, consoleColours);
  if (upperNearest == lowerNearest || upperNearest < consoleBackgrounds ||
      lowerNearest < consoleBackgrounds)
    return {upperNearest, lowerNearest};
  ConsoleCell best{upperNearest, nearestConsoleColour(lower, consoleBackgrounds)};
  std::int64_t bestStray = strayOf(upper, lower, best);
  const auto consider = [&](ConsoleCell cell) {
    if (const std::int64_t stray = strayOf(upper, lower, cell); stray < bestStray) {
      best = cell;
      bestStray = stray;
    }
  };
  consider({nearestConsoleColour(upper, consoleBackgrounds), lowerNearest});
  for (std::uint8_t both = 0; both < consoleColours; ++both) consider({both, both});
  return best;
}

}  // namespace pc
