#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc {

// The MODE13_* variables that drive the machine from outside.
enum class DisplayChoice { automatic, window, terminal, none };

struct FrameSelection {  // MODE13_CAPTURE_FRAMES: all, or ranges like 1,5,10-20
  bool all = true;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  bool contains(std::uint64_t frame) const;
};

struct Settings {
  DisplayChoice display = DisplayChoice::automatic;
  std::string keys;                       // MODE13_KEYS
  std::int64_t clockStartMs = 12 * 3600 * 1000;  // MODE13_CLOCK
  int frameMs = 10;                       // MODE13_FRAME_MS
  std::optional<std::string> captureDir;  // MODE13_CAPTURE
  FrameSelection captureFrames;           // MODE13_CAPTURE_FRAMES
  std::optional<std::string> recordFile;  // MODE13_RECORD: a .gif file
  std::size_t memoryKb = 560;             // MODE13_MEMORY_KB
  std::uint64_t maxFrames = 100000;       // MODE13_MAX_FRAMES
  // How much slower than this machine the emulated PC runs on a live display: a factor
  // given (MODE13_SLOWDOWN), or the one that brings the frame rate to a target (MODE13_FPS).
  int slowdown = 1;
  std::optional<int> framesPerSecond;
};

constexpr int slowestSlowdown = 10000;
constexpr int highestFramesPerSecond = 10000;

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the variables through `lookup` (getenv in the programs); throws SettingsError
// with a message naming the variable and the accepted form.
Settings readSettings(const char* (*lookup)(const char*));

FrameSelection parseFrameSelection(const std::string& text);  // throws SettingsError
std::int64_t parseClock(const std::string& text);            // HH:MM:SS.hh; throws

}  // namespace pc
