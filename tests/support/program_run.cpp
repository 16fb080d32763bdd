#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace mode13::test {
namespace {

[[noreturn]] void execChild(const ProgramRun& run, const std::string& stateHome, int in, int out,
                            int err) {
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
  std::vector<std::string> argv = programCommand(run);
  std::vector<std::string> envp = programEnvironment(run, stateHome);
  auto argvPointers = execPointers(argv);
  auto envPointers = execPointers(envp);
  execvpe(argvPointers[0], argvPointers.data(), envPointers.data());
  _exit(127);
}

}  // namespace

std::vector<std::string> programCommand(const ProgramRun& run) {
  std::vector<std::string> argv = run.prefix;
  argv.insert(argv.end(), programEmulator.begin(), programEmulator.end());
  argv.push_back(programPath(run.program));
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  return argv;
}

std::vector<std::string> programEnvironment(const ProgramRun& run, const std::string& stateHome) {
  std::map<std::string, std::string> env;
  for (const char* name : {"PATH", "HOME", "DISPLAY", "XAUTHORITY"})
    if (const char* value = std::getenv(name)) env[name] = value;
  env["MODE13_DISPLAY"] = "none";
  if (!stateHome.empty()) env["XDG_STATE_HOME"] = stateHome;
  for (const auto& [name, value] : run.env) env[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> execPointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

std::string programPath(const std::string& program) { return std::string(MODE13_BIN_DIR) + "/" + program; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

ProgramResult runProgram(const ProgramRun& run) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const TempDir stateHome;  // the adapter's kept font stays within this run
  const pid_t child = fork();
  if (child == 0) execChild(run, stateHome.path(), in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);

  ProgramResult result;
  std::size_t written = 0;
  if (run.input.empty()) close(in[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
  bool outOpen = true, errOpen = true, inOpen = !run.input.empty();
  while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    if (poll(fds, inOpen ? 3 : 2, 100) <= 0) continue;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      bool& open = i == 0 ? outOpen : errOpen;
      if (!open || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) open = false;
      else (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
    }
    if (inOpen && (fds[2].revents & (POLLOUT | POLLERR))) {
      const ssize_t n = write(in[1], run.input.data() + written, run.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == run.input.size()) {
        close(in[1]);
        inOpen = false;
      }
    }
  }
  if (inOpen) close(in[1]);
  if (outOpen || errOpen) kill(child, SIGKILL);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace mode13::test
