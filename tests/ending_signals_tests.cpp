// Which signals the machine takes over to end the process cleanly: those left at their
// default action. One the process was started to ignore, or that already has a handler of
// someone else's (a test runner's timer, say), is left as it was.

#include "platform/posix/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

volatile sig_atomic_t handled = 0;
void countSignal(int) { handled = handled + 1; }

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// In the death test's child: the signal given a disposition, the machine's handlers put in
// place, the signal raised twice; the child ends with 0 if it lived through both.
[[noreturn]] void raiseTwiceAfterTakingOver(int signal, void (*handler)(int)) {
  setDisposition(signal, handler);
  const pc::EndingSignals endingSignals;
  raise(signal);
  raise(signal);
  _exit(handler == countSignal && handled != 2 ? 1 : 0);
}

struct Disposition {
  const char* name;
  int signal;
};
void PrintTo(const Disposition& d, std::ostream* out) { *out << d.name; }

class EndingSignalsLeave : public testing::TestWithParam<Disposition> {};

TEST_P(EndingSignalsLeave, AHandlerOfSomeoneElsesInPlace) {
  EXPECT_EXIT(raiseTwiceAfterTakingOver(GetParam().signal, countSignal), testing::ExitedWithCode(0), "");
}

TEST_P(EndingSignalsLeave, ASignalTheProcessWasStartedToIgnore) {
  EXPECT_EXIT(raiseTwiceAfterTakingOver(GetParam().signal, SIG_IGN), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalsLeave,
                         testing::Values(Disposition{"ALRM", SIGALRM}, Disposition{"USR1", SIGUSR1},
                                         Disposition{"PROF", SIGPROF}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
