#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/automation/settings.h"
#include "platform/capture/background_writer.h"
#include "platform/capture/png_file.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video_adapter.h"

namespace pc {

// "MODE13_CAPTURE: " and what could not be done, naming the file or folder.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Recording into a folder: frame_NNNNN.png for the selected shown frames and, at exit,
// final.png, final.txt (the text screen as UTF-8), final-state.txt and final-font.bin.
// Each file appears whole or not at all; one that cannot be written throws CaptureError.
// The frames are compressed and written on a thread of their own: a frame that could not
// be written throws from a later frameShown or from writeFinal, which waits for them all.
class Capture {
 public:
  // Creates the folder if needed; throws CaptureError when it cannot.
  Capture(std::string folder, FrameSelection frames);

  void frameShown(std::uint64_t frame, const VideoAdapter& adapter);
  void writeFinal(const VideoAdapter& adapter, const Keyboard& keyboard, std::uint64_t frames);

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  FrameSelection frames_;
  PngEncoder frameEncoder_;  // the writer's
  BackgroundWriter writer_;  // the frames' files, in order
};

// The text screen as UTF-8, one line per row, trailing blanks dropped.
std::string textScreenUtf8(const TextScreen& text);
// key=value lines: mode, frames, port60, keybuffer, cursor.
std::string machineStateText(const VideoAdapter& adapter, const Keyboard& keyboard,
                             std::uint64_t frames);

}  // namespace pc
