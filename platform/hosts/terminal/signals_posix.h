#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

namespace pc {

// The terminal as the signal handlers must give it back, kept in plain, signal-safe form,
// and the handlers. Every signal that ends the process at once (EndingSignals, EndSignal)
// gives the terminal back first, through the urgent restore set here. SIGTSTP is only
// noted: the host stops the process itself (stopProcess) at its next chance, between two
// writes. SIGCONT and SIGWINCH are noted. A signal the process was started to ignore
// stays ignored.
// Back to the main screen, with the cursor shown. What was drawn is cleared first, for a
// terminal without an alternate screen (GNU screen as it comes, mosh, the Linux console),
// where the picture would otherwise stay under the shell's prompt; elsewhere it is the
// alternate screen that is cleared, and it goes anyway.
inline constexpr const char* leaveAlternateScreen = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";

struct TerminalRestoreState {
  termios saved{};
  int outputFd = -1;
  int savedStdout = -1;  // the real standard output while it is held
  int savedStderr = -1;  // the real standard error, held with it where it is a terminal
  volatile sig_atomic_t alternateScreen = 0;
  volatile sig_atomic_t keyboardProtocol = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t stopAsked = 0;
  volatile sig_atomic_t continued = 0;
};

extern TerminalRestoreState terminalState;

void installTerminalSignals();
void uninstallTerminalSignals();

// Writes everything to the terminal unless it is gone or takes nothing for a few seconds
// (once the process is ending at once, 0.3 s in all). Signal-safe.
void writeAllToTerminal(const char* bytes, std::size_t length);

// Whether the process's group is the terminal's foreground: a shell takes the terminal
// back from a job it has seen stop, and a terminal that has hung up is no one's.
// Signal-safe.
bool terminalIsOurs();
// Undoes the keyboard protocol, the alternate screen, the hidden cursor and raw mode,
// and drops the keys not read yet (they would reach the shell); nothing where the
// terminal is not ours (the shell has its own modes on it by then). Signal-safe.
void leaveTerminalModes();
// The same, and standard output given back. Signal-safe.
void restoreTerminal();

// Whether the process may stop at all: SIGTSTP was not ignored when it started.
bool processCanStop();
// Stops the process as SIGTSTP's default does (with its whole process group when asked,
// as the terminal's Ctrl-Z would) and returns once it is continued.
void stopProcess(bool wholeGroup);

}  // namespace pc
