#pragma once

namespace pc {

// SIGINT from the terminal a program was started in is the PC's Ctrl-Break: while the
// handler is in place, an interrupt is remembered for the keyboard instead of ending the
// process. A program that ignores Ctrl-Break ignores SIGINT too.
class BreakSignal {
 public:
  BreakSignal();   // puts the handler in place, keeping what was there
  void restore();  // puts back what was there

  void setIgnored(bool ignored);
  bool take();  // an interrupt arrived since the last call
};

}  // namespace pc
