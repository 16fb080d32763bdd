#pragma once

#include <cstdint>

// The layout of mode 0x13's video memory and of every off-screen image: 320 columns by
// 200 rows, row by row from the top, one palette index per pixel; pixel (x, y) is byte
// y * 320 + x.
namespace pc {

constexpr int screenColumns = 320;
constexpr int screenRows = 200;
constexpr int frameBytes = screenColumns * screenRows;

using FrameBuffer = std::uint8_t[frameBytes];

}  // namespace pc
