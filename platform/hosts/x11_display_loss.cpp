#include "platform/hosts/x11_display_loss.h"

#include <X11/Xlib.h>

#include <utility>

namespace pc {
namespace {

X11LossWatch::Handler lost;
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIoErrorHandler = nullptr;

int onProtocolError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  lost(std::string("the window went away: ") + text);
  return 0;
}

void carryOn(Display*, void*) {}

int onConnectionLost(Display* display) {
  lost("the display '" + std::string(DisplayString(display)) + "' went away");
  return 0;
}

}  // namespace

X11LossWatch::X11LossWatch(Display* display, Handler onLost) {
  lost = std::move(onLost);
  // Called after the handler of a lost connection, in place of exit: the call that found
  // the loss returns.
  XSetIOErrorExitHandler(display, carryOn, nullptr);
  previousErrorHandler = XSetErrorHandler(onProtocolError);
  previousIoErrorHandler = XSetIOErrorHandler(onConnectionLost);
}

X11LossWatch::~X11LossWatch() {
  XSetErrorHandler(previousErrorHandler);
  XSetIOErrorHandler(previousIoErrorHandler);
}

}  // namespace pc
