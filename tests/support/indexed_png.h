#pragma once

#include <string>
#include <string_view>

#include "platform/capture/screen_image.h"

namespace mode13::test {

// An 8-bit indexed PNG decoded with libpng, a decoder independent of the one that wrote
// it; throws std::runtime_error for anything else or a file that cannot be read.
pc::ScreenImage decodeIndexedPng(std::string_view bytes);
pc::ScreenImage readIndexedPng(const std::string& path);

}  // namespace mode13::test
