#include "platform/hosts/window/presenter_sdl.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/capture/screen_image.h"
#include "platform/host.h"
#include "platform/hosts/window/input_sdl.h"
#include "platform/hosts/window/layout.h"
#include "platform/hosts/window/x11_opening_guard.h"
#include "platform/posix/unfinished_files.h"

namespace pc {
namespace {

constexpr auto pumpInterval = std::chrono::milliseconds(1);
// How long a close may wait for the program to take it before the program is ended.
constexpr auto closeGrace = std::chrono::milliseconds(500);
constexpr int noDisplayExitCode = 125;  // as the machine's, for a display that cannot be opened

// The initial window: a whole multiple of 320x240 that takes about two thirds of the
// display's height.
void initialWindowSize(int& width, int& height) {
  SDL_Rect usable{0, 0, 1280, 720};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = usable.h * 2 / 3 / 240;
  scale = std::clamp(scale, 1, 4);
  width = 320 * scale;
  height = 240 * scale;
}

}  // namespace

WindowPresenter::WindowPresenter(WindowMailbox& mailbox, const std::string& title)
    : mailbox_(mailbox), title_(title) {
  std::promise<void> opened;
  std::future<void> result = opened.get_future();
  thread_ = std::thread([this, opened = std::move(opened)]() mutable { run(opened); });
  try {
    result.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

WindowPresenter::~WindowPresenter() { stop(); }

void WindowPresenter::stop() {
  mailbox_.finish();
  if (thread_.joinable()) thread_.join();
}

void WindowPresenter::run(std::promise<void>& opened) {
  windowThread_ = std::this_thread::get_id();
  try {
    open();
  } catch (...) {
    opened.set_exception(std::current_exception());
    return;
  }
  opened.set_value();
  showing_ = true;
  for (bool finished = false; !finished && !lost_;) {
    const auto now = WindowMailbox::Clock::now();
    WindowMailbox::Delivery delivery = mailbox_.waitForScreen(now + pumpInterval);
    pumpInput();
    if (delivery.title && !lost_) SDL_SetWindowTitle(window_, delivery.title->c_str());
    if (delivery.screen && !lost_)
      draw(scanOut(delivery.screen->adapter, delivery.screen->cursorVisible));
    finished = delivery.finished;
    if (!finished && closeAsked_ && now >= *closeAsked_ + closeGrace) {
      std::fprintf(stderr, "mode13: the window was closed during a frame that did not end: "
                           "the program ends without its final captures\n");
      _exit(windowClosedExitCode);
    }
  }
  if (!lost_) close();
  else if (!mailbox_.waitForFinish(WindowMailbox::Clock::now() + closeGrace))
    _exit(windowClosedExitCode);  // stuck inside a frame
}

// The display is gone: told once, and to the program's side as if the window had been
// closed. While the window is still being opened, the display is as good as none: the
// run ends at once as without one (its unfinished files removed), since the call under
// way must not go on.
void WindowPresenter::lose(const std::string& reason) {
  if (!showing_ && std::this_thread::get_id() == windowThread_) {
    std::fprintf(stderr, "mode13: no graphical display: %s while the window was being opened\n", reason.c_str());
    removeUnfinishedFiles();
    _exit(noDisplayExitCode);
  }
  if (lost_) return;
  lost_ = true;
  std::fprintf(stderr, "mode13: %s\n", reason.c_str());
  std::vector<WindowInput> notice{{WindowInput::Kind::displayLost}};
  mailbox_.postInput(notice);
}

// The connection went in the middle of one of SDL's calls on this thread, which must not
// go on with it: the thread ends here, once the program has taken the loss (or, the
// program stuck inside a frame, the process with it). A call of another thread's, or one
// made while the window is still being opened, goes on.
void WindowPresenter::leaveAfterLoss() {
  if (!showing_ || std::this_thread::get_id() != windowThread_) return;
  if (!mailbox_.waitForFinish(WindowMailbox::Clock::now() + closeGrace))
    _exit(windowClosedExitCode);
  pthread_exit(nullptr);
}

void WindowPresenter::open() {
  // Without a display to name, SDL would try its drivers in turn, and some say so on
  // standard error.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!x11 && !wayland && !std::getenv("SDL_VIDEODRIVER"))
    throw HostUnavailable("no graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  // Only an X display named: only SDL's X driver is tried, so the others stay silent.
  if (x11 && !wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Signals keep their usual meaning: the window does not turn them into a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const auto cannotOpen = [&] {
    const char* named = wayland ? wayland : x11;
    return HostUnavailable(named ? "no graphical display: the display '" + std::string(named) +
                                       "' could not be opened"
                                 : "no graphical display: " + std::string(SDL_GetError()));
  };
  // From the first X call on: a display that goes away while the window opens ends the
  // run as one that never was (lose).
  lossWatch_.emplace([this](const std::string& why) { lose(why); });
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw cannotOpen();
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver == "dummy" || driver == "offscreen") {
    SDL_Quit();
    throw cannotOpen();
  }
  int width = 0, height = 0;
  initialWindowSize(width, height);
  // Hidden until the renderer is set up: a renderer may replace the window with one of
  // its own kind, and only that one is shown.
  window_ = SDL_CreateWindow(
      title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  std::optional<X11OpeningGuard> guard;
  if (Display* display = x11Display()) guard.emplace(display);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    const std::string reason = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw HostUnavailable("cannot open a window: " + reason);
  }
  watchForLoss();
  SDL_SetWindowMinimumSize(window_, 320, 240);
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  // One black picture drawn before the program goes on: a display driver that compiles
  // its drawing code on first use does so now, so the libraries it loads and sets up for
  // that are in place before the machine's exit handler is registered again, and are torn
  // down only after this thread has ended.
  draw(ScreenImage{.width = 320, .height = 200, .pixels = std::vector<std::uint8_t>(64000)});
}

// The window's X display, none where the window is not on one.
Display* WindowPresenter::x11Display() const {
  SDL_SysWMinfo system;
  SDL_VERSION(&system.version);
  if (!window_ || !SDL_GetWindowWMInfo(window_, &system) || system.subsystem != SDL_SYSWM_X11)
    return nullptr;
  return system.info.x11.display;
}

void WindowPresenter::watchForLoss() {
  if (Display* display = x11Display()) lossWatch_->watch(display, [this] { leaveAfterLoss(); });
}

void WindowPresenter::close() {
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  lossWatch_.reset();
  SDL_Quit();
}

void WindowPresenter::pumpInput() {
  SDL_PumpEvents();
  events_.clear();
  SDL_Event batch[64];
  int count;
  while ((count = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    events_.insert(events_.end(), batch, batch + count);
  decodeWindowEvents(events_, inputs_);
  const bool closing = std::any_of(inputs_.begin(), inputs_.end(), [](const WindowInput& input) {
    return input.kind == WindowInput::Kind::close;
  });
  if (closing && !closeAsked_) closeAsked_ = WindowMailbox::Clock::now();
  std::erase_if(inputs_, [&](const WindowInput& input) {
    if (input.kind != WindowInput::Kind::toggleFullscreen) return false;
    toggleFullscreen();
    return true;
  });
  mailbox_.postInput(inputs_);
}

void WindowPresenter::draw(const ScreenImage& image) {
  if (!texture_ || image.width != textureWidth_ || image.height != textureHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
    if (!texture_) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureWidth_ = image.width;
    textureHeight_ = image.height;
  }
  pixels_.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb8 colour = image.palette[image.pixels[i]];
    pixels_[i] = 0xFF000000u | colour.red << 16 | colour.green << 8 | colour.blue;
  }
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), image.width * 4);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PictureRect fit = fitFourByThree(width, height);
  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void WindowPresenter::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace pc
