#pragma once

#include <chrono>
#include <optional>

namespace pc {

// Makes the emulated PC a number of times slower than this machine, as a slower
// processor would be: after each shown frame the program is held for (factor - 1) times
// the time it spent on that frame, so that every frame takes factor times as long and
// the relative cost of a program's parts is kept. Asked for a frame rate instead, it
// holds each frame of the first second to that rate, then keeps the factor that does so.
//
// The pacer only computes: the caller reads the clock (any clock, a made-up one in the
// tests), holds the program until resumeAt() and says when it goes on. A hold that ends
// late is made up for by the next frames.
class FramePacer {
 public:
  using Time = std::chrono::nanoseconds;  // since any fixed moment

  // The time over which a frame rate is turned into a factor, again and again.
  static constexpr Time findingTime = std::chrono::seconds(1);
  // A frame is never held longer (a stall inside one, a stopped process).
  static constexpr Time longestHold = std::chrono::seconds(10);
  // How much of a hold that ended late is made up for.
  static constexpr Time mostMadeUp = std::chrono::milliseconds(100);

  FramePacer(int slowdown, std::optional<int> framesPerSecond);

  // The program has finished a frame at `now`.
  void frameShown(Time now);
  // When the program may go on after the frame shown last (moves with the factor).
  Time resumeAt() const;
  // The program goes on at `now`, after the hold, a delay or a wait for a key: its work
  // on the next frame starts.
  void resumed(Time now);

  // The factor: 1 runs at this machine's speed.
  double slowdown() const;
  // One step along 1, 1.5, 2, 3, 5, 7, 10, 15, ... up to the slowest (positive steps
  // slow down); a factor found for a frame rate steps to its neighbours, and is no
  // longer found again.
  void step(int steps);

 private:
  Time wantedHold() const;
  void found();

  double slowdown_;
  std::optional<Time> framePeriod_;  // while the factor is found for a frame rate
  bool foundOnce_ = false;
  std::optional<Time> workStart_;
  Time work_{};                      // of the frame shown last
  std::optional<Time> shownAt_;      // while the program is held
  Time late_{};                      // the last hold's lateness, made up for by the next
  std::optional<Time> findingSince_;
  Time workFound_{};
  long framesFound_ = 0;
};

}  // namespace pc
