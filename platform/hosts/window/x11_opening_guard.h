#pragma once

#include <string>

struct _XDisplay;

namespace pc {

// The display's drivers (the GL driver above all) do not all check what comes back from
// an X connection, and one that goes away while the window is being opened can bring a
// segmentation fault inside them. While a guard lives, SIGSEGV and SIGBUS on a connection
// that has gone end the process as a display that cannot be opened does: one line
// ("mode13: no graphical display: ..."), the unfinished files removed, exit code 125. Any other
// fault goes to what was there before. One guard at a time.
class X11OpeningGuard {
 public:
  explicit X11OpeningGuard(_XDisplay* display);
  ~X11OpeningGuard();
  X11OpeningGuard(const X11OpeningGuard&) = delete;
  X11OpeningGuard& operator=(const X11OpeningGuard&) = delete;
};

}  // namespace pc
