// What a GIF recording and a PNG capture of every frame cost a run, as ratios against the
// same run without them: the program runs on the none display for a number of frames
// (MODE13_KEYS='@N{Esc down}'), plain, recording (MODE13_RECORD) and capturing every
// frame (MODE13_CAPTURE), the three one after the other, for a number of rounds. Each run
// is timed on the wall clock and in the processor time it used (user and system).
//
//   capture_costs [--frames=N] [--rounds=R] -- PROGRAM
//
// One line for each kind of run to standard output: the medians over the rounds, the
// ratios of those medians to the plain run's, and what was written. The files go to a
// new folder under TMPDIR (or /tmp), removed at the end.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
  int frames = 3000;
  int rounds = 5;
  const char* program = nullptr;
};

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "capture_costs: %s\nusage: capture_costs [--frames=N] [--rounds=R] -- PROGRAM\n",
               problem);
  std::exit(2);
}

[[noreturn]] void fail(const std::string& problem) {
  std::fprintf(stderr, "capture_costs: %s\n", problem.c_str());
  std::exit(1);
}

Options parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strncmp(argv[i], "--frames=", 9) == 0) options.frames = std::atoi(argv[i] + 9);
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0) options.rounds = std::atoi(argv[i] + 9);
    else usage((std::string("unknown option ") + argv[i]).c_str());
  }
  if (i + 1 >= argc) usage("no program");
  if (options.frames < 1 || options.rounds < 1) usage("frames and rounds must be at least 1");
  options.program = argv[i + 1];
  return options;
}

struct Kind {
  const char* name;
  std::string setting;  // NAME=value, or empty
};

struct Times {
  double wall, processor;
};

double seconds(const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; }

Times run(const Options& options, const Kind& kind) {
  std::vector<std::string> settings = {"MODE13_DISPLAY=none",
                                       "MODE13_KEYS=@" + std::to_string(options.frames) + "{Esc down}"};
  if (!kind.setting.empty()) settings.push_back(kind.setting);
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "MODE13_", 7) != 0) environment.push_back(*entry);
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) fail("cannot start the program");
  if (child == 0) {
    char* argv[] = {const_cast<char*>(options.program), nullptr};
    execve(options.program, argv, environment.data());
    std::perror(options.program);
    _exit(127);
  }
  int status = 0;
  rusage usage_{};
  wait4(child, &status, 0, &usage_);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(std::string(kind.name) + ": the program failed");
  return {wall.count(), seconds(usage_.ru_utime) + seconds(usage_.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::uintmax_t bytesIn(const fs::path& path) {
  if (fs::is_regular_file(path)) return fs::file_size(path);
  std::uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(path)) total += entry.file_size();
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/capture-costs-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("cannot make a scratch folder " + pattern);
  const fs::path scratch = pattern;
  const Kind kinds[] = {{"plain", ""},
                        {"recording", "MODE13_RECORD=" + (scratch / "run.gif").string()},
                        {"capture", "MODE13_CAPTURE=" + (scratch / "frames").string()}};
  std::vector<double> wall[3], processor[3];
  std::uintmax_t written[3] = {};
  for (int round = 0; round < options.rounds; ++round)
    for (int k = 0; k < 3; ++k) {
      const Times times = run(options, kinds[k]);
      wall[k].push_back(times.wall);
      processor[k].push_back(times.processor);
      if (k == 1) written[k] = bytesIn(scratch / "run.gif");
      if (k == 2) written[k] = bytesIn(scratch / "frames");
      fs::remove_all(scratch / "frames");
    }
  fs::remove_all(scratch);
  for (int k = 0; k < 3; ++k)
    std::printf("%-9s  wall %.3f s (x%.2f)  processor %.3f s (x%.2f)  written %.2f MB\n", kinds[k].name,
                median(wall[k]), median(wall[k]) / median(wall[0]), median(processor[k]),
                median(processor[k]) / median(processor[0]), written[k] / 1e6);
}
