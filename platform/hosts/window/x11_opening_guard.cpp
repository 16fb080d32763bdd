// The handler uses only poll, write, unlink, sigaction and _exit.

#include "platform/hosts/window/x11_opening_guard.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/posix/unfinished_files.h"

namespace pc {
namespace {

constexpr int faults[] = {SIGSEGV, SIGBUS};
constexpr int noDisplayExitCode = 125;

volatile sig_atomic_t connection = -1;
char notice[512];
std::size_t noticeLength = 0;
struct sigaction previous[NSIG];

// The zero timeout keeps poll from blocking inside the signal handler; POLLHUP and POLLERR are
// reported even though only POLLRDHUP is requested.
bool connectionGone() {
  pollfd peer{connection, POLLRDHUP, 0};
  return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void onFault(int signal) {
  if (connection >= 0 && connectionGone()) {
    (void)!::write(STDERR_FILENO, notice, noticeLength);
    // _exit runs no exit handlers, so the files have to go before it.
    removeUnfinishedFiles();
    ::_exit(noDisplayExitCode);
  }
  // The fault comes again as the handler returns, to what was there before.
  ::sigaction(signal, &previous[signal], nullptr);
}

}  // namespace

X11OpeningGuard::X11OpeningGuard(Display* display) {
  // Formatted ahead of any fault, since snprintf is not async-signal-safe and the handler can only
  // write finished bytes.
  const int length = std::snprintf(notice, sizeof notice,
                                   "mode13: no graphical display: the display '%s' went away while the "
                                   "window was being opened\n",
                                   DisplayString(display));
  // snprintf returns the untruncated length: for a 600-byte message the buffer holds 511 bytes and
  // the terminator, so 511 are written.
  noticeLength = length < 0 ? 0 : std::min<std::size_t>(length, sizeof notice - 1);
  connection = ConnectionNumber(display);
  struct sigaction action {};
  action.sa_handler = onFault;
  sigemptyset(&action.sa_mask);
  // Installed last, so a fault straight afterwards finds the notice and the descriptor already
  // set.
  for (const int signal : faults) ::sigaction(signal, &action, &previous[signal]);
}

X11OpeningGuard::~X11OpeningGuard() {
  for (const int signal : faults) ::sigaction(signal, &previous[signal], nullptr);
  connection = -1;
}

}  // namespace pc
