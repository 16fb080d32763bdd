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
// A closed terminal hangs up more than once: the kernel tells the session and the
// foreground job, and a shell passes the hangup on to its jobs, all within moments.
constexpr long hangupEchoNs = 500'000'000;

volatile sig_atomic_t askedBy = 0;  // the signal that asked first
timespec askedAt{};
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
  EndSignal::restoreUrgently();
  EndSignal::endWith(signal);
}

long nsSince(const timespec& then) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // signal-safe
  return (now.tv_sec - then.tv_sec) * 1'000'000'000L + (now.tv_nsec - then.tv_nsec);
}

// Another copy of the hangup that asked: from the kernel (no one sends those by hand), or
// from anyone while the copies are still arriving; never the grace timer's.
bool sameHangup(int signal, const siginfo_t* info) {
  if (signal != SIGHUP || askedBy != SIGHUP || info->si_code == SI_TIMER) return false;
  return info->si_code == SI_KERNEL || nsSince(askedAt) < hangupEchoNs;
}

void onEndSignal(int signal, siginfo_t* info, void*) {
  if (askedBy == 0) {
    clock_gettime(CLOCK_MONOTONIC, &askedAt);
    askedBy = signal;
    setGrace(graceSeconds);
    return;
  }
  if (sameHangup(signal, info)) return;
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
  action.sa_sigaction = onEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : endingSignals) sigaddset(&action.sa_mask, signal);
  sigaddset(&action.sa_mask, SIGTTOU);  // an urgent restore from the background must not stop
  action.sa_flags = SA_RESTART | SA_SIGINFO;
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

void EndSignal::restoreUrgently() {
  if (void (*restore)() = urgentRestore.load()) restore();
}

}  // namespace pc
