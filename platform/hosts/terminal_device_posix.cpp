// The terminal device: raw mode, window size, non-blocking output on a descriptor of
// its own, and the restore. The restore has to work from a signal handler too, so the
// state it needs lives here at file scope in plain, signal-safe form, and the handlers
// use only write, dup2, tcsetattr, sigaction and raise.

#include "platform/hosts/terminal_device_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/host.h"

namespace pc {
namespace {

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV};

struct RestoreState {
  termios saved{};
  int outputFd = -1;
  int savedStdout = -1;  // the real standard output while it is held
  int heldStdoutReader = -1;
  struct sigaction previousEnding[std::size(endingSignals)]{};
  struct sigaction previousResize {};
  volatile sig_atomic_t alternateScreen = 0;
  volatile sig_atomic_t keyboardProtocol = 0;
  volatile sig_atomic_t resized = 0;
};

RestoreState state;

// Writes everything unless the terminal is gone or takes nothing for a few seconds.
void writeAll(int fd, const char* bytes, std::size_t length) {
  constexpr int stalledLimitMs = 3000;
  constexpr int pollSliceMs = 100;
  int stalledMs = 0;
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN || stalledMs >= stalledLimitMs) return;
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, pollSliceMs) == 0) stalledMs += pollSliceMs;
      continue;
    }
    stalledMs = 0;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void writeText(int fd, const char* text) {
  std::size_t length = 0;
  while (text[length]) ++length;
  writeAll(fd, text, length);
}

// Undoes the modes this device set; signal-safe.
void restoreModes() {
  if (state.keyboardProtocol) writeText(state.outputFd, "\x1b[<u");
  if (state.alternateScreen) writeText(state.outputFd, "\x1b[0m\x1b[?25h\x1b[?1049l");
  state.keyboardProtocol = 0;
  state.alternateScreen = 0;
  if (state.savedStdout >= 0) ::dup2(state.savedStdout, STDOUT_FILENO);
  // Flush: keys typed but not read would otherwise reach the shell.
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state.saved);
}

void onEndingSignal(int signal) {
  writeText(state.outputFd, "\x18");  // cancels an escape sequence cut off midway
  restoreModes();
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    if (endingSignals[i] == signal) ::sigaction(signal, &state.previousEnding[i], nullptr);
  ::raise(signal);
}

void onResize(int) { state.resized = 1; }

void installHandler(int signal, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, &previous);
  // A signal the process was started to ignore stays ignored.
  if (previous.sa_handler == SIG_IGN) ::sigaction(signal, &previous, nullptr);
}

void installHandlers() {
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    installHandler(endingSignals[i], onEndingSignal, state.previousEnding[i]);
  installHandler(SIGWINCH, onResize, state.previousResize);
}

void restoreHandlers() {
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    ::sigaction(endingSignals[i], &state.previousEnding[i], nullptr);
  ::sigaction(SIGWINCH, &state.previousResize, nullptr);
}

termios rawMode(termios mode) {
  mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag |= CS8;
  // Output processing stays on: the program's own standard output keeps its line ends.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// A descriptor of our own for the output terminal, so that non-blocking writes leave
// the program's standard output as it is.
int openOutput() {
  if (const char* name = ::ttyname(STDOUT_FILENO)) {
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

TerminalDevice::TerminalDevice() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw HostUnavailable("the terminal display needs standard input and output to be terminals");
  if (::tcgetattr(STDIN_FILENO, &state.saved) != 0)
    throw HostUnavailable("the terminal's settings cannot be read");
  state.outputFd = openOutput();
  if (state.outputFd < 0) throw HostUnavailable("the terminal cannot be opened for output");
  installHandlers();
  const termios raw = rawMode(state.saved);
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

TerminalDevice::~TerminalDevice() { restore(); }

TerminalDevice::Size TerminalDevice::size() const {
  winsize window{};
  if (::ioctl(state.outputFd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0)
    return {80, 24};
  return {window.ws_col, window.ws_row};
}

std::string TerminalDevice::readAvailable() {
  std::string bytes;
  pollfd readable{STDIN_FILENO, POLLIN, 0};
  while (::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN)) {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void TerminalDevice::waitForInput(int timeoutMs) {
  pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {state.outputFd, POLLOUT, 0}};
  ::poll(ready, sending() ? 2 : 1, timeoutMs < 0 ? 0 : timeoutMs);
}

void TerminalDevice::queue(std::string_view bytes) {
  unsent_.append(bytes);
  send();
}

void TerminalDevice::send() {
  std::size_t sent = 0;
  while (sent < unsent_.size()) {
    const ssize_t written = ::write(state.outputFd, unsent_.data() + sent, unsent_.size() - sent);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) sent = unsent_.size();  // the terminal is gone
      break;
    }
    sent += static_cast<std::size_t>(written);
  }
  unsent_.erase(0, sent);
}

void TerminalDevice::drain() {
  writeAll(state.outputFd, unsent_.data(), unsent_.size());
  unsent_.clear();
}

void TerminalDevice::noteAlternateScreen(bool on) { state.alternateScreen = on; }
void TerminalDevice::noteKeyboardProtocol(bool on) { state.keyboardProtocol = on; }

void TerminalDevice::holdStandardOutput() {
  if (state.savedStdout >= 0) return;
  int pipeFds[2];
  std::fflush(stdout);
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  state.heldStdoutReader = pipeFds[0];
  state.savedStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(pipeFds[1], STDOUT_FILENO);
  ::close(pipeFds[1]);
}

void TerminalDevice::collectStandardOutput() {
  if (state.heldStdoutReader < 0) return;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(state.heldStdoutReader, buffer, sizeof buffer)) > 0)
    heldOutput_.append(buffer, static_cast<std::size_t>(got));
}

void TerminalDevice::keepForMainScreen(std::string_view text) {
  collectStandardOutput();
  heldOutput_.append(text);
}

std::string TerminalDevice::releaseHeldOutput() {
  if (state.savedStdout < 0) return std::exchange(heldOutput_, {});
  std::fflush(stdout);
  ::dup2(state.savedStdout, STDOUT_FILENO);
  ::close(state.savedStdout);
  state.savedStdout = -1;
  collectStandardOutput();  // the write end is closed now: this reads to the end
  ::close(state.heldStdoutReader);
  state.heldStdoutReader = -1;
  return std::exchange(heldOutput_, {});
}

bool TerminalDevice::takeResize() {
  const bool resized = state.resized;
  state.resized = 0;
  return resized;
}


void TerminalDevice::restore() {
  if (restored_) return;
  restored_ = true;
  drain();
  const std::string held = releaseHeldOutput();
  restoreModes();
  writeAll(state.outputFd, held.data(), held.size());
  restoreHandlers();
  ::close(state.outputFd);
  state.outputFd = -1;
}

}  // namespace pc
