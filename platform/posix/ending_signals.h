#pragma once

namespace pc {

// Every signal whose default action ends the process, besides SIGKILL, which cannot be
// caught, SIGINT, the PC's Ctrl-Break, and SIGTERM and SIGHUP, with which the machine
// ends the program first (EndSignal), still ends it with that signal's own status, but
// only after the unfinished files are removed and the urgent restore a host has set (the
// terminal's modes) has run. A fault the kernel raised (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
// then goes to what was there before (a sanitizer's report), as the faulting instruction
// runs again; the same signals sent by someone end the process as their default does. SIGXFSZ that the process's own write brings (past a file-size limit) is
// only that write's error (EFBIG, told as a full disk is). One ending signal at a time: a
// second waits until the first has ended the process, and SIGTTOU waits too, lest a
// restore from the background stop the end. A signal the process was started to ignore
// stays ignored, and one that already has a handler other than for a fault keeps it.
class EndingSignals {
 public:
  EndingSignals();  // puts the handlers in place for the rest of the process
};

}  // namespace pc
