// The handlers use only write, poll, dup2, tcsetattr, sigaction and raise.

#include "platform/hosts/terminal/signals_posix.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/posix/end_signal.h"

namespace pc {

TerminalRestoreState terminalState;

namespace {

// The signals that end the process by default, besides SIGKILL, SIGINT, the real-time
// signals, and SIGTERM and SIGHUP, with which the core ends the program first (EndSignal).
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

template <typename Visit>
void forEachHandledSignal(Visit visit) {
  forEachEndingSignal(visit);
  for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH}) visit(signal);
}

void writeText(const char* text) {
  std::size_t length = 0;
  while (text[length]) ++length;
  writeAllToTerminal(text, length);
}

// The terminal given back by a process that ends at once.
void restoreTerminalAtEnd() {
  if (terminalIsOurs()) writeText("\x18");  // cancels an escape sequence cut off midway
  restoreTerminal();
}

void onEndingSignal(int signal) {
  restoreTerminalAtEnd();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);  // delivered as the handler returns
}

void onStop(int) { terminalState.stopAsked = 1; }
void onContinue(int) { terminalState.continued = 1; }
void onResize(int) { terminalState.resized = 1; }

void (*handlerOf(int signal))(int) {
  switch (signal) {
    case SIGTSTP: return onStop;
    case SIGCONT: return onContinue;
    case SIGWINCH: return onResize;
    default: return onEndingSignal;
  }
}

void setHandler(int signal, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handlerOf(signal);
  sigemptyset(&action.sa_mask);
  // One ending signal at a time: a second one waits until the first has ended the process.
  // SIGTTOU is held too, lest giving the terminal back from the background stop the end.
  if (action.sa_handler == onEndingSignal) {
    forEachEndingSignal([&](int ending) { sigaddset(&action.sa_mask, ending); });
    for (const int held : {SIGTERM, SIGHUP, SIGTTOU}) sigaddset(&action.sa_mask, held);
  }
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, previous);
}

void installHandler(int signal) {
  struct sigaction& previous = previousActions[signal];
  setHandler(signal, &previous);
  if (previous.sa_handler == SIG_IGN) ::sigaction(signal, &previous, nullptr);
}

}  // namespace

void installTerminalSignals() {
  forEachHandledSignal(installHandler);
  EndSignal::setUrgentRestore(restoreTerminalAtEnd);
}

void uninstallTerminalSignals() {
  EndSignal::setUrgentRestore(nullptr);
  forEachHandledSignal([](int signal) { ::sigaction(signal, &previousActions[signal], nullptr); });
}

void writeAllToTerminal(const char* bytes, std::size_t length) {
  constexpr int stalledLimitMs = 3000;
  constexpr int pollSliceMs = 100;
  int stalledMs = 0;
  while (length > 0) {
    const ssize_t written = ::write(terminalState.outputFd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN || stalledMs >= stalledLimitMs) return;
      pollfd writable{terminalState.outputFd, POLLOUT, 0};
      if (::poll(&writable, 1, pollSliceMs) == 0) stalledMs += pollSliceMs;
      continue;
    }
    stalledMs = 0;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

bool terminalIsOurs() { return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

void leaveTerminalModes() {
  if (!terminalIsOurs()) {  // given back already, or gone: nothing of ours to undo
    terminalState.keyboardProtocol = 0;
    terminalState.alternateScreen = 0;
    return;
  }
  if (terminalState.keyboardProtocol) writeText("\x1b[<u");
  if (terminalState.alternateScreen) writeText("\x1b[0m\x1b[?25h\x1b[?1049l");
  terminalState.keyboardProtocol = 0;
  terminalState.alternateScreen = 0;
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalState.saved);
}

void restoreTerminal() {
  leaveTerminalModes();
  if (terminalState.savedStdout >= 0) ::dup2(terminalState.savedStdout, STDOUT_FILENO);
}

bool processCanStop() { return previousActions[SIGTSTP].sa_handler != SIG_IGN; }

void stopProcess(bool wholeGroup) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &byDefault, nullptr);
  ::kill(wholeGroup ? 0 : ::getpid(), SIGTSTP);  // stops here until continued
  setHandler(SIGTSTP, nullptr);
  terminalState.stopAsked = 0;
  terminalState.continued = 0;
}

}  // namespace pc
