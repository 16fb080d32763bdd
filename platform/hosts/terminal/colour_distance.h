#pragma once

#include <cstdint>

#include "platform/capture/screen_image.h"

namespace pc {

// How far a shown colour looks from `colour`; smaller is nearer, the same on every
// processor (integers). The components' squared differences are weighted as the eye
// sees them, by weights that follow the colour's red (about 2, 4, 3 for a dark red, 3,
// 4, 2 for a bright one), a cheap and close stand-in for a perceptual distance. A grey
// other than black also costs four times the colour's own departure from grey: a colour
// with a hue keeps it, and a dark one becomes black or a darker shade of its hue rather
// than a grey. (Black is where every hue ends, so it costs nothing more.)
class DistanceFrom {
 public:
  explicit DistanceFrom(Rgb8 colour);

  std::int64_t to(Rgb8 shown) const {
    const std::int64_t red = colour_.red - shown.red, green = colour_.green - shown.green,
                       blue = colour_.blue - shown.blue;
    const std::int64_t distance =
        weightSum *
        (weights_.red * red * red + weights_.green * green * green + weights_.blue * blue * blue);
    const bool greyButBlack =
        shown.red == shown.green && shown.green == shown.blue && shown.red != 0;
    return greyButBlack ? distance + greyCost_ : distance;
  }

  // The colour's own grey, the weighted mean of its components, rounded down: of all
  // greys but black, the nearest is the one nearest to that mean.
  int ownGreyLevel() const { return ownGreyLevel_; }

 private:
  // The components' weights, times 256; they always add up to weightSum.
  struct Weights {
    std::int64_t red, green, blue;
  };
  static constexpr std::int64_t weightSum = 2303;

  Rgb8 colour_;
  Weights weights_;
  std::int64_t greyCost_;
  int ownGreyLevel_;
};

inline std::int64_t colourDistance(Rgb8 colour, Rgb8 shown) {
  return DistanceFrom(colour).to(shown);
}

}  // namespace pc
