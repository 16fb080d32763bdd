// The window host: the emulated screen in an SDL window, the host's keyboard as the PC's.
//
// Everything happens inside the platform calls the program makes (Host::service,
// waitForInput, delay): input is pumped at most once a millisecond, and the screen is
// scanned out and drawn at most 70 times a second, without waiting for the display's
// retrace, so the program's loop never waits for the window. Each refresh scans out a
// finished state of the adapter (the program is between two platform calls), so the
// window never shows half of a presented frame. The picture is drawn at 4:3 with
// nearest-pixel scaling, centred in the drawable with black bars; the drawable's size
// is taken in pixels, which keeps it right on HiDPI screens.
//
// Keys: each physical key gives its set-1 press and release codes at the port; the
// character the layout types with it (SDL's text input) goes into the key buffer as its
// code-page-437 code, with the key's scan code; the keys with fixed BIOS codes get those.
// Ctrl+C and Ctrl+Break are the keyboard's break. Alt+Enter (fullscreen), Ctrl+F5
// (screenshot) and Ctrl+Alt+F5 or Ctrl+Shift+F5 (record) belong to the window and never
// reach the PC.

#include "platform/hosts/window_host_sdl.h"

#include <SDL.h>
#include <errno.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/hosts/host_factory.h"
#include "platform/hosts/local_clock.h"
#include "platform/hosts/set1_scan_codes_sdl.h"
#include "platform/hosts/window_key_feed.h"
#include "platform/hosts/window_layout.h"
#include "platform/hosts/window_pictures.h"
#include "platform/screen_image.h"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto refreshInterval = std::chrono::nanoseconds(1'000'000'000 / 70);
constexpr auto pumpInterval = std::chrono::milliseconds(1);
// The text cursor's blink: 16 refreshes of 70 Hz on, 16 off, as on the adapter.
constexpr std::int64_t cursorPhaseMs = 16 * 1000 / 70;

