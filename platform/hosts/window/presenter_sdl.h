#pragma once

#include <SDL.h>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/screen_image.h"
#include "platform/hosts/window/mailbox.h"
#include "platform/hosts/window/x11_display_loss.h"

namespace pc {

// The SDL window on a thread of its own, which SDL wants to own the window, its renderer
// and its events: it scans out and shows each screen the mailbox brings, in step with the display's
// retrace where the renderer offers that (so the picture never tears) and as it comes
// where not, and posts the window's input back. A present that waits for the retrace, or
// a display that is slow to answer, holds back only this thread.
//
// Closing the window is posted as a close, the display going away (told on standard
// error) as the display lost; the program's side ends the program when it takes either
// (and finishes the mailbox first). A program that has not taken it half a second later
// is stuck inside a frame: this thread then ends the process itself.
class WindowPresenter {
 public:
  // Opens the window; throws HostUnavailable when it cannot.
  WindowPresenter(WindowMailbox& mailbox, const std::string& title);
  // Shows the screen posted last, closes the window and gives SDL back.
  void stop();
  ~WindowPresenter();  // stops
  // After stop: whether the display went away (SDL was then left alone).
  bool displayLost() const { return lost_; }
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

 private:
  void run(std::promise<void>& opened);
  void open();
  _XDisplay* x11Display() const;
  void watchForLoss();
  void close();
  void pumpInput();
  void draw(const ScreenImage& image);
  void toggleFullscreen();
  void lose(const std::string& reason);
  void leaveAfterLoss();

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
  std::optional<WindowMailbox::Clock::time_point> closeAsked_;
  bool lost_ = false;  // nothing more is asked of the display; set on the window's thread
  std::optional<X11LossWatch> lossWatch_;
  std::thread::id windowThread_;  // set by the window's thread itself, as it starts
  bool showing_ = false;          // opened, on the window's thread
  std::thread thread_;
};

}  // namespace pc
