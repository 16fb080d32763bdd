#include <gtest/gtest.h>

#include <array>

#include "engine/engine_state.h"
#include "engine/frame_loop.h"

namespace {

std::array<std::uint8_t, 10> packed(std::uint32_t count) {
  std::array<std::uint8_t, 10> digits;
  digits.fill(0xEE);
  storePackedDecimal(count, digits.data());
  return digits;
}

TEST(PackedDecimal, DigitsPairedFromTheUnitsUpWithASignByte) {
  using Bytes = std::array<std::uint8_t, 10>;
  EXPECT_EQ(packed(0), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(packed(42), (Bytes{0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(packed(70), (Bytes{0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(packed(4294967295u), (Bytes{0x95, 0x72, 0x96, 0x94, 0x42, 0, 0, 0, 0, 0}));
}

TEST(FrameRateCount, StoresTheFramesOfTheLastSecondWhenTheSecondChanges) {
  framesThisSecond = 0;
  lastSecond = 0;
  std::fill(std::begin(frameRateDigits), std::end(frameRateDigits), 0);
  // A start during second 0 counts from the first frame.
  for (int frame = 0; frame < 42; ++frame) countFrame(0);
  EXPECT_EQ(frameRateDigits[0], 0);
  EXPECT_EQ(framesThisSecond, 42);
  countFrame(1);  // the changing frame stores 42 and counts itself
  EXPECT_EQ(frameRateDigits[0], 0x42);
  EXPECT_EQ(lastSecond, 1);
  EXPECT_EQ(framesThisSecond, 1);
  // A start at another second: the very first frame stores the count 0.
  framesThisSecond = 0;
  lastSecond = 0;
  countFrame(37);
  EXPECT_EQ(frameRateDigits[0], 0);
  EXPECT_EQ(framesThisSecond, 1);
  EXPECT_EQ(lastSecond, 37);
}

}  // namespace
