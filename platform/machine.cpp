#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/capture/screen_image.h"
#include "platform/host_choice.h"
#include "platform/pc.h"

namespace pc {
namespace {

constexpr int keyWaitSliceMs = 50;
// A long hold is slept in slices, so that a slowdown key shortens it at once.
constexpr int holdSliceMs = 50;
FramePacer::Time steadyNow() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

// The emulated PC cannot do what it was asked: a bad setting, no display, a capture.
constexpr int cannotRunExitCode = 125;

[[noreturn]] void refuse(const std::string& message) {
  std::fprintf(stderr, "mode13: %s\n", message.c_str());
  std::fflush(nullptr);
  std::_Exit(cannotRunExitCode);
}

Settings settingsOrExit() {
  try {
    return readSettings([](const char* name) -> const char* { return std::getenv(name); });
  } catch (const SettingsError& error) {
    refuse(error.what());
  }
}

std::vector<KeyScriptEvent> keyScriptOrExit(const std::string& script) {
  try {
    return parseKeyScript(script);
  } catch (const KeyScriptError& error) {
    refuse(error.what());
  }
}

}  // namespace

// on_exit rather than atexit: the exit code is needed where the process must end at once.
// The browser's C library has no on_exit, and its one host never ends the process itself.
void Machine::shutDownAtExit() {
#ifdef __EMSCRIPTEN__
  std::atexit([] { instance().shutdown(0); });
#else
  on_exit([](int exitCode, void*) { instance().shutdown(exitCode); }, nullptr);
#endif
}

Machine& Machine::instance() {
  // Never destroyed: the exit handler still needs it after main has returned.
  static Machine* machine = [] {
    auto* created = new Machine(settingsOrExit());
    shutDownAtExit();
    return created;
  }();
  return *machine;
}

Machine::Machine(Settings settings)
    : settings_(std::move(settings)),
      memory_(settings_.memoryKb * 1024),
      fontState_(FontStateFile::defaultPath()),
      script_(keyScriptOrExit(settings_.keys)),
      pacer_(settings_.slowdown, settings_.framesPerSecond) {
  fontState_.restore(adapter_.font());
  if (settings_.captureDir) {
    try {
      capture_.emplace(*settings_.captureDir, settings_.captureFrames);
    } catch (const CaptureError& error) {
      refuse(error.what());
    }
  }
  if (settings_.recordFile) {
    try {
      recording_.emplace(*settings_.recordFile);
    } catch (const GifError& error) {
      refuse(std::string("MODE13_RECORD: cannot write ") + error.what());
    }
  }
}

Host& Machine::host() {
  if (!host_) {
    try {
      host_ = openHost(settings_);
      // Exit handlers run last registered first: the libraries the host has loaded (a
      // display driver's compiler) must not be torn down while its thread still draws.
      shutDownAtExit();
    } catch (const HostUnavailable& error) {
      recording_.reset();  // its temporary file goes
      refuse(error.what());
    }
  }
  return *host_;
}

void Machine::service() {
  Host& shown = host();
  if (const int signal = endSignal_.take()) {
    endedBy_ = signal;
    std::exit(128 + signal);  // shutdown ends the process with the signal itself
  }
  if (breakSignal_.take()) keyboard_.pressBreak();
  script_.feed(keyboard_, framesShown_);
  shown.service(adapter_, keyboard_);
  if (const int steps = shown.takeSlowdownSteps()) {
    pacer_.step(steps);
    shown.showSlowdown(pacer_.slowdown());
  }
}

// The time the program spent on the frame, times the slowdown less one, serviced.
void Machine::holdFrame() {
  if (!host().realTime()) return;
  pacer_.frameShown(steadyNow());
  for (auto now = steadyNow(); now < pacer_.resumeAt(); now = steadyNow()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(pacer_.resumeAt() - now);
    const auto sliceMs = std::min<std::int64_t>(left.count(), holdSliceMs);
    host().delay(adapter_, keyboard_, static_cast<int>(sliceMs));
    service();
  }
}

// The program's work on its next frame starts: what came before (the hold, a delay, a
// wait for a key, the host showing the frame) is not slowed down.
void Machine::resumed() {
  if (host().realTime()) pacer_.resumed(steadyNow());
}

void Machine::frameShown() {
  ++framesShown_;
  if (capture_) {
    try {
      capture_->frameShown(framesShown_, adapter_);
    } catch (const CaptureError& error) {
      capture_.reset();  // the final captures would fail alike
      stop(error.what(), cannotRunExitCode);
    }
  }
  record();
  if (framesShown_ >= settings_.maxFrames && !host().hasLiveInput())
    stop("stopped after MODE13_MAX_FRAMES shown frames", 124);
}

void Machine::framePresented() {
  host().framePresented();
  frameShown();
  holdFrame();
  service();
  resumed();
}

void Machine::delay(int ms) {
  frameShown();
  holdFrame();
  host().delay(adapter_, keyboard_, ms < 0 ? 0 : ms);
  service();
  resumed();
}

void Machine::waitForKey() {
  service();
  checkBreak();
  if (!keyboard_.keyPressed()) record();  // the screen the program waits on
  while (!keyboard_.keyPressed()) {
    if (!host().hasLiveInput() && script_.stalled(framesShown_))
      stop("the program waits for a key that the key script will never send", 124);
    host().waitForInput(adapter_, keyboard_, keyWaitSliceMs);
    service();
    resumed();
    checkBreak();
  }
}

std::int64_t Machine::clockMs() { return host().clockMs(); }

void Machine::textFontLoaded() { pc::textFontLoaded(adapter_.font(), settings_); }

void Machine::writeConsole(std::string_view cp437) {
  for (const char c : cp437) adapter_.text().write(static_cast<std::uint8_t>(c));
  host().consoleWritten(adapter_, cp437);
  record();
  service();
}

void Machine::setBreakIgnored(bool ignored) {
  keyboard_.setBreakIgnored(ignored);
  breakSignal_.setIgnored(ignored);
}

void Machine::checkBreak() {
  if (!keyboard_.takeBreak()) return;
  writeConsole("^C\r\n");
  keyboard_.flush();
  std::exit(255);
}

void Machine::stop(const char* why, int exitCode) {
  std::fprintf(stderr, "mode13: %s\n", why);
  std::exit(exitCode);
}

void Machine::record() {
  if (!recording_) return;
  try {
    recording_->screenShown(scanOut(adapter_), host().clockMs());
  } catch (const GifError& error) {
    recordingLost(error);
  }
}

void Machine::recordingLost(const GifError& error) {
  std::fprintf(stderr, "mode13: recording not written: %s\n", error.what());
  recording_.reset();
  fileLost_ = true;
}

// The screen the program leaves is the last frame, unless it is a cleared text screen
// after others. A program that never opened a display has no clock but its one screen's.
void Machine::finishRecording() {
  try {
    const std::int64_t now = host_ ? host_->clockMs() : 0;
    if (recording_->empty() || !isBlankTextScreen(adapter_))
      recording_->screenShown(scanOut(adapter_), now);
    recording_->finish(now);
  } catch (const GifError& error) {
    recordingLost(error);
  }
}

void Machine::shutdown(int exitCode) {
  if (shutDown_) return;
  shutDown_ = true;
  std::optional<CaptureError> captureFailed;
  try {
    if (capture_) capture_->writeFinal(adapter_, keyboard_, framesShown_);
  } catch (const CaptureError& error) {
    captureFailed = error;
  }
  if (recording_) finishRecording();
  if (host_ && settings_.keys.empty() && !endedBy_ && adapter_.mode() != graphicsMode &&
      !isBlankTextScreen(adapter_))
    host_->showEnded(adapter_);
  if (host_) host_->shutdown(adapter_);
  breakSignal_.restore();
  if (endedBy_) {  // the status is the signal's, whatever could not be written
    if (captureFailed) std::fprintf(stderr, "mode13: %s\n", captureFailed->what());
    std::fflush(nullptr);
    EndSignal::endWith(endedBy_);
  }
  // Already on the way out: the exit code can change only by ending here.
  if (captureFailed) refuse(captureFailed->what());
  if (fileLost_ || (host_ && host_->fileLost())) {
    std::fflush(nullptr);
    std::_Exit(cannotRunExitCode);
  }
  if (host_ && host_->endsAtOnce()) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
}

}  // namespace pc