std::int64_t steadyMs(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

std::string programName() { return program_invocation_short_name; }

std::string fullPath(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// The initial window: a whole multiple of 320x240 that takes about two thirds of the
// display's height.
void initialWindowSize(int& width, int& height) {
  SDL_Rect usable{0, 0, 1280, 720};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = usable.h * 2 / 3 / 240;
  scale = scale < 1 ? 1 : scale > 4 ? 4 : scale;
  width = 320 * scale;
  height = 240 * scale;
}

// The first code point of UTF-8 text, and where the next one starts.
char32_t decodeUtf8(const char*& text) {
  const auto lead = static_cast<unsigned char>(*text++);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = extra ? lead & (0x3F >> extra) : lead;
  for (; extra > 0 && (*text & 0xC0) == 0x80; --extra) code = (code << 6) | (*text++ & 0x3F);
  return code;
}

class WindowHost final : public Host {
 public:
  WindowHost();
  ~WindowHost() override;

  void service(const VideoAdapter& adapter, Keyboard& keyboard) override;
  void waitForInput(const VideoAdapter& adapter, Keyboard& keyboard, int timeoutMs) override;
  void delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) override;
  std::int64_t clockMs() override { return localMsSinceMidnight(); }
  void shutdown(const VideoAdapter& adapter) override;

 private:
  void pump(const VideoAdapter& adapter);
  void handle(const std::vector<SDL_Event>& events, std::size_t& i, const VideoAdapter& adapter);
  void keyDown(const SDL_KeyboardEvent& key, const SDL_Event* next, bool& textTaken);
  bool windowKey(const SDL_KeyboardEvent& key, const VideoAdapter& adapter);
  void typeText(const char* text, std::optional<std::uint8_t> scan);
  void waitUntil(const VideoAdapter& adapter, Keyboard& keyboard, Clock::time_point deadline,
                 bool untilKey);
  void refresh(const VideoAdapter& adapter);
  void toggleFullscreen();
  void screenshot(const VideoAdapter& adapter);
  void toggleRecording();
  void close();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::vector<SDL_Event> events_;  // one pump's
  WindowKeyFeed feed_;
  Clock::time_point nextPump_{};
  Clock::time_point nextRefresh_{};
  std::int64_t drawingMs_ = 0;
  bool fullscreen_ = false;
  std::optional<ScreenRecording> recording_;
};

WindowHost::WindowHost() {
  // Without a display to name, SDL would try its drivers in turn, and some say so on
  // standard error.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    throw HostUnavailable("no graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  // Signals keep their usual meaning: the window does not turn them into a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    throw HostUnavailable(std::string("no graphical display: ") + SDL_GetError());
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver == "dummy" || driver == "offscreen") {
    SDL_Quit();
    throw HostUnavailable("no graphical display: only SDL's " + driver + " video driver");
  }
  int width = 0, height = 0;
  initialWindowSize(width, height);
  window_ = SDL_CreateWindow(programName().c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    const std::string reason = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw HostUnavailable("cannot open a window: " + reason);
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  SDL_StartTextInput();
}

WindowHost::~WindowHost() { close(); }

void WindowHost::close() {
  if (!window_) return;
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowHost::service(const VideoAdapter& adapter, Keyboard& keyboard) {
  const auto now = Clock::now();
  if (now >= nextPump_) {
    nextPump_ = now + pumpInterval;
    pump(adapter);
  }
  // The keys' clock leaves out the time spent drawing: a code stays at the port for as
  // long as the program could have read it.
  feed_.deliver(keyboard, steadyMs(now) - drawingMs_);
  if (now >= nextRefresh_) {
    nextRefresh_ += refreshInterval;
    if (nextRefresh_ <= now) nextRefresh_ = now + refreshInterval;
    refresh(adapter);
    drawingMs_ += steadyMs(Clock::now()) - steadyMs(now);
  }
}

void WindowHost::waitForInput(const VideoAdapter& adapter, Keyboard& keyboard, int timeoutMs) {
  waitUntil(adapter, keyboard, Clock::now() + std::chrono::milliseconds(timeoutMs), true);
}

void WindowHost::delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) {
  waitUntil(adapter, keyboard, Clock::now() + std::chrono::milliseconds(ms), false);
}

void WindowHost::waitUntil(const VideoAdapter& adapter, Keyboard& keyboard,
                           Clock::time_point deadline, bool untilKey) {
  for (;;) {
    nextPump_ = {};
    service(adapter, keyboard);
    const auto now = Clock::now();
    if (now >= deadline || (untilKey && keyboard.keyPressed())) return;
    const auto wake = std::min(deadline, nextRefresh_);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max<std::int64_t>(ms, 1)));
  }
}

