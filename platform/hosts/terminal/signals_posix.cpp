// The handlers and the restore use only write, poll, dup2, tcgetpgrp, tcflush,
// tcsetattr and sigaction.

#include "platform/hosts/terminal/signals_posix.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/end_signal.h"

namespace pc {

TerminalRestoreState terminalState;

namespace {

constexpr int handledSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction previousActions[NSIG]{};

void writeText(const char* text) {
  std::size_t length = 0;
  while (text[length]) ++length;
  writeAllToTerminal(text, length);
}

// A process that ends at once waits this long in all for a terminal that takes nothing.
constexpr int urgentStallLimitMs = 300;
volatile sig_atomic_t urgent = 0;
volatile sig_atomic_t urgentStallLeftMs = 0;

// The terminal given back by a process that ends at once.
void restoreTerminalAtEnd() {
  urgentStallLeftMs = urgentStallLimitMs;
  urgent = 1;
  if (terminalIsOurs()) writeText("\x18");  // cancels an escape sequence cut off midway
  restoreTerminal();
}

// Whether a write has waited long enough for a terminal that takes nothing.
bool stalledTooLong(int stalledMs) {
  constexpr int stalledLimitMs = 3000;
  return urgent ? urgentStallLeftMs <= 0 : stalledMs >= stalledLimitMs;
}

void onStop(int) { terminalState.stopAsked = 1; }
void onContinue(int) { terminalState.continued = 1; }
void onResize(int) { terminalState.resized = 1; }

void (*handlerOf(int signal))(int) {
  switch (signal) {
    case SIGTSTP: return onStop;
    case SIGCONT: return onContinue;
    default: return onResize;
  }
}

void setHandler(int signal, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handlerOf(signal);
  sigemptyset(&action.sa_mask);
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
  for (const int signal : handledSignals) installHandler(signal);
  EndSignal::setUrgentRestore(restoreTerminalAtEnd);
}

void uninstallTerminalSignals() {
  EndSignal::setUrgentRestore(nullptr);
  for (const int signal : handledSignals) ::sigaction(signal, &previousActions[signal], nullptr);
}

void writeAllToTerminal(const char* bytes, std::size_t length) {
  constexpr int pollSliceMs = 50;
  int stalledMs = 0;
  while (length > 0) {
    const ssize_t written = ::write(terminalState.outputFd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN || stalledTooLong(stalledMs)) return;
      pollfd writable{terminalState.outputFd, POLLOUT, 0};
      if (::poll(&writable, 1, pollSliceMs) == 0) {
        stalledMs += pollSliceMs;
        urgentStallLeftMs = urgentStallLeftMs - pollSliceMs;
      }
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
  if (terminalState.alternateScreen) writeText(leaveAlternateScreen);
  terminalState.keyboardProtocol = 0;
  terminalState.alternateScreen = 0;
  if (!urgent) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalState.saved);
    return;
  }
  // Without waiting for output the terminal may never take.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &terminalState.saved);
}

void restoreTerminal() {
  leaveTerminalModes();
  if (terminalState.savedStdout >= 0) ::dup2(terminalState.savedStdout, STDOUT_FILENO);
  if (terminalState.savedStderr >= 0) ::dup2(terminalState.savedStderr, STDERR_FILENO);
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
