#include "platform/hosts/terminal/palette_256.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/hosts/terminal/colour_distance.h"

namespace pc {
namespace {

constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int firstCubeIndex = 16;
constexpr int firstGreyIndex = 232;
constexpr int greys = 24;

constexpr std::array<Rgb8, 256> entries = [] {
  std::array<Rgb8, 256> result{};
  for (int cube = 0; cube < firstGreyIndex - firstCubeIndex; ++cube)
    result[firstCubeIndex + cube] = {static_cast<std::uint8_t>(cubeLevels[cube / 36]),
                                     static_cast<std::uint8_t>(cubeLevels[cube / 6 % 6]),
                                     static_cast<std::uint8_t>(cubeLevels[cube % 6])};
  for (int grey = 0; grey < greys; ++grey) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * grey);
    result[firstGreyIndex + grey] = {level, level, level};
  }
  return result;
}();

int cubeIndex(int red, int green, int blue) { return firstCubeIndex + 36 * red + 6 * green + blue; }

// The level nearest to a component, ties to the lower: 0 below 48, else 1 and one more
// for each of the halfway points 115, 155, 195 and 235 that it is above.
int nearestLevel(int component) { return component < 48 ? 0 : (component - 76) / 40 + 1; }

// The level nearest to a component but for `excluded`, ties to the lower.
int nextNearestLevel(int component, int excluded) {
  int best = -1;
  for (int level = 0; level < 6; ++level)
    if (level != excluded && (best < 0 || std::abs(component - cubeLevels[level]) <
                                              std::abs(component - cubeLevels[best])))
      best = level;
  return best;
}

// The best entry measured so far.
class Nearest {
 public:
  explicit Nearest(Rgb8 colour) : distanceFrom_(colour) {}
  void consider(int index) {
    const std::int64_t distance = distanceFrom_.to(entries[index]);
    if (best_ < 0 || distance < distance_ || (distance == distance_ && index < best_)) {
      best_ = index;
      distance_ = distance;
    }
  }
  std::uint8_t index() const { return static_cast<std::uint8_t>(best_); }
  int ownGreyLevel() const { return distanceFrom_.ownGreyLevel(); }

 private:
  DistanceFrom distanceFrom_;
  int best_ = -1;
  std::int64_t distance_ = 0;
};

// The cube's nearest entry, and where it is a grey other than black (which pays for
// the colour's hue) the entries with one component moved to its next nearest level:
// every other entry that is not grey costs more than one of those.
void considerCube(Nearest& nearest, Rgb8 colour) {
  const int levels[3] = {nearestLevel(colour.red), nearestLevel(colour.green),
                         nearestLevel(colour.blue)};
  nearest.consider(cubeIndex(levels[0], levels[1], levels[2]));
  if (levels[0] != levels[1] || levels[1] != levels[2] || levels[0] == 0) return;
  const std::uint8_t components[3] = {colour.red, colour.green, colour.blue};
  for (int moved = 0; moved < 3; ++moved) {
    int other[3] = {levels[0], levels[1], levels[2]};
    other[moved] = nextNearestLevel(components[moved], levels[moved]);
    nearest.consider(cubeIndex(other[0], other[1], other[2]));
  }
}

// Every grey but black costs the same for the colour's hue, so the nearest of them is the
// one nearest to the colour's own grey: of the ramp, one of the two around it. (The
// cube's diagonal greys need no trying of their own: where one of them is the nearest
// entry, it is the cube's nearest too, as the check over every colour shows.)
void considerGreys(Nearest& nearest) {
  const int ramp = std::clamp((nearest.ownGreyLevel() - 8) / 10, 0, greys - 2);  // from 8, 10 apart
  nearest.consider(firstGreyIndex + ramp);
  nearest.consider(firstGreyIndex + ramp + 1);
}

}  // namespace

Rgb8 paletteColour(int index) { return entries[index]; }

std::uint8_t nearestPaletteColour(Rgb8 colour) {
  Nearest nearest(colour);
  considerCube(nearest, colour);
  considerGreys(nearest);
  return nearest.index();
}

std::uint8_t nearestPaletteColourBySearch(Rgb8 colour) {
  Nearest nearest(colour);
  for (int index = firstCubeIndex; index < 256; ++index) nearest.consider(index);
  return nearest.index();
}

}  // namespace pc
