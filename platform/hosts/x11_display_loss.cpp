#include "platform/hosts/x11_display_loss.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include <atomic>
#include <utility>

namespace pc {
namespace {

X11LossWatch::Handler lost;
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIoErrorHandler = nullptr;
XextErrorHandler previousExtensionErrorHandler = nullptr;
std::atomic<bool> connectionLost = false;

int onProtocolError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  lost(std::string("the window went away: ") + text);
  return 0;
}

void carryOn(Display*, void*) {}

// A call already under way when the connection went finds every extension "missing" and
// would say so on standard error, after the one line that tells the loss.
int onExtensionMissing(Display* display, const char* extension, const char* reason) {
  return connectionLost ? 0 : previousExtensionErrorHandler(display, extension, reason);
}

int onConnectionLost(Display* display) {
  connectionLost = true;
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
  previousExtensionErrorHandler = XSetExtensionErrorHandler(onExtensionMissing);
}

X11LossWatch::~X11LossWatch() {
  XSetErrorHandler(previousErrorHandler);
  XSetIOErrorHandler(previousIoErrorHandler);
  XSetExtensionErrorHandler(previousExtensionErrorHandler);
}

}  // namespace pc
