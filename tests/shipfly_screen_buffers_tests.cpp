#include "shipfly/screen_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "shipfly/random_source.h"

namespace {

constexpr std::uint8_t untouched = 0xEE;

// An image with the rest of the 16-bit range and a little more behind it, so that a
// write past the image's 64000 bytes shows.
std::vector<std::uint8_t> guardedImage() { return std::vector<std::uint8_t>(65536 + 64, untouched); }

std::vector<int> changedPlaces(const std::vector<std::uint8_t>& image) {
  std::vector<int> places;
  for (int i = 0; i < static_cast<int>(image.size()); ++i)
    if (image[i] != untouched) places.push_back(i);
  return places;
}

TEST(PlotPixel, FormsThePlaceModulo65536AndWritesNothingPastTheImage) {
  struct Case {
    std::int16_t x, y;
    std::optional<int> place;
  };
  const Case cases[] = {
      {0, 0, 0},
      {319, 199, 63999},
      {320, 0, 320},          // not clipped: column 320 is pixel (0, 1)
      {100, -6, 63716},       // a negative row lands far into the range: pixel (36, 199)
      {-1, 1, 319},
      {0, 200, std::nullopt},  // place 64000, just past the end
      {-1, 0, std::nullopt},   // place 65535
      {100, -1, std::nullopt},
      {0, 205, 64},           // and a row past the bottom on the top row, 64 columns on
      {32767, 32767, 32447},
      {-32768, -32768, 32768},
  };
  for (const auto& c : cases) {
    auto image = guardedImage();
    plotPixel(c.x, c.y, 0, image.data());  // colour 0 is written like any other
    const auto changed = changedPlaces(image);
    if (c.place) {
      EXPECT_EQ(changed, std::vector<int>{*c.place}) << c.x << "," << c.y;
    } else {
      EXPECT_TRUE(changed.empty()) << c.x << "," << c.y;
    }
  }
}

TEST(CopyAndClearFrame, CoverExactlyTheImage) {
  std::vector<std::uint8_t> source(64000);
  for (int i = 0; i < 64000; ++i) source[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  auto target = guardedImage();
  copyFrame(source.data(), target.data());
  EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin()));
  EXPECT_EQ(target[64000], untouched);

  auto cleared = guardedImage();
  clearFrame(3, cleared.data());
  EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 3), 64000);
  EXPECT_EQ(cleared[64000], untouched);
}

TEST(BuildBackground, FillsRowByRowFromTheTopThenDrawsTheHorizon) {
  const pc::DosTime time{12, 34, 56, 78};
  auto image = guardedImage();
  seedRandomSource(time);
  buildBackground(image.data());

  seedRandomSource(time);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t drawn = nextRandomColour();
      ASSERT_EQ(image[y * 320 + x], y == 100 ? 9 : drawn) << x << "," << y;
    }
  }
  EXPECT_EQ(image[64000], untouched);
}

TEST(BuildBackground, EveryColourIsAboutEquallyLikely) {
  std::vector<std::uint8_t> image(64000);
  seedRandomSource({8, 15, 0, 0});
  buildBackground(image.data());
  std::array<int, 256> counts{};
  for (int i = 0; i < 64000; ++i)
    if (i / 320 != 100) ++counts[image[i]];
  const double expected = (64000 - 320) / 256.0;  // about 249; a standard deviation is about 16
  for (int colour = 0; colour < 256; ++colour) {
    EXPECT_GT(counts[colour], expected * 0.6) << colour;
    EXPECT_LT(counts[colour], expected * 1.4) << colour;
  }
}

TEST(RandomSource, TheTimeOfDayChoosesTheSequence) {
  auto firstValues = [](const pc::DosTime& time) {
    seedRandomSource(time);
    std::vector<std::uint8_t> values(64);
    for (auto& v : values) v = nextRandomColour();
    return values;
  };
  EXPECT_EQ(firstValues({12, 0, 0, 0}), firstValues({12, 0, 0, 0}));
  EXPECT_NE(firstValues({12, 0, 0, 0}), firstValues({12, 0, 0, 5}));
  EXPECT_NE(firstValues({12, 0, 0, 0}), firstValues({13, 0, 0, 0}));
}

}  // namespace
