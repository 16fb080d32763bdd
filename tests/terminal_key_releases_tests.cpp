/*
 * Checks, with times passed in by hand, that a key is released once, a fixed span after its last
 * press.
 */
#include "platform/hosts/terminal/key_releases.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

using Scans = std::vector<std::uint8_t>;
constexpr int after = KeyReleaseTimer::releaseAfterMs;

TEST(KeyReleaseTimer, ReleasesEachPressOnceAfterTheMoment) {
  KeyReleaseTimer timer;
  timer.pressed(0x1E, 1000);
  EXPECT_EQ(timer.nextDueMs(), 1000 + after);
  EXPECT_EQ(timer.due(1000 + after - 1), Scans{});
  EXPECT_EQ(timer.due(1000 + after), Scans{0x1E});
  EXPECT_EQ(timer.due(5000), Scans{});
  EXPECT_FALSE(timer.nextDueMs());
}

TEST(KeyReleaseTimer, RepeatedPressHoldsTheKeyDown) {
  KeyReleaseTimer timer;
  timer.pressed(0x1E, 0);
  timer.pressed(0x1E, after - 10);  // the terminal's auto-repeat
  // The first press alone would be due now; the repeat moved the release to 2 * after - 10.
  EXPECT_EQ(timer.due(after), Scans{});
  EXPECT_EQ(timer.due(2 * after - 10), Scans{0x1E});
}

TEST(KeyReleaseTimer, ReleasesInTheOrderOfTheLastPresses) {
  KeyReleaseTimer timer;
  timer.pressed(0x1E, 0);
  timer.pressed(0x30, 10);
  timer.pressed(0x1E, 20);
  timer.pressed(0x2E, 30);
  // 0x30 fell due at after + 10 and 0x1E, pressed again at 20, at after + 20; 0x2E has 5 ms left.
  EXPECT_EQ(timer.due(after + 25), (Scans{0x30, 0x1E}));
  EXPECT_EQ(timer.nextDueMs(), 30 + after);
  EXPECT_EQ(timer.due(after + 30), Scans{0x2E});
}

}  // namespace
}  // namespace pc
