#pragma once

#include <SDL.h>

#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/hosts/window_mailbox.h"
#include "platform/screen_image.h"

namespace pc {

// The SDL window on a thread of its own, which SDL wants to own the window, its renderer
// and its events: it scans out and shows each screen the mailbox brings, in step with the display's
// retrace where the renderer offers that (so the picture never tears) and as it comes
// where not, and posts the window's input back. A present that waits for the retrace, or
// a display that is slow to answer, holds back only this thread.
class WindowPresenter {
 public:
  // Opens the window; throws HostUnavailable when it cannot.
  WindowPresenter(WindowMailbox& mailbox, const std::string& title);
  // Shows the screen posted last, closes the window and gives SDL back.
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

 private:
  void run(std::promise<void>& opened);
  void open();
  void close();
  void pumpInput();
  void draw(const ScreenImage& image);
  void toggleFullscreen();

  WindowMailbox& mailbox_;
  std::string title_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::vector<SDL_Event> events_;  // one pump's
  std::vector<WindowInput> inputs_;
  bool fullscreen_ = false;
  std::thread thread_;
};

}  // namespace pc
