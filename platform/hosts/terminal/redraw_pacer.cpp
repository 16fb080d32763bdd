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
  answers_ = true;
  silent_ = false;
  if (askedAtMs_.empty()) return;  // a question given up on, answered late
  roundTripMs_ = nowMs - askedAtMs_.front();
  askedAtMs_.pop_front();
}

void RedrawPacer::forget() { askedAtMs_.clear(); }

bool RedrawPacer::mayRedraw(std::int64_t nowMs) {
  if (askedAtMs_.empty() || silent_) return true;
  if (nowMs < askedAtMs_.front() + waitMs()) return false;
  askedAtMs_.clear();
  silent_ = !answers_;
  return true;
}

std::optional<std::int64_t> RedrawPacer::deadlineMs() const {
  if (askedAtMs_.empty() || silent_) return std::nullopt;
  return askedAtMs_.front() + waitMs();
}

int RedrawPacer::endWaitMs() const {
  if (!answers_) return shortestEndWaitMs;
  return static_cast<int>(std::clamp<std::int64_t>(2 * roundTripMs_, shortestEndWaitMs, endWaitLimitMs));
}

int RedrawPacer::waitMs() const {
  if (!answers_) return noAnswerWaitMs;
  return static_cast<int>(std::max<std::int64_t>(lostAnswerWaitMs, roundTripsWaited * roundTripMs_));
}

}  // namespace pc
