/*
 * Question times pass through two queues: asked adds to the awaited ones, answered takes the
 * oldest, and mayRedraw moves them to the given-up ones on a timeout. Answers are matched to
 * questions by order alone. What they show of the terminal sets how long later waits last.
 */
#include "platform/hosts/terminal/redraw_pacer.h"

#include <algorithm>

namespace pc {
namespace {

constexpr int shortestEndWaitMs = 300;

}  // namespace

void RedrawPacer::asked(std::int64_t nowMs) {
  if (!silent_) askedAtMs_.push_back(nowMs);
}

void RedrawPacer::answered(std::int64_t nowMs) {
  if (askedAtMs_.empty()) return answeredLate(nowMs);
  trusted_ = answers_ = true;
  silent_ = false;
  roundTripMs_ = nowMs - askedAtMs_.front();
  askedAtMs_.pop_front();
}

// With no question awaited, an answer within lostAnswerWaitMs of a question given up on
// is that one's, late; any other was typed or pasted, and changes nothing.
void RedrawPacer::answeredLate(std::int64_t nowMs) {
  dropGivenUpBefore(nowMs - lostAnswerWaitMs);
  if (givenUpAtMs_.empty()) return;
  // A late answer leaves trusted_ as it was, so it alone does not lengthen the wait in waitMs.
  answers_ = true;
  silent_ = false;
  roundTripMs_ = nowMs - givenUpAtMs_.front();
  givenUpAtMs_.pop_front();
}

void RedrawPacer::dropGivenUpBefore(std::int64_t ms) {
  while (!givenUpAtMs_.empty() && givenUpAtMs_.front() < ms) givenUpAtMs_.pop_front();
}

void RedrawPacer::forget() {
  askedAtMs_.clear();
  givenUpAtMs_.clear();
}

bool RedrawPacer::mayRedraw(std::int64_t nowMs) {
  if (askedAtMs_.empty() || silent_) return true;
  if (nowMs < askedAtMs_.front() + waitMs()) return false;
  // The oldest question's timeout gives up on all that are awaited, newer ones included.
  givenUpAtMs_.insert(givenUpAtMs_.end(), askedAtMs_.begin(), askedAtMs_.end());
  dropGivenUpBefore(nowMs - lostAnswerWaitMs);
  askedAtMs_.clear();
  silent_ = !trusted_;
  return true;
}

std::optional<std::int64_t> RedrawPacer::deadlineMs() const {
  if (askedAtMs_.empty() || silent_) return std::nullopt;
  return askedAtMs_.front() + waitMs();
}

int RedrawPacer::endWaitMs() const {
  if (!answers_) return shortestEndWaitMs;
  // A round trip of 400 gives 800; 100 gives 300, and 1500 gives 2000.
  return static_cast<int>(std::clamp<std::int64_t>(2 * roundTripMs_, shortestEndWaitMs, endWaitLimitMs));
}

int RedrawPacer::waitMs() const {
  if (!trusted_) return noAnswerWaitMs;
  // A round trip of 3000 gives 12000; 2000 still gives 10000.
  return static_cast<int>(std::max<std::int64_t>(lostAnswerWaitMs, roundTripsWaited * roundTripMs_));
}

}  // namespace pc
