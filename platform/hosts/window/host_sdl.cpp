// The window host: the emulated screen in an SDL window, the host's keyboard as the PC's.
//
// The window lives on a thread of its own (WindowPresenter), which draws in step with the
// display's retrace; this side runs inside the platform calls the program makes
// (Host::service, waitForInput, delay) and never waits for the window. At most 70 times a
// second it posts a copy of the adapter to the window's mailbox, for the window's thread
// to scan out; each is a finished state of the adapter (the program is between two
// platform calls), so the window never shows half of a presented frame. At most once a millisecond it takes the
// window's input from the mailbox: keys go through the key feed to the PC's keyboard, and
// the window's requests (screenshot, recording, close) are carried out here, on the
// program's own state. The record key writes an animated GIF of the refreshes,
// `<program>-rec-NNN.gif`, which appears when the recording stops (under the next number if
// another program took that one meanwhile).

#include "platform/hosts/window/host_sdl.h"

#include <errno.h>

#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/capture/gif_recording.h"
#include "platform/hosts/window/key_feed.h"
#include "platform/hosts/window/mailbox.h"
#include "platform/hosts/window/pictures.h"
#include "platform/hosts/window/presenter_sdl.h"
#include "platform/posix/local_clock.h"

namespace pc {
namespace {

using Clock = WindowMailbox::Clock;

constexpr auto refreshInterval = std::chrono::nanoseconds(1'000'000'000 / 70);
constexpr auto pumpInterval = std::chrono::milliseconds(1);
// How long the title shows the slowdown after a slowdown key.
constexpr auto slowdownTitleTime = std::chrono::seconds(2);
// The text cursor's blink: 16 refreshes of 70 Hz on, 16 off, as on the adapter.
constexpr std::int64_t cursorPhaseMs = 16 * 1000 / 70;

std::int64_t steadyMs(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

std::string programName() { return program_invocation_short_name; }

std::string fullPath(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

class WindowHost final : public Host {
 public:
  WindowHost() { presenter_.emplace(mailbox_, programName()); }

  void service(const VideoAdapter& adapter, Keyboard& keyboard) override;
  void waitForInput(const VideoAdapter& adapter, Keyboard& keyboard, int timeoutMs) override;
  void delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) override;
  std::int64_t clockMs() override { return localMsSinceMidnight(); }
  void showEnded(const VideoAdapter& adapter) override;
  void shutdown(const VideoAdapter& adapter) override;
  int takeSlowdownSteps() override { return std::exchange(slowdownSteps_, 0); }
  void showSlowdown(double factor) override;
  bool fileLost() const override { return recordingLost_; }
  bool endsAtOnce() const override { return displayLost_; }

 private:
  void takeInput(const VideoAdapter& adapter);
  void act(const WindowInput& input, const VideoAdapter& adapter);
  bool endsTheWait(const WindowInput& input);
  void noteHeld(const WindowInput& input);
  void waitUntil(const VideoAdapter& adapter, Keyboard& keyboard, Clock::time_point deadline,
                 bool untilKey);
  void refresh(const VideoAdapter& adapter);
  void screenshot(const VideoAdapter& adapter);
  void toggleRecording();
  void stopRecording();
  void recordingFailed(const GifError& error);

  WindowMailbox mailbox_;
  std::optional<WindowPresenter> presenter_;  // after the mailbox: it ends first
  WindowKeyFeed feed_;
  Clock::time_point nextPump_{};
  Clock::time_point nextRefresh_{};
  std::int64_t refreshingMs_ = 0;
  std::optional<GifRecording> recording_;
  bool recordingLost_ = false;
  bool closed_ = false;
  std::bitset<128> held_;  // keys down, by scan code
  std::unique_ptr<AdapterSnapshot> spare_;  // the next refresh's copy
  int slowdownSteps_ = 0;
  std::optional<Clock::time_point> slowdownTitleUntil_;
  bool displayLost_ = false;
};

void WindowHost::service(const VideoAdapter& adapter, Keyboard& keyboard) {
  const auto now = Clock::now();
  if (now >= nextPump_) {
    nextPump_ = now + pumpInterval;
    takeInput(adapter);
    if (slowdownTitleUntil_ && now >= *slowdownTitleUntil_) {
      slowdownTitleUntil_.reset();
      mailbox_.postTitle(programName());
    }
  }
  // The keys' clock leaves out the time spent on the refresh: a code stays at the port
  // for as long as the program could have read it.
  feed_.deliver(keyboard, steadyMs(now) - refreshingMs_);
  if (now >= nextRefresh_) {
    nextRefresh_ += refreshInterval;
    if (nextRefresh_ <= now) nextRefresh_ = now + refreshInterval;
    refresh(adapter);
    refreshingMs_ += steadyMs(Clock::now()) - steadyMs(now);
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
    mailbox_.waitForInput(std::min(deadline, nextRefresh_));
  }
}

void WindowHost::takeInput(const VideoAdapter& adapter) {
  for (const WindowInput& input : mailbox_.takeInput()) act(input, adapter);
}

void WindowHost::act(const WindowInput& input, const VideoAdapter& adapter) {
  const std::uint8_t scan = input.key.scan;
  noteHeld(input);
  switch (input.kind) {
    case WindowInput::Kind::press: feed_.press(input.key); break;
    case WindowInput::Kind::pressModifier: feed_.pressModifier(scan); break;
    case WindowInput::Kind::release: feed_.release(scan); break;
    case WindowInput::Kind::type: feed_.type(*input.key.character); break;
    case WindowInput::Kind::pressBreak: feed_.pressBreak(); break;
    case WindowInput::Kind::takeForWindow: feed_.takeForWindow(scan); break;
    case WindowInput::Kind::toggleFullscreen: break;  // done by the window's thread
    case WindowInput::Kind::screenshot: screenshot(adapter); break;
    case WindowInput::Kind::toggleRecording: toggleRecording(); break;
    case WindowInput::Kind::slowDown: ++slowdownSteps_; break;
    case WindowInput::Kind::speedUp: --slowdownSteps_; break;
    case WindowInput::Kind::displayLost:
    case WindowInput::Kind::close:
      closed_ = true;
      mailbox_.finish();  // taken: the window's thread need not end the program itself
      std::exit(windowClosedExitCode);  // the exit handler writes the captures
  }
}

void WindowHost::noteHeld(const WindowInput& input) {
  const std::size_t scan = input.key.scan & 0x7F;
  if (input.kind == WindowInput::Kind::press || input.kind == WindowInput::Kind::pressModifier)
    held_.set(scan);
  if (input.kind == WindowInput::Kind::release) held_.reset(scan);
}

// A key pressed (not one held since before, repeating; not Ctrl, Alt or Shift alone,
// which may begin one of the window's keys), a character typed, the break key, or the
// window closed.
bool WindowHost::endsTheWait(const WindowInput& input) {
  switch (input.kind) {
    case WindowInput::Kind::press: return !held_.test(input.key.scan & 0x7F);
    case WindowInput::Kind::type:
    case WindowInput::Kind::pressBreak:
    case WindowInput::Kind::close:
    case WindowInput::Kind::displayLost: return true;
    default: return false;
  }
}

void WindowHost::showSlowdown(double factor) {
  char title[64];
  std::snprintf(title, sizeof title, " - slowdown %gx", factor);
  mailbox_.postTitle(programName() + title);
  slowdownTitleUntil_ = Clock::now() + slowdownTitleTime;
}

void WindowHost::showEnded(const VideoAdapter& adapter) {
  if (closed_ || !presenter_) return;
  slowdownTitleUntil_.reset();
  if (recording_) stopRecording();
  refresh(adapter);
  mailbox_.postTitle(programName() + " - ended, press a key to close");
  for (;;) {
    for (const WindowInput& input : mailbox_.takeInput()) {
      if (endsTheWait(input)) return;
      noteHeld(input);
      if (input.kind == WindowInput::Kind::screenshot) screenshot(adapter);
    }
    if (Clock::now() >= nextRefresh_) {
      nextRefresh_ = Clock::now() + refreshInterval;
      refresh(adapter);
    }
    mailbox_.waitForInput(nextRefresh_);
  }
}

void WindowHost::refresh(const VideoAdapter& adapter) {
  const bool cursorOn = (steadyMs(Clock::now()) / cursorPhaseMs) % 2 == 0;
  if (!spare_) spare_ = std::make_unique<AdapterSnapshot>();
  spare_->adapter = adapter;
  spare_->cursorVisible = cursorOn;
  spare_ = mailbox_.postScreen(std::move(spare_));
  if (!recording_) return;
  try {
    recording_->screenShown(scanOut(adapter), clockMs());
  } catch (const GifError& error) {
    recordingFailed(error);
  }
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
    stopRecording();
    return;
  }
  try {
    recording_.emplace(FileName::numbered(".", programName() + "-rec-", ".gif"));
    std::fprintf(stderr, "mode13: recording to %s\n", fullPath(recording_->path()).c_str());
  } catch (const GifError& error) {
    recordingFailed(error);
  }
}

void WindowHost::stopRecording() {
  try {
    recording_->finish(clockMs());
    const std::string path = fullPath(recording_->path());  // taken since it began, the next
    recording_.reset();
    std::fprintf(stderr, "mode13: recording written to %s\n", path.c_str());
  } catch (const GifError& error) {
    recordingFailed(error);
  }
}

// One line naming the file; the program runs on, and its run ends with exit code 125.
void WindowHost::recordingFailed(const GifError& error) {
  std::fprintf(stderr, "mode13: recording not written: %s\n", error.what());
  recording_.reset();
  recordingLost_ = true;
}

void WindowHost::shutdown(const VideoAdapter& adapter) {
  if (!presenter_) return;
  refresh(adapter);
  if (recording_) stopRecording();
  presenter_->stop();
  displayLost_ = presenter_->displayLost();
  presenter_.reset();
}

}  // namespace

std::unique_ptr<Host> openWindowHost() { return std::make_unique<WindowHost>(); }

}  // namespace pc
