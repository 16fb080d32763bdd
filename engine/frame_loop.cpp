#include "engine/frame_loop.h"

#include <algorithm>
#include <cstddef>

#include "engine/engine_state.h"
#include "platform/pc/frame_buffer.h"

void setMeshCountsAndClipWindow() {
  vertexCount = 2048;
  triangleCount = 4032;
  clipLeft = 10;
  clipTop = 10;
  clipRight = 310;
  clipBottom = 190;
}

void storePackedDecimal(std::uint32_t count, std::uint8_t digits[10]) {
  for (int byte = 0; byte < 9; ++byte) {
    const std::uint32_t units = count % 10;
    const std::uint32_t tens = (count / 10) % 10;
    digits[byte] = static_cast<std::uint8_t>(tens << 4 | units);
    count /= 100;
  }
  digits[9] = 0;
}

void countFrame(int clockSeconds) {
  const auto seconds = static_cast<std::uint8_t>(clockSeconds);
  if (seconds != lastSecond) {
    lastSecond = seconds;
    storePackedDecimal(static_cast<std::uint32_t>(framesThisSecond), frameRateDigits);
    framesThisSecond = 0;
  }
  ++framesThisSecond;
}

void clearDepthBuffer() {
#if !MODE13_PORTABLE_EXTENDED
  // One string store: it fills whole cache lines at a time, twice as fast as a loop of
  // 16-byte stores.
  void* depths = depthBuffer;
  std::size_t count = pc::frameBytes;
  __asm__ volatile("rep stosl" : "+D"(depths), "+c"(count) : "a"(clearedDepth) : "memory");
#else
  std::fill_n(depthBuffer, pc::frameBytes, clearedDepth);
#endif
}

void clearFrameBuffer() {
  auto* units = reinterpret_cast<std::uint32_t*>(frameBuffer);
  for (int i = 0; i < pc::frameBytes / 4; ++i) units[i] = 0;
}
