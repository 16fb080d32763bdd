#pragma once

namespace pc {

// SIGTERM and SIGHUP (`kill`, a closed terminal) end the program as closing its window
// does, so that nothing asked for is lost: the machine takes the request at the program's
// next call into the PC, writes the final captures and the recording, gives the display
// back, and then ends the process with the signal's own status. A program that makes no
// such call within a second (stuck inside a frame), or a second signal, ends the process
// at once, as the signal's default action does, after removing the files left unfinished
// and the urgent restore a host has set (the terminal's modes). A closed terminal's
// hangup comes in several copies (the kernel's, a shell's passed on to its jobs): a
// SIGHUP from the kernel, or within half a second of the first, is not a second signal.
// A signal the process was started to ignore stays ignored.
class EndSignal {
 public:
  EndSignal();  // puts the handlers in place

  // The signal that asked the program to end, or 0. Once taken, the program has as long
  // as it needs, unless another signal comes.
  int take();
  // Whether a signal has asked, taken or not. Signal-safe.
  static bool asked();

  // Ends the process with the signal's default action.
  [[noreturn]] static void endWith(int signal);

  // Called, from a signal handler, before the process ends at once: signal-safe work only.
  // Every signal that ends the process runs it (EndingSignals too).
  static void setUrgentRestore(void (*restore)());
  static void restoreUrgently();  // runs what is set; signal-safe
};

}  // namespace pc
