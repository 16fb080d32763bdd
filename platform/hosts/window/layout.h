#pragma once

namespace pc {

struct PictureRect {
  int x, y, width, height;
  bool operator==(const PictureRect&) const = default;
};

// Where the screen goes in a window's drawable of the given size in pixels: as large as
// fits at 4:3, centred, the rest left black. Both modes are shown at 4:3, as a monitor
// of the time showed them.
PictureRect fitFourByThree(int drawableWidth, int drawableHeight);

}  // namespace pc
