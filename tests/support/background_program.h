#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mode13::test {

// A process running beside the test: started at once, its standard output and error
// kept in files and read when it has ended. Killed when the object goes.
class BackgroundProcess {
 public:
  struct Options {
    std::vector<std::string> argv = {};         // argv[0] is looked up on PATH
    std::vector<std::string> environment = {};  // NAME=value, the whole environment
    std::string workingDirectory = {};          // empty: inherit
    int passedFd = -1;                          // when set, the child gets it as descriptor 3
    bool freshStateHome = false;                // XDG_STATE_HOME in a folder of its own
  };

  explicit BackgroundProcess(const Options& options);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The exit code once it has ended (-1 when a signal ended it); none if it is still
  // running after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  // The signal that ended it, once it has ended by one; else 0.
  int endingSignal() const { return endingSignal_; }
  void signal(int number);
  void kill();
  // Asks it to end (SIGTERM, and SIGCONT should it be stopped), so that it can clean up
  // after itself; kills it if it has not ended within the grace time.
  void terminate(std::chrono::milliseconds grace);

  std::string out() const;
  std::string err() const;

 private:
  TempDir files_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  int endingSignal_ = 0;
};

// Starts a built program as runProgram would run it (the same defaults: MODE13_DISPLAY
// none, a fresh XDG_STATE_HOME), without waiting for it.
std::unique_ptr<BackgroundProcess> startProgram(const ProgramRun& run);

// Runs a tool to its end within the timeout and returns its standard output; throws
// when it fails or does not end.
std::string runTool(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace mode13::test
