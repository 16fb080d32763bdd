#include "platform/posix/break_signal.h"

#include <signal.h>

#include <atomic>

namespace pc {
namespace {

std::atomic<bool> interrupted{false};
struct sigaction previous;

void onInterrupt(int) { interrupted.store(true); }

void install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

BreakSignal::BreakSignal() {
  sigaction(SIGINT, nullptr, &previous);
  // A process started with SIGINT ignored (in the background of a shell) keeps it so.
  if (previous.sa_handler != SIG_IGN) install(onInterrupt);
}

void BreakSignal::restore() { sigaction(SIGINT, &previous, nullptr); }

void BreakSignal::setIgnored(bool ignored) {
  if (previous.sa_handler == SIG_IGN) return;
  install(ignored ? SIG_IGN : onInterrupt);
}

bool BreakSignal::take() { return interrupted.exchange(false); }

}  // namespace pc