void WindowHost::pump(const VideoAdapter& adapter) {
  SDL_PumpEvents();
  events_.clear();
  SDL_Event batch[64];
  int count;
  while ((count = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    events_.insert(events_.end(), batch, batch + count);
  for (std::size_t i = 0; i < events_.size(); ++i) handle(events_, i, adapter);
}

void WindowHost::handle(const std::vector<SDL_Event>& events, std::size_t& i,
                        const VideoAdapter& adapter) {
  const SDL_Event& event = events[i];
  switch (event.type) {
    case SDL_QUIT:
      std::exit(0);  // the machine's exit handler still writes the captures
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) std::exit(0);
      break;
    case SDL_KEYDOWN: {
      if (windowKey(event.key, adapter)) break;
      bool textTaken = false;
      keyDown(event.key, i + 1 < events.size() ? &events[i + 1] : nullptr, textTaken);
      if (textTaken) ++i;
      break;
    }
    case SDL_KEYUP:
      if (const auto key = set1KeyOf(event.key.keysym.scancode)) feed_.release(key->scan);
      break;
    case SDL_TEXTINPUT:
      typeText(event.text.text, std::nullopt);
      break;
    default:
      break;
  }
}

// Alt+Enter: fullscreen. Ctrl+F5: screenshot. Ctrl+Alt+F5 or Ctrl+Shift+F5: record (on
// most Linux desktops the system takes Ctrl+Alt+F5 to switch to a text console).
bool WindowHost::windowKey(const SDL_KeyboardEvent& key, const VideoAdapter& adapter) {
  const auto mods = key.keysym.mod;
  const bool ctrl = mods & KMOD_CTRL, alt = mods & KMOD_ALT, shift = mods & KMOD_SHIFT;
  if (mods & KMOD_GUI) return false;
  const SDL_Scancode code = key.keysym.scancode;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  const bool fullscreen = enter && alt && !ctrl && !shift;
  const bool screenshot = code == SDL_SCANCODE_F5 && ctrl && !alt && !shift;
  const bool record = code == SDL_SCANCODE_F5 && ctrl && alt != shift;
  if (!fullscreen && !screenshot && !record) return false;
  feed_.takeForWindow(set1KeyOf(code)->scan);
  if (key.repeat) return true;
  if (fullscreen) toggleFullscreen();
  else if (record) toggleRecording();
  else this->screenshot(adapter);
  return true;
}

void WindowHost::keyDown(const SDL_KeyboardEvent& key, const SDL_Event* next, bool& textTaken) {
  const SDL_Scancode code = key.keysym.scancode;
  const bool ctrl = key.keysym.mod & KMOD_CTRL;
  if (ctrl && (key.keysym.sym == SDLK_c || code == SDL_SCANCODE_PAUSE)) {
    if (const auto pcKey = set1KeyOf(code)) feed_.press({pcKey->scan, std::nullopt});
    feed_.pressBreak();
    return;
  }
  const auto pcKey = set1KeyOf(code);
  if (!pcKey) return;
  switch (code) {
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
      if (!key.repeat) feed_.pressModifier(pcKey->scan);
      return;
    default:
      break;
  }
  if (!pcKey->named.empty()) {
    feed_.press(*namedKey(pcKey->named));
    return;
  }
  // The character the layout types with this key follows as text input.
  if (next && next->type == SDL_TEXTINPUT) {
    textTaken = true;
    typeText(next->text.text, pcKey->scan);
    return;
  }
  feed_.press({pcKey->scan, std::nullopt});
}

// Text input: the first character with the key that typed it, when there is one; the
// rest (an input method's composition) as characters without a key.
void WindowHost::typeText(const char* text, std::optional<std::uint8_t> scan) {
  bool first = true;
  while (*text) {
    const auto character = unicodeToCp437(decodeUtf8(text));
    if (first && scan) feed_.press({*scan, character});
    else if (character) feed_.type(*character);
    first = false;
  }
  if (first && scan) feed_.press({*scan, std::nullopt});
}

void WindowHost::refresh(const VideoAdapter& adapter) {
  const bool cursorOn = (steadyMs(Clock::now()) / cursorPhaseMs) % 2 == 0;
  const ScreenImage image = scanOut(adapter, cursorOn);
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
  if (recording_) recording_->frameShown(adapter);
}

void WindowHost::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
}

void WindowHost::screenshot(const VideoAdapter& adapter) {
  try {
    const std::string path = writeScreenshot(adapter, programName());
    std::fprintf(stderr, "mode13: screenshot written to %s\n", fullPath(path).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mode13: no screenshot: %s\n", error.what());
  }
}

void WindowHost::toggleRecording() {
  if (recording_) {
    std::fprintf(stderr, "mode13: recording stopped: %llu frames in %s\n",
                 static_cast<unsigned long long>(recording_->frames()),
                 fullPath(recording_->folder()).c_str());
    recording_.reset();
    return;
  }
  try {
    recording_.emplace(programName());
    std::fprintf(stderr, "mode13: recording to %s\n", fullPath(recording_->folder()).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mode13: no recording: %s\n", error.what());
  }
}

void WindowHost::shutdown(const VideoAdapter& adapter) {
  if (!window_) return;
  refresh(adapter);
  if (recording_) toggleRecording();
  close();
}

}  // namespace

std::unique_ptr<Host> openWindowHost() { return std::make_unique<WindowHost>(); }

}  // namespace pc
