/*
 * Lets the tighter side of the drawable set the picture's size.
 */
#include "platform/hosts/window/layout.h"

namespace pc {

PictureRect fitFourByThree(int drawableWidth, int drawableHeight) {
  if (drawableWidth * 3 >= drawableHeight * 4) {
    // 1920 by 1080 gives 8643 / 6 = 1440, with 240 left black on either side.
    const int width = (drawableHeight * 8 + 3) / 6;  // height * 4 / 3, rounded
    return {(drawableWidth - width) / 2, 0, width, drawableHeight};
  }
  const int height = (drawableWidth * 6 + 4) / 8;  // width * 3 / 4, rounded
  return {0, (drawableHeight - height) / 2, drawableWidth, height};
}

}  // namespace pc
