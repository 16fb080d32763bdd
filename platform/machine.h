#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/automation/key_script_feeder.h"
#include "platform/automation/settings.h"
#include "platform/capture/capture.h"
#include "platform/capture/gif_recording.h"
#include "platform/frame_pacer.h"
#include "platform/host.h"
#include "platform/pc/conventional_memory.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video_adapter.h"
#include "platform/posix/break_signal.h"
#include "platform/posix/end_signal.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/font_state_file.h"

namespace pc {

// The one emulated PC of this process: adapter, keyboard, memory, the key script, the
// capture and the recording, and the host that shows it. The host is opened on the first
// use of the screen or the keyboard, so a program that uses neither never opens a
// display. The recording takes each shown frame, each screen the program waits for a key
// on, and each console write. At exit, by return from main or by exit(), the final
// captures and the recording are written, a text screen worth reading stays in view
// where the host would take it away, and the host gives its display back. SIGTERM and
// SIGHUP end the program in the same way, and then the process with the signal. On a
// display with a real clock, each shown frame is held as long as the slowdown asks.
class Machine {
 public:
  // The machine, built on first use from the MODE13_* variables. A bad variable or a
  // display that cannot be opened ends the process with one line on standard error and
  // exit code 125.
  static Machine& instance();

  VideoAdapter& adapter() { return adapter_; }
  Keyboard& keyboard() { return keyboard_; }
  ConventionalMemory& memory() { return memory_; }

  // Lets the host show the screen and feeds the keyboard from the script and the host.
  void service();
  // A shown frame: presentFrame (after the copy) or delayMs (before the time passes).
  void framePresented();
  void delay(int ms);
  // Waits until the key buffer holds a key. A Ctrl-Break pending takes effect first.
  void waitForKey();
  std::int64_t clockMs();

  // Font memory changed (a font load or a mode set): the next program will see it.
  void fontChanged() { fontState_.keep(adapter_.font()); }
  // A program loaded glyphs into block 0 of font memory.
  void textFontLoaded();

  // While ignored, Ctrl-Break (and SIGINT) has no effect at all.
  void setBreakIgnored(bool ignored);

  // Console output: at the text screen's cursor, shown by the host.
  void writeConsole(std::string_view cp437);
  // The runtime's break check at a key read or console write: "^C", key buffer emptied,
  // exit code 255.
  void checkBreak();

 private:
  explicit Machine(Settings settings);
  Host& host();
  void frameShown();
  void holdFrame();
  void resumed();
  void record();
  void recordingLost(const GifError& error);
  void finishRecording();
  static void shutDownAtExit();  // once more after each library load that may need it
  void shutdown(int exitCode);
  [[noreturn]] void stop(const char* why, int exitCode);

  Settings settings_;
  BreakSignal breakSignal_;
  EndSignal endSignal_;
  EndingSignals endingSignals_;
  int endedBy_ = 0;  // the signal the program was ended by
  VideoAdapter adapter_;
  Keyboard keyboard_;
  ConventionalMemory memory_;
  FontStateFile fontState_;
  KeyScriptFeeder script_;
  std::optional<Capture> capture_;
  std::optional<GifRecording> recording_;
  std::unique_ptr<Host> host_;
  FramePacer pacer_;
  std::uint64_t framesShown_ = 0;
  bool shutDown_ = false;
  bool fileLost_ = false;  // a file asked for could not be written: the run ends with 125
};

}  // namespace pc
