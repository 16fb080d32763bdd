#pragma once

#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/settings.h"
#include "platform/video_adapter.h"

namespace pc {

// Recording into a folder: frame_NNNNN.png for the selected shown frames and, at exit,
// final.png, final.txt (the text screen as UTF-8), final-state.txt and final-font.bin.
class Capture {
 public:
  // Creates the folder if needed; throws std::runtime_error when it cannot.
  Capture(std::string folder, FrameSelection frames);

  void frameShown(std::uint64_t frame, const VideoAdapter& adapter);
  void writeFinal(const VideoAdapter& adapter, const Keyboard& keyboard, std::uint64_t frames);

  const std::string& folder() const { return folder_; }

 private:
  void report(const std::string& what);

  std::string folder_;
  FrameSelection frames_;
  bool failed_ = false;
};

// The text screen as UTF-8, one line per row, trailing blanks dropped.
std::string textScreenUtf8(const TextScreen& text);
// key=value lines: mode, frames, port60, keybuffer, cursor.
std::string machineStateText(const VideoAdapter& adapter, const Keyboard& keyboard,
                             std::uint64_t frames);

}  // namespace pc
