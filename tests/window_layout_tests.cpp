#include <gtest/gtest.h>

#include "platform/hosts/window/layout.h"

namespace {

using pc::fitFourByThree;
using pc::PictureRect;

TEST(FitFourByThree, TheLargestCentredFourByThreeRectangle) {
  struct Case {
    int width, height;
    PictureRect expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},        // exactly 4:3
      {2560, 1600, {213, 0, 2133, 1600}},  // a HiDPI drawable, wider: bars left and right
      {1000, 1001, {0, 125, 1000, 750}},   // taller: bars above and below, the odd row below
      {321, 240, {0, 0, 320, 240}},        // a pixel to spare: the bar on the right
      {1, 1, {0, 0, 1, 1}},                // rounded, never empty
  };
  for (const auto& [width, height, expected] : cases) {
    const PictureRect fit = fitFourByThree(width, height);
    EXPECT_EQ(fit, expected) << width << "x" << height << " gives " << fit.width << "x"
                             << fit.height << "+" << fit.x << "+" << fit.y;
  }
}

}  // namespace
