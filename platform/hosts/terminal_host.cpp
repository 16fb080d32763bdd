// The terminal host. Console text goes straight to the terminal at its cursor. While
// the adapter is in mode 0x13 the alternate screen shows the picture in half blocks,
// refreshed at most 70 times a second with only the cells that changed, and never
// while the terminal is still taking the previous picture, so a slow terminal drops
// pictures instead of holding the program back. Input is decoded into key presses; a
// release follows each press after a short moment unless the terminal's progressive
// keyboard protocol reports releases itself (asked for at start, used when offered).

#include "platform/hosts/terminal_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/local_clock.h"
#include "platform/hosts/terminal_cell_painter.h"
#include "platform/hosts/terminal_colors.h"
#include "platform/hosts/terminal_console_text.h"
#include "platform/hosts/terminal_device_posix.h"
#include "platform/hosts/terminal_half_blocks.h"
#include "platform/hosts/terminal_input_decoder.h"
#include "platform/hosts/terminal_key_releases.h"
#include "platform/screen_image.h"

namespace pc {
namespace {

constexpr int graphicsMode = 0x13;
constexpr int refreshIntervalMs = 15;  // under 70 a second

// The progressive keyboard protocol: query, then its flags pushed when offered
// (disambiguate, report releases, every key as a sequence, with its text). Every
// terminal answers the attributes query that follows, so its answer says that the
// protocol's answer, if any, has come.
constexpr const char* keyboardProtocolQuery = "\x1b[?u\x1b[c";
constexpr const char* keyboardProtocolPush = "\x1b[>27u";
// How long the end waits for that answer, lest it reach the shell as typed text.
constexpr int answerWaitMs = 300;

constexpr const char* enterAlternateScreen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr const char* leaveAlternateScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr const char* clearScreen = "\x1b[0m\x1b[2J";

std::int64_t steadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TerminalHost final : public Host {
 public:
  TerminalHost() : depth_(colourDepthOf(std::getenv("COLORTERM"))) {
    device_.queue(keyboardProtocolQuery);
  }

  void service(const VideoAdapter& adapter, Keyboard& keyboard) override {
    const std::int64_t now = steadyClockMs();
    takeInput(keyboard, now);
    followMode(adapter);
    if (graphics_) {
      device_.collectStandardOutput();
      if (device_.takeResize()) fitPicture();
      refresh(adapter, now);
    }
    device_.send();
  }

  void waitForInput(const VideoAdapter&, Keyboard&, int timeoutMs) override {
    device_.waitForInput(wakeAfterMs(steadyClockMs(), timeoutMs));
  }

  void delay(const VideoAdapter& adapter, Keyboard& keyboard, int ms) override {
    const std::int64_t end = steadyClockMs() + ms;
    while (true) {
      service(adapter, keyboard);
      const std::int64_t now = steadyClockMs();
      if (now >= end) return;
      device_.waitForInput(wakeAfterMs(now, static_cast<int>(end - now)));
    }
  }

  std::int64_t clockMs() override { return localMsSinceMidnight(); }

  void consoleWritten(const VideoAdapter& adapter, std::string_view cp437) override {
    followMode(adapter);
    const std::string text = consoleTextForTerminal(cp437);
    if (graphics_) {
      device_.keepForMainScreen(text);
      return;
    }
    device_.queue(text);
    device_.drain();
  }

  void shutdown(const VideoAdapter&) override {
    if (graphics_) leaveGraphics();
    awaitAnswer();
    device_.restore();
  }

 private:
  void takeInput(Keyboard& keyboard, std::int64_t now) {
    // Due releases first: a press is seen by at least one call before its release.
    for (const std::uint8_t scan : releases_.due(now)) keyboard.release(scan);
    for (const TerminalKeyEvent& event : decoder_.decode(device_.readAvailable(), now))
      apply(event, keyboard, now);
  }

  void awaitAnswer() {
    const std::int64_t end = steadyClockMs() + answerWaitMs;
    for (std::int64_t now = steadyClockMs(); !answered_ && now < end; now = steadyClockMs()) {
      device_.waitForInput(static_cast<int>(end - now));
      for (const TerminalKeyEvent& event : decoder_.decode(device_.readAvailable(), now))
        if (event.kind == TerminalKeyEvent::Kind::deviceAttributes) answered_ = true;
    }
  }

  void apply(const TerminalKeyEvent& event, Keyboard& keyboard, std::int64_t now) {
    switch (event.kind) {
      case TerminalKeyEvent::Kind::press:
        keyboard.press(event.key.scan, event.key.character, event.key.bufferScan);
        if (!event.releaseReported) releases_.pressed(event.key.scan, now);
        break;
      case TerminalKeyEvent::Kind::release:
        keyboard.release(event.key.scan);
        break;
      case TerminalKeyEvent::Kind::typed:
        keyboard.type(event.character);
        break;
      case TerminalKeyEvent::Kind::ctrlBreak:
        keyboard.pressBreak();
        break;
      case TerminalKeyEvent::Kind::keyboardProtocolOffered:
        device_.noteKeyboardProtocol(true);
        device_.queue(keyboardProtocolPush);
        decoder_.setKeyboardProtocol(true);
        break;
      case TerminalKeyEvent::Kind::deviceAttributes:
        answered_ = true;
        break;
    }
  }

  // How long a wait may last: until input, a held-back Escape, a key release or the
  // next picture is due, at most limitMs. (Output still waiting wakes it as well.)
  int wakeAfterMs(std::int64_t now, int limitMs) const {
    std::int64_t wake = now + limitMs;
    if (const auto deadline = decoder_.deadlineMs()) wake = std::min(wake, *deadline);
    if (const auto due = releases_.nextDueMs()) wake = std::min(wake, *due);
    if (graphics_ && lastRefreshMs_ && !device_.sending())
      wake = std::min(wake, *lastRefreshMs_ + refreshIntervalMs);
    return static_cast<int>(std::max<std::int64_t>(wake - now, 0));
  }

  void followMode(const VideoAdapter& adapter) {
    const bool wanted = adapter.mode() == graphicsMode;
    if (wanted == graphics_) return;
    if (wanted)
      enterGraphics();
    else
      leaveGraphics();
  }

  void enterGraphics() {
    device_.drain();
    device_.holdStandardOutput();
    device_.noteAlternateScreen(true);
    device_.queue(enterAlternateScreen);
    graphics_ = true;
    device_.takeResize();
    fitPicture();
  }

  void leaveGraphics() {
    device_.queue(leaveAlternateScreen);
    device_.drain();
    device_.noteAlternateScreen(false);
    graphics_ = false;
    device_.queue(device_.releaseHeldOutput());
    device_.drain();
  }

  void fitPicture() {
    const TerminalDevice::Size size = device_.size();
    layout_ = fitHalfBlocks(size.columns, size.rows);
    shown_.clear();
    lastRefreshMs_.reset();
    device_.queue(clearScreen);
  }

  void refresh(const VideoAdapter& adapter, std::int64_t now) {
    if (lastRefreshMs_ && now < *lastRefreshMs_ + refreshIntervalMs) return;
    device_.send();
    if (device_.sending()) return;  // the terminal is still taking the last picture
    lastRefreshMs_ = now;
    const auto cells = sampleHalfBlocks(scanOut(adapter), layout_, depth_);
    device_.queue(paintChangedCells(cells, shown_, layout_, depth_));
  }

  TerminalDevice device_;
  TerminalInputDecoder decoder_;
  KeyReleaseTimer releases_;
  ColourDepth depth_;
  bool graphics_ = false;
  HalfBlockLayout layout_;
  std::vector<HalfBlockCell> shown_;
  std::optional<std::int64_t> lastRefreshMs_;
  bool answered_ = false;  // the attributes query has been answered
};

}  // namespace

std::unique_ptr<Host> openTerminalHost() { return std::make_unique<TerminalHost>(); }

}  // namespace pc
