// A slow link between a program and a far terminal, as a remote shell makes it: the
// program writes into a pseudo-terminal that is drained at once into a queue of a fixed
// size, and the queue reaches the far terminal at a fixed rate. The far terminal answers
// the device-attributes query when the query reaches it; its answers and keys go back at
// once (or after a fixed delay). After a while the relay presses Escape and measures how
// long the far terminal takes to get its main screen back.
//
//   slow_link_relay [--rate=BYTES_PER_SECOND] [--queue=BYTES] [--size=COLUMNSxROWS]
//                   [--run=SECONDS] [--answer-delay-ms=MS] [--silent] -- PROGRAM [ARGS]
//
// The program runs with MODE13_DISPLAY=terminal and COLORTERM=truecolor (unless set).
// One line of figures goes to standard output:
//   redraws_per_s    attribute queries that reached the far terminal a second, from
//                    the end of the first second to Escape (one a redraw)
//   bytes_per_s      what reached it a second over the same time
//   max_behind_s     the longest the queue ever was, in seconds of the link
//   escape_to_main_screen_s  Escape pressed to the main screen's sequence delivered
//   escape_to_exit_s         Escape pressed to the program ended and all delivered
//   exit_status      the program's exit code, or 128 + the signal that ended it

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double rate = 200'000;
  std::size_t queue = 2 << 20;
  int columns = 160;
  int rows = 50;
  double runSeconds = 5;
  int answerDelayMs = 0;
  bool answers = true;
  char** command = nullptr;
};

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr,
               "slow_link_relay: %s\n"
               "usage: slow_link_relay [--rate=BYTES_PER_SECOND] [--queue=BYTES] "
               "[--size=COLUMNSxROWS] [--run=SECONDS] [--answer-delay-ms=MS] [--silent] "
               "-- PROGRAM [ARGS]\n",
               problem);
  std::exit(2);
}

double number(const char* text, const char* option) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0)) usage(option);
  return value;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    const std::string_view arg = argv[at];
    const auto value = [&](std::string_view name) -> const char* {
      return arg.starts_with(name) ? argv[at] + name.size() : nullptr;
    };
    if (const char* v = value("--rate=")) options.rate = number(v, "a bad --rate");
    else if (const char* v = value("--queue=")) options.queue = number(v, "a bad --queue");
    else if (const char* v = value("--run=")) options.runSeconds = number(v, "a bad --run");
    else if (const char* v = value("--answer-delay-ms="))
      options.answerDelayMs = static_cast<int>(number(v, "a bad --answer-delay-ms"));
    else if (const char* v = value("--size=")) {
      if (std::sscanf(v, "%dx%d", &options.columns, &options.rows) != 2 || options.columns < 1 ||
          options.rows < 1 || options.columns > 65535 || options.rows > 65535)
        usage("a bad --size");
    } else if (arg == "--silent") options.answers = false;
    else usage(("unknown option " + std::string(arg)).c_str());
  }
  if (at + 1 >= argc) usage("no program");
  if (options.rate < 1 || options.queue < 1) usage("the rate and the queue must be positive");
  options.command = argv + at + 1;
  return options;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// What the far terminal does with the bytes that reach it: counts the attribute queries
// and notes the main screen's sequence, across the boundaries of deliveries.
class FarTerminal {
 public:
  // Returns how many attribute queries the bytes completed.
  int take(std::string_view bytes, Clock::time_point now) {
    int queries = 0;
    for (const char byte : bytes) {
      tail_ += byte;
      if (tail_.size() > tailLength) tail_.erase(0, 1);
      if (endsWith("\x1b[c") || endsWith("\x1b[0c")) ++queries;
      if (endsWith("\x1b[?1049l")) mainScreenAt = now;
    }
    return queries;
  }

  std::optional<Clock::time_point> mainScreenAt;

 private:
  static constexpr std::size_t tailLength = 8;
  bool endsWith(std::string_view part) const { return std::string_view(tail_).ends_with(part); }
  std::string tail_;
};

class Relay {
 public:
  explicit Relay(const Options& options) : options_(options) {}

