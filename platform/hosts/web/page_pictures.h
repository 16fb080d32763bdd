#pragma once

#include <cstdint>
#include <optional>

#include "platform/capture/gif_recording.h"
#include "platform/capture/screen_image.h"

namespace pc {

// The page's screenshot and record buttons: a PNG of the screen as the captures show it,
// and an animated GIF of the screens shown from one press to the next, made as on Linux
// and handed to the page to download. A file that cannot be made is told on standard
// error (the page's output); the program runs on.
class PagePictures {
 public:
  void screenshot(const ScreenImage& screen);
  void toggleRecording(std::int64_t clockMs);
  void screenShown(const ScreenImage& screen, std::int64_t clockMs);
  // The recording, if one is being made, ends here.
  void finish(std::int64_t clockMs);

 private:
  void recordingFailed(const GifError& error);

  std::optional<GifRecording> recording_;
};

}  // namespace pc
