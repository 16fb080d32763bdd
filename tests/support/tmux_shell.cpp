#include "tests/support/tmux_shell.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/eventually.h"

namespace mode13::test {
namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process's state letter from /proc, or 0 when there is no such process.
char processState(pid_t pid) {
  std::string stat;
  try {
    stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::ios_base::failure&) {  // the process went while it was read
    return 0;
  }
  const std::size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() ? 0 : stat[name + 2];
}

}  // namespace

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

bool TmuxShell::available() {
  return !commandOutput("tmux -V").empty() && !commandOutput("bash --version").empty();
}

TmuxShell::TmuxShell() : socket_(dir_.file("tmux.socket")) {
  const std::string shell = "cd " + shellQuoted(dir_.path()) +
                            " && exec env PS1='shell$ ' HISTFILE=/dev/null bash --norc --noprofile -i";
  tmux("new-session -d -x 100 -y 40 -s shell " + shellQuoted(shell));
  const std::string pid = tmux("display -p -t shell '#{pid}'");
  if (pid.empty()) throw std::runtime_error("the tmux server did not start");
  server_ = std::stoi(pid);
  if (!shows("shell$")) throw std::runtime_error("the shell shows no prompt");
}

TmuxShell::~TmuxShell() {
  if (server_ > 0 && processState(server_) != 0) kill(server_, SIGTERM);
}

std::string TmuxShell::tmux(const std::string& arguments) const {
  // The pane's command runs in SHELL, else the user's login shell, which for a system
  // user such as nobody runs nothing.
  return commandOutput("SHELL=/bin/sh tmux -S " + shellQuoted(socket_) + " -f /dev/null " + arguments);
}

void TmuxShell::start(const ProgramRun& run) {
  std::remove(dir_.file("job.pid").c_str());
  ProgramRun job = run;
  job.env.try_emplace("MODE13_DISPLAY", "terminal");
  std::string line = "sh -c 'echo $$ > job.pid; exec \"$@\"' job env -i";
  for (const std::string& entry : programEnvironment(job, dir_.path())) line += " " + shellQuoted(entry);
  for (const std::string& word : programCommand(job)) line += " " + shellQuoted(word);
  this->run(line);
}

pid_t TmuxShell::jobPid() const {
  const std::string file = dir_.file("job.pid");
  if (!eventually([&] { return fileText(file).find('\n') != std::string::npos; })) return -1;
  return std::stoi(fileText(file));
}

bool TmuxShell::jobStopped() const { return processState(jobPid()) == 'T'; }

bool TmuxShell::jobEnds(std::chrono::milliseconds timeout) const {
  const pid_t pid = jobPid();
  return pid > 0 && eventually([&] {
    const char state = processState(pid);
    return state == 0 || state == 'Z';
  }, timeout);
}

void TmuxShell::type(const std::string& text) const { tmux("send-keys -t shell -l " + shellQuoted(text)); }
void TmuxShell::press(const std::string& key) const { tmux("send-keys -t shell " + key); }

std::string TmuxShell::screen() const { return tmux("capture-pane -p -S - -t shell"); }

bool TmuxShell::shows(const std::string& part, std::chrono::milliseconds timeout) const {
  return eventually([&] { return screen().find(part) != std::string::npos; }, timeout);
}

bool TmuxShell::alternateScreen() const {
  return tmux("display -p -t shell '#{alternate_on}'") == "1\n";
}

int TmuxShell::backgroundChanges() const {
  const std::string capture = tmux("capture-pane -p -e -t shell");
  int changes = 0;  // tmux writes a background colour where it changes
  for (std::size_t at = capture.find("\x1b[48;"); at != std::string::npos; at = capture.find("\x1b[48;", at + 1))
    ++changes;
  return changes;
}

void TmuxShell::setWindowOption(const std::string& option) const {
  tmux("set-window-option -t shell " + option);
}

void TmuxShell::closeTerminal() {
  tmux("kill-server");
  eventually([&] { return processState(server_) == 0 || processState(server_) == 'Z'; });
  server_ = -1;
}

}  // namespace mode13::test
