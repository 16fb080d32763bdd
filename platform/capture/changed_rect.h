#pragma once

#include "platform/capture/gif_blocks.h"
#include "platform/capture/screen_image.h"

namespace pc {

// The smallest rectangle holding every pixel whose colour differs between two pictures
// of the same size (width 0 when none does). Colours are compared, not indices: a
// palette may hold one colour at several indices.
PixelRect changedRect(const ScreenImage& before, const ScreenImage& after);

}  // namespace pc
