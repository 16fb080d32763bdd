#include "platform/posix/end_signal.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/unfinished_files.h"

namespace pc {
namespace {

constexpr int endingSignals[] = {SIGTERM, SIGHUP};
constexpr long graceSeconds = 1;

volatile sig_atomic_t askedBy = 0;  // the signal that asked first
bool taken = false;
std::atomic<void (*)()> urgentRestore{nullptr};
// Delivers one of the handled signals once the grace has passed: a program that has not
// taken the request by then is stuck.
timer_t graceTimer{};
bool graceTimerMade = false;

void setGrace(long seconds) {
  if (!graceTimerMade) return;
  itimerspec when{};
  when.it_value.tv_sec = seconds;
  timer_settime(graceTimer, 0, &when, nullptr);  // signal-safe
}

void endAtOnce(int signal) {
  removeUnfinishedFiles();
  if (void (*restore)() = urgentRestore.load()) restore();
  EndSignal::endWith(signal);
}

void onEndSignal(int signal) {
  if (askedBy == 0) {
    askedBy = signal;
    setGrace(graceSeconds);
    return;
  }
  endAtOnce(askedBy);
}

void makeGraceTimer(int signal) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signal;
  graceTimerMade = timer_create(CLOCK_MONOTONIC, &event, &graceTimer) == 0;
}

}  // namespace

EndSignal::EndSignal() {
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : endingSignals) sigaddset(&action.sa_mask, signal);
  sigaddset(&action.sa_mask, SIGTTOU);  // an urgent restore from the background must not stop
  action.sa_flags = SA_RESTART;
  for (const int signal : endingSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    if (!graceTimerMade) makeGraceTimer(signal);
    sigaction(signal, &action, nullptr);
  }
}

int EndSignal::take() {
  if (taken || askedBy == 0) return 0;
  taken = true;
  setGrace(0);
  return askedBy;
}

void EndSignal::endWith(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached
}

bool EndSignal::asked() { return askedBy != 0; }

void EndSignal::setUrgentRestore(void (*restore)()) { urgentRestore.store(restore); }

}  // namespace pc
