#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/capture.h"
#include "platform/video_adapter.h"

namespace pc {

// `<folder>/<stem>NNN<suffix>` with the first NNN from 001 that names nothing yet.
std::string firstFreeNumberedPath(const std::string& folder, const std::string& stem,
                                  const std::string& suffix);

// The window's screenshot key: the screen as the captures show it (mode 0x13 as an
// indexed PNG through the DAC, the text mode rendered) in `<program>-NNN.png` in the
// folder. Returns the path; throws std::runtime_error when it cannot be written.
std::string writeScreenshot(const VideoAdapter& adapter, const std::string& program,
                            const std::string& folder = ".");

// The window's record key: each refresh of the window while it runs, as frame_NNNNN.png
// in a new folder `<program>-rec-NNN/`.
class ScreenRecording {
 public:
  ScreenRecording(const std::string& program, const std::string& folder = ".");

  void frameShown(const VideoAdapter& adapter) { capture_.frameShown(++frames_, adapter); }
  const std::string& folder() const { return capture_.folder(); }
  std::uint64_t frames() const { return frames_; }

 private:
  Capture capture_;
  std::uint64_t frames_ = 0;
};

}  // namespace pc
