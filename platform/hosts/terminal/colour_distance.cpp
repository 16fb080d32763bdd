#include "platform/hosts/terminal/colour_distance.h"

namespace pc {
namespace {

constexpr std::int64_t greyPenalty = 4;

}  // namespace

DistanceFrom::DistanceFrom(Rgb8 colour)
    : colour_(colour), weights_{512 + colour.red, 1024, 767 - colour.red} {
  const std::int64_t sum =
      weights_.red * colour.red + weights_.green * colour.green + weights_.blue * colour.blue;
  const std::int64_t squares = weights_.red * colour.red * colour.red +
                               weights_.green * colour.green * colour.green +
                               weights_.blue * colour.blue * colour.blue;
  // The weighted squared departure from the weighted mean, times weightSum to stay whole.
  greyCost_ = greyPenalty * (weightSum * squares - sum * sum);
  ownGreyLevel_ = static_cast<int>(sum / weightSum);
}

}  // namespace pc
