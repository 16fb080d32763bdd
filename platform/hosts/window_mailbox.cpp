/*
 * Both directions share one mutex, and each has its own condition variable. A poster changes the
 * state under the lock, lets it go and then notifies, so the woken thread need not wait for the
 * poster. The waits test that state under the lock, so something posted before the wait began is
 * still noticed.
 */
#include "platform/hosts/window_mailbox.h"

namespace pc {

void WindowMailbox::postPicture(ScreenImage picture) {
  {
    const std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
  }
  pictureOrFinish_.notify_one();
}

std::vector<WindowInput> WindowMailbox::takeInput() {
  std::vector<WindowInput> taken;
  const std::lock_guard lock(mutex_);
  taken.swap(inputs_);
  return taken;
}

void WindowMailbox::waitForInput(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  input_.wait_until(lock, deadline, [&] { return !inputs_.empty(); });
}

void WindowMailbox::finish() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  pictureOrFinish_.notify_one();
}

void WindowMailbox::postInput(std::vector<WindowInput>& inputs) {
  if (inputs.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    inputs_.insert(inputs_.end(), inputs.begin(), inputs.end());
  }
  inputs.clear();
  input_.notify_one();
}

WindowMailbox::Delivery WindowMailbox::waitForPicture(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  pictureOrFinish_.wait_until(lock, deadline, [&] { return picture_ || finished_; });
  Delivery delivery{std::move(picture_), finished_};
  // Moving from an optional leaves it engaged, so without the reset the next wait would return at
  // once with a moved-from picture.
  picture_.reset();
  return delivery;
}

}  // namespace pc
