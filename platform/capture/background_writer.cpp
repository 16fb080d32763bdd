/*
 * Runs queued pieces one at a time on thread_, with the shared state guarded by mutex_. One
 * condition variable serves both sides, so it is signalled with notify_all and each waiter tests
 * its own condition.
 */
#include "platform/capture/background_writer.h"

#include <utility>

namespace pc {
namespace {
constexpr std::size_t mostWaiting = 2;
}

BackgroundWriter::BackgroundWriter() : thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::throwFailure() {
  if (!failure_) return;
  waiting_.clear();
  // Exchanged for null, so one failure is thrown once and the writer can be used again.
  std::rethrow_exception(std::exchange(failure_, nullptr));
}

void BackgroundWriter::add(std::function<void()> piece) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failure_ || waiting_.size() < mostWaiting; });
  throwFailure();
  waiting_.push_back(std::move(piece));
  changed_.notify_all();
}

void BackgroundWriter::finish() {
  std::unique_lock lock(mutex_);
  // A piece under way has left the queue, so busy_ must be tested as well.
  changed_.wait(lock, [this] { return failure_ || (waiting_.empty() && !busy_); });
  throwFailure();
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::function<void()> piece = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    // Unlocked while the piece runs, so add() can queue the next.
    lock.unlock();
    std::exception_ptr failure;
    try {
      piece();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (failure && !failure_) failure_ = failure;
    if (failure_) waiting_.clear();
    changed_.notify_all();
  }
}

}  // namespace pc
