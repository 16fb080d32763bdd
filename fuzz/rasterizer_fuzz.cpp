// Any three corners within the range a signed 16.16 position holds, in either rounding
// mode: the triangle writes nothing outside the clip window, and depth and frame change
// together.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/engine_state.h"
#include "engine/program_rounding.h"
#include "engine/rasterizer.h"
#include "engine/reciprocals.h"

namespace {

constexpr float positionLimit = 32767.0f;
constexpr float shadeLimit = 8388607.0f / 256;

bool inWindow(int i) {
  const int x = i % 320, y = i / 320;
  return x >= clipLeft && x <= clipRight && y >= clipTop && y <= clipBottom;
}

bool inDesign(const ShadeVertex& v) {
  for (const float p : {v.x, v.y, v.z})
    if (!(std::fabs(p) < positionLimit)) return false;
  return std::fabs(v.shade) < shadeLimit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ShadeVertex corners[3];
  if (size < sizeof corners + 1) return 0;
  std::memcpy(corners, data + 1, sizeof corners);
  for (const auto& corner : corners)
    if (!inDesign(corner)) return 0;

  static std::uint8_t frame[64000];
  static std::int32_t depths[64000];
  frameBuffer = frame;
  depthBuffer = depths;
  clipLeft = 10, clipTop = 10, clipRight = 310, clipBottom = 190;
  std::memset(frame, 0xA5, sizeof frame);
  for (auto& depth : depths) depth = 0x7FFFFFFF;

  setProgramRounding(data[0] & 1 ? Rounding::towardZero : Rounding::toNearestEven);
  buildReciprocalTable();
  drawShadedTriangle(corners[0], corners[1], corners[2]);
  setProgramRounding(Rounding::toNearestEven);

  for (int i = 0; i < 64000; ++i) {
    const bool written = depths[i] != 0x7FFFFFFF;
    if (!inWindow(i) && (written || frame[i] != 0xA5)) std::abort();
    if (!written && frame[i] != 0xA5) std::abort();
  }
  return 0;
}
