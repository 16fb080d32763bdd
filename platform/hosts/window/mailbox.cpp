/*
 * Passes screens and titles one way and input the other, under one mutex with a condition variable
 * for each direction. A new screen or title replaces the one waiting, while input piles up in
 * order until it is taken whole. The waits test the shared state itself, so a post made before the
 * wait began still ends it.
 */
#include "platform/hosts/window/mailbox.h"

namespace pc {

std::unique_ptr<AdapterSnapshot> WindowMailbox::postScreen(
    std::unique_ptr<AdapterSnapshot> screen) {
  {
    const std::lock_guard lock(mutex_);
    // The caller gets back the snapshot not yet taken, or null when there was none.
    screen_.swap(screen);
  }
  screenOrFinish_.notify_one();
  return screen;
}

void WindowMailbox::postTitle(std::string title) {
  {
    const std::lock_guard lock(mutex_);
    title_ = std::move(title);
  }
  screenOrFinish_.notify_one();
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
  screenOrFinish_.notify_one();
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

WindowMailbox::Delivery WindowMailbox::waitForScreen(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  screenOrFinish_.wait_until(lock, deadline, [&] { return screen_ || title_ || finished_; });
  Delivery delivery{std::move(screen_), std::move(title_), finished_};
  // A moved-from optional still holds a value, which would end the next wait at once.
  title_.reset();
  return delivery;
}

bool WindowMailbox::waitForFinish(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return screenOrFinish_.wait_until(lock, deadline, [&] { return finished_; });
}

}  // namespace pc
