// The terminal host's side of the progressive keyboard protocol, against a terminal of
// the test's own on a pseudo-terminal: it is pushed only when the terminal answers the
// query, its key reports drive the keyboard, and it is popped at the end.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/program_run.h"

namespace mode13::test {
namespace {

using namespace std::chrono_literals;

class FakeTerminal {
 public:
  explicit FakeTerminal(const std::string& program) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 40;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("MODE13_DISPLAY", "terminal", 1);
      setenv("COLORTERM", "truecolor", 1);
      const std::string path = programPath(program);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~FakeTerminal() {
    if (pid_ > 0 && !exitCode_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }

  // Reads what the program writes until `part` has come (true) or the timeout passes.
  bool waitFor(const std::string& part, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (output_.find(part, seen_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
    }
    seen_ = output_.find(part, seen_) + part.size();
    return true;
  }

  void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // Reads to the end of the program's output and returns its exit code.
  std::optional<int> exitCode() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (!readSome(100) && waitpid(pid_, &status, WNOHANG) == pid_) {
        while (readSome(0)) {
        }
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
    }
    return exitCode_;
  }

  const std::string& output() const { return output_; }
  std::string outputAfter(const std::string& part) const {
    const std::size_t at = output_.find(part);
    return at == std::string::npos ? std::string() : output_.substr(at + part.size());
  }

 private:
  bool readSome(int timeoutMs) {
    pollfd readable{master_, POLLIN, 0};
    if (poll(&readable, 1, timeoutMs) <= 0) return false;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;  // the program has ended
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  std::string output_;
  std::size_t seen_ = 0;
};

constexpr const char* query = "\x1b[?u";
constexpr const char* push = "\x1b[>27u";
constexpr const char* pop = "\x1b[<u";
constexpr const char* alternateScreen = "\x1b[?1049h";
constexpr const char* mainScreen = "\x1b[?1049l";

TEST(KeyboardProtocol, UsedWhereTheTerminalOffersItAndPoppedAtTheEnd) {
  FakeTerminal terminal("springlit");
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitFor(query));
  ASSERT_TRUE(terminal.waitFor(alternateScreen));
  terminal.send("\x1b[?0u\x1b[?62;22c");  // flags 0, then the device attributes
  ASSERT_TRUE(terminal.waitFor(push));
  // Escape as the protocol reports it.
  terminal.send("\x1b[27u");
  EXPECT_EQ(terminal.exitCode(), 0);
  const std::string end = terminal.outputAfter(push);
  EXPECT_NE(end.find(pop), std::string::npos);
  EXPECT_NE(end.find(mainScreen), std::string::npos);
}

TEST(KeyboardProtocol, NotPushedWhereTheTerminalDoesNotAnswer) {
  FakeTerminal terminal("springlit");
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.waitFor(query));
  terminal.send("\x1b[?62;22c");  // only the device attributes
  ASSERT_TRUE(terminal.waitFor(alternateScreen));
  terminal.send("\x1b");  // a bare Escape, taken as the key after its timeout
  EXPECT_EQ(terminal.exitCode(), 0);
  EXPECT_EQ(terminal.output().find("\x1b[>"), std::string::npos);
  EXPECT_EQ(terminal.output().find(pop), std::string::npos);
  EXPECT_NE(terminal.outputAfter(alternateScreen).find(mainScreen), std::string::npos);
}

}  // namespace
}  // namespace mode13::test
