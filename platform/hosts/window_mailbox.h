#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/hosts/window_input.h"
#include "platform/screen_image.h"

namespace pc {

// What the program's thread and the window's thread hand each other: the latest finished
// picture one way (one not yet taken is replaced), the window's input the other. Each side
// holds the lock only to move things in or out, so neither ever waits for the other's work.
class WindowMailbox {
 public:
  using Clock = std::chrono::steady_clock;

  // The program's side.
  void postPicture(ScreenImage picture);
  std::vector<WindowInput> takeInput();
  void waitForInput(Clock::time_point deadline);  // returns early once input is waiting
  void finish();  // the window's thread ends after the picture posted last

  // The window's side.
  void postInput(std::vector<WindowInput>& inputs);  // moves them out
  struct Delivery {
    std::optional<ScreenImage> picture;
    bool finished = false;
  };
  // At once when a picture is waiting or the program has finished, else at the deadline or
  // when either happens.
  Delivery waitForPicture(Clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable pictureOrFinish_;
  std::condition_variable input_;
  std::optional<ScreenImage> picture_;
  std::vector<WindowInput> inputs_;
  bool finished_ = false;
};

}  // namespace pc
