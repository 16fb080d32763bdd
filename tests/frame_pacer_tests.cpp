// The pacer on a made-up clock: a program whose frames cost known times, held as long as
// the pacer says (or a little longer, as a real sleep may be).

#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

using namespace std::chrono_literals;
using Time = FramePacer::Time;

// Runs frames of the given costs; each hold ends `late` after the pacer's time. Returns
// each frame's whole time, from the program going on to its going on again.
class Program {
 public:
  explicit Program(FramePacer& pacer, Time late = 0ns) : pacer_(pacer), late_(late) {
    frame(0ns);  // the first frame, whose cost the pacer cannot know
  }

  Time frame(Time cost) {
    const Time start = now_;
    now_ += cost;
    pacer_.frameShown(now_);
    if (pacer_.resumeAt() > now_) now_ = pacer_.resumeAt() + late_;
    pacer_.resumed(now_);
    return now_ - start;
  }
  Time frames(Time cost, int count) {
    Time total{};
    for (int i = 0; i < count; ++i) total += frame(cost);
    return total;
  }
  Time& now() { return now_; }

 private:
  FramePacer& pacer_;
  Time late_;
  Time now_ = 1000s;
};

TEST(FramePacer, AtFullSpeedNoFrameIsHeld) {
  FramePacer pacer(1, std::nullopt);
  Program program(pacer);
  for (const Time cost : {Time(500us), Time(3ms), Time(0ns)}) EXPECT_EQ(program.frame(cost), cost);
}

TEST(FramePacer, EachFrameTakesTheFactorTimesItsCostSoTheirRatiosStay) {
  for (const int factor : {2, 7, 1000}) {
    FramePacer pacer(factor, std::nullopt);
    Program program(pacer);
    for (const Time cost : {Time(500us), Time(1500us), Time(40us)})
      EXPECT_EQ(program.frame(cost), cost * factor) << factor;
  }
}

TEST(FramePacer, HoldsThatEndLateAreMadeUpForByTheNextFrames) {
  FramePacer pacer(3, std::nullopt);
  Program program(pacer, 300us);  // every sleep 0.3 ms too long, more than a frame's hold
  const Time total = program.frames(100us, 1000);
  EXPECT_GE(total, 1000 * 300us);
  EXPECT_LE(total, 1000 * 300us + 400us);
}

TEST(FramePacer, TheTimeBetweenFramesThatIsNotWorkIsNotSlowedDown) {
  FramePacer pacer(10, std::nullopt);
  Program program(pacer);
  program.frame(1ms);
  program.now() += 5s;  // a wait for a key, or a delay: the program goes on after it
  pacer.resumed(program.now());
  EXPECT_EQ(program.frame(1ms), 10ms);
}

TEST(FramePacer, NoFrameIsHeldLongerThanTheLongestHold) {
  FramePacer pacer(10000, std::nullopt);
  Program program(pacer);
  EXPECT_EQ(program.frame(1s), 1s + FramePacer::longestHold);
  EXPECT_EQ(program.frame(1ms), 10s);
}

TEST(FramePacer, AFrameRateHoldsTheFirstSecondToItsPeriodThenFindsTheFactorEachSecond) {
  FramePacer pacer(1, 40);
  Program program(pacer);
  EXPECT_EQ(program.frame(500us), 25ms);
  program.frames(500us, 80);  // well past the first second
  EXPECT_DOUBLE_EQ(pacer.slowdown(), 50);
  // Held within a second: a frame that costs twice as much takes twice as long.
  EXPECT_EQ(program.frame(1ms), 50ms);
  // The second after, the factor found from frames that cost 1 ms.
  program.frames(1ms, 60);
  EXPECT_DOUBLE_EQ(pacer.slowdown(), 25);
}

TEST(FramePacer, AFrameRateAboveWhatThisMachineDrawsLeavesItAtFullSpeed) {
  FramePacer pacer(1, 1000);
  Program program(pacer);
  program.frames(2ms, 600);
  EXPECT_EQ(pacer.slowdown(), 1);
  EXPECT_EQ(program.frame(2ms), 2ms);
}

TEST(FramePacer, StepsGoAlongTheLadderAndStopAtItsEnds) {
  FramePacer pacer(1, std::nullopt);
  std::vector<double> slower;
  for (int i = 0; i < 9; ++i) {
    pacer.step(1);
    slower.push_back(pacer.slowdown());
  }
  EXPECT_EQ(slower, (std::vector<double>{1.5, 2, 3, 5, 7, 10, 15, 20, 30}));
  pacer.step(-20);
  EXPECT_EQ(pacer.slowdown(), 1);
  pacer.step(-1);
  EXPECT_EQ(pacer.slowdown(), 1);

  FramePacer slowest(10000, std::nullopt);
  slowest.step(1);
  EXPECT_EQ(slowest.slowdown(), 10000);
  slowest.step(-1);
  EXPECT_EQ(slowest.slowdown(), 7000);
}

TEST(FramePacer, AFactorBetweenStepsGoesToItsNeighbours) {
  for (const auto& [steps, expected] : {std::pair{1, 70.0}, {-1, 50.0}, {-2, 30.0}, {2, 100.0}}) {
    FramePacer pacer(60, std::nullopt);
    pacer.step(steps);
    EXPECT_EQ(pacer.slowdown(), expected) << steps;
  }
}

TEST(FramePacer, AStepDuringAHoldMovesItsEnd) {
  FramePacer pacer(10, std::nullopt);
  Program program(pacer);
  program.now() += 2ms;
  pacer.frameShown(program.now());
  EXPECT_EQ(pacer.resumeAt(), program.now() + 18ms);
  pacer.step(-1);  // 7
  EXPECT_EQ(pacer.resumeAt(), program.now() + 12ms);
}

TEST(FramePacer, AStepWhileAFrameRateIsFoundKeepsTheFactorFoundSoFar) {
  FramePacer pacer(1, 50);
  Program program(pacer);
  program.frames(1ms, 10);  // 20 times faster than 50 a second
  pacer.step(1);
  EXPECT_EQ(pacer.slowdown(), 30);
  EXPECT_EQ(program.frame(1ms), 30ms);
  program.frames(1ms, 100);  // the key's factor stays
  EXPECT_EQ(pacer.slowdown(), 30);
}

}  // namespace
}  // namespace pc
