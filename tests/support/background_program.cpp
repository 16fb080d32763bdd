#include "tests/support/background_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

namespace mode13::test {
BackgroundProcess::BackgroundProcess(const Options& options) {
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = options.environment;
  if (options.freshStateHome) {
    std::filesystem::create_directory(files_.file("state"));
    env.push_back("XDG_STATE_HOME=" + files_.file("state"));
  }
  const std::string outPath = files_.file("out"), errPath = files_.file("err");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (options.passedFd >= 0) dup2(options.passedFd, 3);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setpgid(0, 0);  // its own group, so that a kill reaches its children too
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    auto argvPointers = execPointers(argv);
    auto envPointers = execPointers(env);
    execvpe(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
  }
}

BackgroundProcess::~BackgroundProcess() { kill(); }

std::optional<int> BackgroundProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (WIFSIGNALED(status)) endingSignal_ = WTERMSIG(status);
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exitCode_;
}

void BackgroundProcess::signal(int number) {
  if (!exitCode_ && pid_ > 0) ::kill(pid_, number);
}

void BackgroundProcess::kill() {
  if (exitCode_ || pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  waitForExit(std::chrono::seconds(10));
}

void BackgroundProcess::terminate(std::chrono::milliseconds grace) {
  if (exitCode_ || pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::kill(-pid_, SIGCONT);
  if (!waitForExit(grace)) kill();
}

std::string BackgroundProcess::out() const { return readFile(files_.file("out")); }
std::string BackgroundProcess::err() const { return readFile(files_.file("err")); }

std::unique_ptr<BackgroundProcess> startProgram(const ProgramRun& run) {
  BackgroundProcess::Options options;
  options.argv = programCommand(run);
  options.environment = programEnvironment(run, "");
  options.workingDirectory = run.workingDirectory;
  options.freshStateHome = !run.env.contains("XDG_STATE_HOME");
  return std::make_unique<BackgroundProcess>(options);
}

std::string runTool(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment,
                    std::chrono::milliseconds timeout) {
  BackgroundProcess::Options options;
  options.argv = argv;
  options.environment = environment;
  BackgroundProcess tool(options);
  const auto exitCode = tool.waitForExit(timeout);
  if (exitCode != 0)
    throw std::runtime_error(argv[0] +
                             (exitCode ? " failed: " + tool.err() : " did not end in time"));
  return tool.out();
}

}  // namespace mode13::test
