#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace pc {

// Work done on a thread of its own, in the order given, so that a program's loop does not
// wait for pictures to be compressed and written: at most two pieces wait, and a third
// waits for room. The first exception a piece throws is thrown again, to the thread that
// gives the next piece or waits for the end; the pieces after it are dropped. Destroyed,
// it drops what has not begun and waits for the piece under way. (In the browser's build,
// which has no threads, each piece runs at once on the caller's thread.)
class BackgroundWriter {
 public:
  BackgroundWriter();
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void add(std::function<void()> piece);
  // Returns once every piece is done.
  void finish();

 private:
  void run();
  void throwFailure();  // with the lock held

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace pc
