#pragma once

#include <functional>
#include <string>

struct _XDisplay;

namespace pc {

// Xlib's own handlers end the process from within the call that finds the X display
// gone (exit(1), on whatever thread made it), and so does its handler of a protocol error,
// which a window destroyed from outside brings. While a watch lives, both call the
// watch's handler instead, on that thread, with a one-line reason: a lost connection from
// the first X call on (the watch is made before the display is opened), a protocol error
// once the display is watched. After a protocol error Xlib goes on when it returns. A
// lost connection of a watched display then calls `stranded` on that thread: the call
// under way cannot go on sensibly (the library above Xlib would read events that never
// came), so it should not return; if it does, Xlib's calls on the connection fail at
// once from then on. Before the display is watched, the handler of a lost connection
// must not return. One watch at a time, for the display SDL opened.
class X11LossWatch {
 public:
  using Handler = std::function<void(const std::string& reason)>;

  explicit X11LossWatch(Handler lost);
  void watch(_XDisplay* display, std::function<void()> stranded);
  ~X11LossWatch();  // Xlib's handlers again
  X11LossWatch(const X11LossWatch&) = delete;
  X11LossWatch& operator=(const X11LossWatch&) = delete;
};

}  // namespace pc
