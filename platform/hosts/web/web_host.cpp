// The web host: the emulated screen on the page's canvas, the page's keys as the PC's.
//
// The page and the program share one thread. The program runs flat out between two of
// the browser's display refreshes; at most once a refresh interval a platform call shows
// the screen on the page and hands the browser its turn (the module is built with
// Asyncify, which unwinds the program's stack into memory and rewinds it when the
// browser calls back), so that the page paints, takes its events and stays responsive.
// Delays and key waits give the browser its turn until they are over.

#include "platform/hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "platform/capture/screen_image.h"
#include "platform/hosts/web/page_keys.h"
#include "platform/hosts/web/page_link.h"
#include "platform/hosts/web/page_pictures.h"
#include "platform/posix/local_clock.h"

namespace pc {
namespace {

// The browser's display refreshes (60 a second on most displays), a little early so that
// a refresh is never missed for want of a picture.
constexpr double refreshIntervalMs = 1000.0 / 60 - 1;
// The text cursor's blink: 16 refreshes of 70 Hz on, 16 off, as on the adapter.
constexpr std::int64_t cursorPhaseMs = 16 * 1000 / 70;

class WebHost final : public Host {
 public:
  WebHost(const Settings& settings, bool scripted)
      : scripted_(scripted), virtualClockMs_(settings.clockStartMs), frameMs_(settings.frameMs) {}

  void service(const VideoAdapter& adapter, Keyboard& keyboard) override;
  void waitForInput(const VideoAdapter& adapter, Keyboard& keyboard, int timeoutMs) override;
  void delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) override;
  std::int64_t clockMs() override { return scripted_ ? virtualClockMs_ : localMsSinceMidnight(); }
  void framePresented() override;
  bool hasLiveInput() const override { return !scripted_; }
  void showEnded(const VideoAdapter& adapter) override;
  void shutdown(const VideoAdapter& adapter) override;

 private:
  void takeInput(const VideoAdapter& adapter);
  void show(const VideoAdapter& adapter, bool cursorBlinks = true);
  // Until `deadline` (emscripten_get_now's milliseconds) or, with untilKey, a key.
  void waitUntil(const VideoAdapter& adapter, Keyboard& keyboard, double deadline, bool untilKey);

  bool scripted_;
  std::int64_t virtualClockMs_;
  int frameMs_;
  double framesShown_ = 0;
  double nextRefresh_ = 0;
  WindowKeyFeed feed_;
  PagePictures pictures_;
};

void WebHost::service(const VideoAdapter& adapter, Keyboard& keyboard) {
  takeInput(adapter);
  feed_.deliver(keyboard, static_cast<std::int64_t>(emscripten_get_now()));
  if (emscripten_get_now() < nextRefresh_) return;
  show(adapter);
  mode13_pause(0, false);
}

void WebHost::framePresented() {
  ++framesShown_;
  virtualClockMs_ += frameMs_;
}

// The page's buttons work in any run, its keys only where no key script drives it.
void WebHost::takeInput(const VideoAdapter& adapter) {
  PageInput input;
  while (mode13_next_input(&input)) {
    if (input.kind == PageInputKind::screenshot) pictures_.screenshot(scanOut(adapter));
    else if (input.kind == PageInputKind::toggleRecording) pictures_.toggleRecording(clockMs());
    else if (!scripted_) feedPageKey(input, feed_);
  }
}

void WebHost::show(const VideoAdapter& adapter, bool cursorBlinks) {
  nextRefresh_ = emscripten_get_now() + refreshIntervalMs;
  const bool cursorOn = cursorBlinks && (localMsSinceMidnight() / cursorPhaseMs) % 2 == 0;
  const ScreenImage image = scanOut(adapter, cursorOn);
  mode13_show(image.pixels.data(), image.width, image.height,
              &image.palette.front().red, framesShown_);
  pictures_.screenShown(image, clockMs());
}

// The last screen stays on the page, without a cursor: nothing types there any more.
void WebHost::shutdown(const VideoAdapter& adapter) {
  show(adapter, false);
  pictures_.finish(clockMs());
}

void WebHost::waitForInput(const VideoAdapter& adapter, Keyboard& keyboard, int timeoutMs) {
  waitUntil(adapter, keyboard, emscripten_get_now() + timeoutMs, true);
}

void WebHost::delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) {
  if (scripted_) {
    virtualClockMs_ += ms;
    return;
  }
  waitUntil(adapter, keyboard, emscripten_get_now() + ms, false);
}

void WebHost::waitUntil(const VideoAdapter& adapter, Keyboard& keyboard, double deadline,
                        bool untilKey) {
  for (;;) {
    service(adapter, keyboard);
    const double now = emscripten_get_now();
    if (now >= deadline || (untilKey && keyboard.keyPressed())) return;
    const double until = std::min(deadline, nextRefresh_);
    mode13_pause(std::max(1, static_cast<int>(until - now)), untilKey);
  }
}

// Where the program leaves a text screen, it stays up until a key is pressed: the page
// waits for it, since the exit handlers that call this cannot hand the browser its turn.
void WebHost::showEnded(const VideoAdapter&) {
  if (!scripted_) mode13_ended_on_text();
}

}  // namespace

std::unique_ptr<Host> openWebHost(const Settings& settings, bool scripted) {
  return std::make_unique<WebHost>(settings, scripted);
}

}  // namespace pc

// The C library's exit, for the page to call with what main returned: a main that has
// handed the browser its turn returns to no caller.
extern "C" EMSCRIPTEN_KEEPALIVE void mode13_exit(int exitCode) { std::exit(exitCode); }
