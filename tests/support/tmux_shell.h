#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mode13::test {

// An interactive bash, as a user has it, in a 100x40 pane of a tmux server of the test's
// own (its own socket, ended by its pid): the shell that runs a program as its
// foreground job, takes the terminal back when the job stops, and hangs up when the
// terminal closes. The shell's folder is the test's own (dir()).
class TmuxShell {
 public:
  static bool available();  // tmux and bash are installed

  TmuxShell();
  ~TmuxShell();  // ends the server if it is still there
  TmuxShell(const TmuxShell&) = delete;
  TmuxShell& operator=(const TmuxShell&) = delete;

  // Starts a built program as the shell's foreground job, on the terminal display unless
  // the run says otherwise; its pid is jobPid() once it has started.
  void start(const ProgramRun& run);
  pid_t jobPid() const;
  // Whether the job is stopped now.
  bool jobStopped() const;
  // Whether the job has ended (gone, or a zombie no one has reaped yet) within the time.
  bool jobEnds(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  void type(const std::string& text) const;  // literally
  void press(const std::string& key) const;  // a tmux key name: Enter, C-z
  void run(const std::string& commandLine) const { type(commandLine), press("Enter"); }

  std::string screen() const;  // the pane's text, with its history
  bool shows(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool alternateScreen() const;
  // How often the pane's background colour changes from cell to cell: a picture's many.
  int backgroundChanges() const;
  // A tmux option of the pane's window: `alternate-screen off` makes a terminal without one.
  void setWindowOption(const std::string& option) const;

  // Closes the terminal as a user closes a window: the server goes, the pane hangs up.
  void closeTerminal();

  const TempDir& dir() const { return dir_; }

 private:
  std::string tmux(const std::string& arguments) const;

  TempDir dir_;
  std::string socket_;
  pid_t server_ = -1;
};

std::string shellQuoted(const std::string& text);
// What a shell command writes to standard output (its errors dropped).
std::string commandOutput(const std::string& command);

}  // namespace mode13::test