  int run() {
    start();
    const Clock::time_point started = Clock::now();
    const Clock::time_point escapeDue =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(options_.runSeconds));
    const Clock::time_point countFrom = started + std::chrono::seconds(1);
    const Clock::time_point giveUp = escapeDue + std::chrono::seconds(60);
    std::optional<Clock::time_point> escapeAt;
    Clock::time_point lastTick = started;
    double tokens = 0;
    while (!finished()) {
      const Clock::time_point now = Clock::now();
      if (now > giveUp && !stopped_) {
        std::fprintf(stderr, "slow_link_relay: the program did not end; stopping it\n");
        ::kill(child_, SIGKILL);
        stopped_ = true;
      }
      if (!escapeAt && now >= escapeDue) {
        countedSeconds_ = secondsBetween(countFrom, now);
        sendToProgram("\x1b");
        escapeAt = now;
      }
      tokens = std::min(tokens + options_.rate * secondsBetween(lastTick, now), burstBytes());
      lastTick = now;
      const std::size_t allowed = static_cast<std::size_t>(tokens);
      tokens -= static_cast<double>(deliver(allowed, now, now >= countFrom && !escapeAt));
      sendDueAnswers(now);
      takeProgramOutput();
      noteProgramEnd();
    }
    report(escapeAt);
    return 0;
  }

 private:
  double burstBytes() const { return std::max(options_.rate / 100, 1.0); }  // 10 ms of link

  void start() {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options_.columns);
    size.ws_row = static_cast<unsigned short>(options_.rows);
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) {
      std::perror("slow_link_relay: forkpty");
      std::exit(2);
    }
    if (child_ == 0) {
      ::setenv("MODE13_DISPLAY", "terminal", 1);
      ::setenv("COLORTERM", "truecolor", 0);
      ::execvp(options_.command[0], options_.command);
      std::perror("slow_link_relay: exec");
      ::_exit(127);
    }
  }

  // Delivers up to `allowed` bytes of the queue to the far terminal.
  std::size_t deliver(std::size_t allowed, Clock::time_point now, bool counting) {
    const std::size_t count = std::min(allowed, queue_.size());
    if (count == 0) return 0;
    const std::string bytes(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    const int queries = far_.take(bytes, now);
    if (options_.answers)
      for (int i = 0; i < queries; ++i)
        answers_.push_back(now + std::chrono::milliseconds(options_.answerDelayMs));
    if (counting) {
      countedQueries_ += queries;
      countedBytes_ += count;
    }
    return count;
  }

  void sendDueAnswers(Clock::time_point now) {
    while (!answers_.empty() && answers_.front() <= now) {
      sendToProgram("\x1b[?62;22c");
      answers_.pop_front();
    }
  }

  void sendToProgram(std::string_view bytes) {
    if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
  }

  // Takes what the program wrote into the queue, waiting a millisecond at most.
  void takeProgramOutput() {
    if (master_ < 0) {
      ::usleep(1000);
      return;
    }
    pollfd readable{master_, static_cast<short>(queue_.size() < options_.queue ? POLLIN : 0), 0};
    if (::poll(&readable, 1, 1) <= 0) return;
    char buffer[65536];
    const std::size_t room = std::min(sizeof buffer, options_.queue - queue_.size());
    const ssize_t got = room > 0 ? ::read(master_, buffer, room) : 0;
    if (got > 0) {
      queue_.insert(queue_.end(), buffer, buffer + got);
      maxQueued_ = std::max(maxQueued_, queue_.size());
    } else if (got < 0 && errno != EINTR && errno != EAGAIN) {
      ::close(master_);  // the program and everything it started have let go of the terminal
      master_ = -1;
    }
  }

  // Asked on every turn: a program's terminal closes a moment before it can be waited for.
  void noteProgramEnd() {
    int status = 0;
    if (!exitStatus_ && ::waitpid(child_, &status, WNOHANG) == child_)
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  bool finished() const { return exitStatus_ && master_ < 0 && queue_.empty(); }

  void report(std::optional<Clock::time_point> escapeAt) const {
    const Clock::time_point ended = Clock::now();
    const auto since = [&](std::optional<Clock::time_point> at) {
      return escapeAt && at ? secondsBetween(*escapeAt, *at) : -1.0;
    };
    std::printf(
        "rate=%.0f queue=%zu size=%dx%d redraws_per_s=%.1f bytes_per_s=%.0f max_behind_s=%.2f "
        "escape_to_main_screen_s=%.2f escape_to_exit_s=%.2f exit_status=%d\n",
        options_.rate, options_.queue, options_.columns, options_.rows,
        countedSeconds_ > 0 ? countedQueries_ / countedSeconds_ : 0.0,
        countedSeconds_ > 0 ? static_cast<double>(countedBytes_) / countedSeconds_ : 0.0,
        static_cast<double>(maxQueued_) / options_.rate, since(far_.mainScreenAt),
        since(ended), exitStatus_.value_or(-1));
  }

  Options options_;
  pid_t child_ = -1;
  int master_ = -1;
  std::deque<char> queue_;
  std::size_t maxQueued_ = 0;
  FarTerminal far_;
  std::deque<Clock::time_point> answers_;  // when each answer is due back
  std::optional<int> exitStatus_;
  bool stopped_ = false;  // killed for not ending
  double countedSeconds_ = 0;
  int countedQueries_ = 0;
  std::size_t countedBytes_ = 0;
};

}  // namespace

int main(int argc, char** argv) { return Relay(parseOptions(argc, argv)).run(); }
