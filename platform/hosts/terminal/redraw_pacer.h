#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

// Keeps the terminal at most about one redraw behind, however slow the link to it.
// After each redraw the host asks the terminal a question that it answers only once
// everything before it has arrived; the next redraw waits for the answer. A terminal
// that has never answered in time gets noAnswerWaitMs, and is then drawn for without
// waiting until an answer does come. One that answers in time will answer again, however
// long a redraw takes to reach it over a slow link: an answer is taken as lost only after
// lostAnswerWaitMs or several of its last round trips, whichever is longer. An answer
// that no question awaits counts only as the late answer of one given up on at most
// lostAnswerWaitMs before; else it was typed or pasted, and changes nothing.
class RedrawPacer {
 public:
  static constexpr int noAnswerWaitMs = 1000;
  static constexpr int lostAnswerWaitMs = 10000;
  static constexpr int roundTripsWaited = 4;
  // At the end, how long an answer still on its way is waited for at most.
  static constexpr int endWaitLimitMs = 2000;

  void asked(std::int64_t nowMs);
  void answered(std::int64_t nowMs);
  // Forgets the questions asked: their answers will never come (the input was flushed).
  void forget();

  // Whether a redraw may go out now (timed-out questions are given up).
  bool mayRedraw(std::int64_t nowMs);
  // When the wait for the oldest answer times out; none while nothing is awaited.
  std::optional<std::int64_t> deadlineMs() const;

  bool awaiting() const { return !askedAtMs_.empty(); }
  // How long the end waits for the answers still awaited.
  int endWaitMs() const;

 private:
  int waitMs() const;
  void answeredLate(std::int64_t nowMs);
  void dropGivenUpBefore(std::int64_t ms);

  std::deque<std::int64_t> askedAtMs_;  // the questions not answered yet, oldest first
  std::deque<std::int64_t> givenUpAtMs_;  // the questions given up on lately, oldest first
  bool answers_ = false;                // the terminal has answered at all
  bool trusted_ = false;                // it has answered a question still awaited
  bool silent_ = false;                 // it has left a question unanswered, never answering
  std::int64_t roundTripMs_ = 0;        // the last answer's
};

}  // namespace pc
