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
      {1000, 500, {166, 0, 667, 500}},     // 666 2/3 wide: rounded up, not cut
      {1002, 1000, {0, 124, 1002, 752}},   // 751 1/2 high: the half rounded up
      {1001, 1001, {0, 125, 1001, 751}},   // 750 3/4 high: rounded up
      {1003, 1001, {0, 124, 1003, 752}},   // 752 1/4 high: rounded down
      {1, 1, {0, 0, 1, 1}},                // rounded, never empty
  };
  for (const auto& [width, height, expected] : cases) {
    const PictureRect fit = fitFourByThree(width, height);
    EXPECT_EQ(fit, expected) << width << "x" << height << " gives " << fit.width << "x"
                             << fit.height << "+" << fit.x << "+" << fit.y;
  }
}

}  // namespace
