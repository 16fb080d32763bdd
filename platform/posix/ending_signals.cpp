// The handler uses only unlink (through removeUnfinishedFiles), the urgent restore,
// sigaction, getpid and EndSignal::endWith (sigaction, pthread_sigmask, raise).

#include "platform/posix/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/posix/end_signal.h"
#include "platform/posix/unfinished_files.h"

namespace pc {
namespace {

constexpr int endingSignals[] = {
    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

struct sigaction previousActions[NSIG]{};

template <typename Visit>
void forEachEndingSignal(Visit visit) {
  for (const int signal : endingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

bool isFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

// The kernel's SIGXFSZ for a write of the process's own past the limit comes as if the
// process had sent it itself.
bool ownFileSizeLimit(int signal, const siginfo_t* info) {
  return signal == SIGXFSZ && info->si_code == SI_USER && info->si_pid == ::getpid();
}

// A signal the process was started to ignore stays ignored, and one that already has a
// handler (a test runner's timer, say) is its handler's: it may not end the process at
// all. A fault's handler (a sanitizer's) is kept behind ours instead.
bool leftToUs(int signal, const struct sigaction& previous) {
  if (previous.sa_handler == SIG_IGN) return false;
  return previous.sa_handler == SIG_DFL || isFault(signal);
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
  if (ownFileSizeLimit(signal, info)) return;
  removeUnfinishedFiles();
  EndSignal::restoreUrgently();
  if (isFault(signal) && info->si_code > 0) {  // the fault comes again, to what was there
    ::sigaction(signal, &previousActions[signal], nullptr);
    return;
  }
  EndSignal::endWith(signal);
}

}  // namespace

EndingSignals::EndingSignals() {
  struct sigaction action {};
  action.sa_sigaction = onEndingSignal;
  sigemptyset(&action.sa_mask);
  forEachEndingSignal([&](int signal) { sigaddset(&action.sa_mask, signal); });
  for (const int held : {SIGTERM, SIGHUP, SIGTTOU}) sigaddset(&action.sa_mask, held);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  forEachEndingSignal([&](int signal) {
    ::sigaction(signal, nullptr, &previousActions[signal]);
    if (leftToUs(signal, previousActions[signal])) ::sigaction(signal, &action, nullptr);
  });
}

}  // namespace pc
