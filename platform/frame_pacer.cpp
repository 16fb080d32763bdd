#include "platform/frame_pacer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/automation/settings.h"

namespace pc {
namespace {

// 1, 1.5, 2, 3, 5 and 7 times each power of ten, up to the slowest factor.
constexpr std::array<double, 6> stepsOfADecade = {1, 1.5, 2, 3, 5, 7};

double stepFactor(int index) {
  const int decade = index / static_cast<int>(stepsOfADecade.size());
  return stepsOfADecade[index % stepsOfADecade.size()] * std::pow(10.0, decade);
}

// The steps are 0 (factor 1) to the one of the slowest factor.
int lastStep() {
  int index = 0;
  while (stepFactor(index + 1) <= slowestSlowdown) ++index;
  return index;
}

}  // namespace

FramePacer::FramePacer(int slowdown, std::optional<int> framesPerSecond) : slowdown_(slowdown) {
  if (framesPerSecond)
    framePeriod_ = std::chrono::duration_cast<Time>(std::chrono::seconds(1)) / *framesPerSecond;
}

void FramePacer::frameShown(Time now) {
  shownAt_ = now;
  if (!workStart_) {  // the first frame: its work is not known
    work_ = Time{0};
    findingSince_ = now;
    return;
  }
  work_ = now - *workStart_;
  if (!framePeriod_) return;
  workFound_ += work_;
  ++framesFound_;
  if (now - *findingSince_ < findingTime) return;
  found();
  findingSince_ = now;
  workFound_ = Time{0};
  framesFound_ = 0;
}

// How long the frame shown last is to be held, the last hold's lateness made up for.
// Until a frame rate's first factor is found, each frame takes the rate's period.
FramePacer::Time FramePacer::wantedHold() const {
  const Time wanted = framePeriod_ && !foundOnce_ ? *framePeriod_ - work_
                                   : std::chrono::duration_cast<Time>(work_ * (slowdown_ - 1));
  return wanted - late_;
}

FramePacer::Time FramePacer::resumeAt() const {
  if (!shownAt_) return Time::min();
  return *shownAt_ + std::clamp(wantedHold(), Time{0}, longestHold);
}

void FramePacer::resumed(Time now) {
  if (shownAt_) late_ = std::clamp(now - (*shownAt_ + wantedHold()), Time{0}, mostMadeUp);
  shownAt_.reset();
  workStart_ = now;
}

double FramePacer::slowdown() const { return slowdown_; }

void FramePacer::found() {
  if (framesFound_ > 0 && workFound_ > Time{0})
    slowdown_ = static_cast<double>(framePeriod_->count()) * framesFound_ / workFound_.count();
  slowdown_ = std::clamp(slowdown_, 1.0, static_cast<double>(slowestSlowdown));
  foundOnce_ = true;
}

void FramePacer::step(int steps) {
  if (framePeriod_ && !foundOnce_) found();
  framePeriod_.reset();  // the keys' factor stays
  int index = 0;  // the step at or just below the factor
  while (index < lastStep() && stepFactor(index + 1) <= slowdown_ * (1 + 1e-9)) ++index;
  const bool between = stepFactor(index) < slowdown_ * (1 - 1e-9);
  if (steps < 0 && between) ++steps;  // the step below is the first one faster
  slowdown_ = stepFactor(std::clamp(index + steps, 0, lastStep()));
}

}  // namespace pc
