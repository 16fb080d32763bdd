#include <gtest/gtest.h>

#include "platform/pc/bios_clock.h"

namespace pc {
namespace {

std::int64_t at(int h, int m, int s, int ms) { return ((h * 60LL + m) * 60 + s) * 1000 + ms; }

TEST(BiosClock, TicksRunAtAboutEighteenPointTwoASecond) {
  // One tick is 54.925 ms; the count is that of the first tick at or after the time.
  EXPECT_EQ(ticksAtMs(0), 0);
  EXPECT_EQ(ticksAtMs(54), 1);
  EXPECT_EQ(ticksAtMs(55), 2);
  EXPECT_EQ(ticksAtMs(988), 18);
  EXPECT_EQ(ticksAtMs(989), 19);
  EXPECT_EQ(ticksAtMs(at(1, 0, 0, 0)), 65544);  // 3600 s * 18.2065 = 65543.5
}

TEST(BiosClock, TimeOfDayFromTicks) {
  struct Case {
    std::int64_t ms;
    DosTime time;
  };
  const Case cases[] = {
      // A whole second reads as that second: ticks fall every 5.49 hundredths.
      {at(12, 0, 0, 0), {12, 0, 0, 3}},
      {at(1, 0, 0, 0), {1, 0, 0, 3}},
      // A second boundary falls between ticks 18 and 19.
      {at(0, 0, 0, 988), {0, 0, 0, 98}},
      {at(0, 0, 0, 989), {0, 0, 1, 4}},
      // The last tick of the day, then midnight: the count rolls over to zero.
      {at(23, 59, 59, 999), {23, 59, 59, 79}},
      {at(24, 0, 0, 0), {0, 0, 0, 0}},
      {at(24, 0, 0, 60), {0, 0, 0, 10}},
  };
  for (const auto& c : cases) {
    const DosTime t = dosTimeOfTicks(ticksAtMs(c.ms));
    EXPECT_EQ(t.hours, c.time.hours) << c.ms;
    EXPECT_EQ(t.minutes, c.time.minutes) << c.ms;
    EXPECT_EQ(t.seconds, c.time.seconds) << c.ms;
    EXPECT_EQ(t.hundredths, c.time.hundredths) << c.ms;
  }
}

TEST(BiosClock, TheLastTickOfTheDayStaysBeforeMidnight) {
  EXPECT_EQ(ticksAtMs(msPerDay - 1), ticksPerDay - 1);
  const DosTime last = dosTimeOfTicks(ticksPerDay - 1);
  EXPECT_EQ(last.hours, 23);
  EXPECT_EQ(last.minutes, 59);
  EXPECT_EQ(last.seconds, 59);
}

TEST(BiosClock, SecondsChangeOnTicksNotOnMilliseconds) {
  // Over a minute, every second appears, each for 18 or 19 ticks.
  int lastSecond = -1, changes = 0;
  for (std::int64_t tick = ticksAtMs(at(8, 0, 0, 0)); tick < ticksAtMs(at(8, 1, 0, 0)); ++tick) {
    const int second = dosTimeOfTicks(tick).seconds;
    if (second != lastSecond) ++changes;
    lastSecond = second;
  }
  EXPECT_EQ(changes, 60);
}

}  // namespace
}  // namespace pc
