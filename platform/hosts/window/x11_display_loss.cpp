#include "platform/hosts/window/x11_display_loss.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>
#include <signal.h>

#include <atomic>
#include <utility>

namespace pc {
namespace {

X11LossWatch::Handler lost;
std::function<void()> stranded;
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIoErrorHandler = nullptr;
XextErrorHandler previousExtensionErrorHandler = nullptr;
std::atomic<bool> connectionLost = false;
struct sigaction previousBrokenPipeAction {};

int onProtocolError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  lost(std::string("the window went away: ") + text);
  return 0;
}

// Called after the handler of a lost connection, in place of exit.
void strand(Display*, void*) { stranded(); }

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

// A write to a server that has gone raises SIGPIPE, which would end the process before
// Xlib can tell of the lost connection; ignored, the write fails and Xlib calls its handler.
void ignoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousBrokenPipeAction);
}

}  // namespace

X11LossWatch::X11LossWatch(Handler onLost) {
  lost = std::move(onLost);
  ignoreBrokenPipes();
  previousIoErrorHandler = XSetIOErrorHandler(onConnectionLost);
  previousExtensionErrorHandler = XSetExtensionErrorHandler(onExtensionMissing);
}

void X11LossWatch::watch(Display* display, std::function<void()> onStranded) {
  stranded = std::move(onStranded);
  XSetIOErrorExitHandler(display, strand, nullptr);
  previousErrorHandler = XSetErrorHandler(onProtocolError);
  XSetIOErrorHandler(onConnectionLost);  // in case the library above Xlib set its own
}

X11LossWatch::~X11LossWatch() {
  if (stranded) XSetErrorHandler(previousErrorHandler);
  XSetIOErrorHandler(previousIoErrorHandler);
  XSetExtensionErrorHandler(previousExtensionErrorHandler);
  sigaction(SIGPIPE, &previousBrokenPipeAction, nullptr);
}

}  // namespace pc
