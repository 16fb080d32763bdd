#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/window/input.h"
#include "platform/pc/video_adapter.h"

namespace pc {

// A finished state of the adapter (the program is between two platform calls), to be
// scanned out on the window's thread: a copy costs the program far less than a scan-out
// of the text mode.
struct AdapterSnapshot {
  VideoAdapter adapter;
  bool cursorVisible = false;
};

// What the program's thread and the window's thread hand each other: the latest finished
// screen one way (one not yet taken is replaced), the window's input the other. Each side
// holds the lock only to move things in or out, so neither ever waits for the other's work.
class WindowMailbox {
 public:
  using Clock = std::chrono::steady_clock;

  // The program's side. Returns the snapshot it replaces, if any, for the next post.
  std::unique_ptr<AdapterSnapshot> postScreen(std::unique_ptr<AdapterSnapshot> screen);
  void postTitle(std::string title);
  std::vector<WindowInput> takeInput();
  void waitForInput(Clock::time_point deadline);  // returns early once input is waiting
  void finish();  // the window's thread ends after the screen posted last

  // The window's side.
  void postInput(std::vector<WindowInput>& inputs);  // moves them out
  struct Delivery {
    std::unique_ptr<AdapterSnapshot> screen;
    std::optional<std::string> title;
    bool finished = false;
  };
  // At once when a screen or a title is waiting or the program has finished, else at the
  // deadline or when one of them comes.
  Delivery waitForScreen(Clock::time_point deadline);
  // True once the program has finished, false at the deadline if it has not.
  bool waitForFinish(Clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable screenOrFinish_;
  std::condition_variable input_;
  std::unique_ptr<AdapterSnapshot> screen_;
  std::optional<std::string> title_;
  std::vector<WindowInput> inputs_;
  bool finished_ = false;
};

}  // namespace pc
