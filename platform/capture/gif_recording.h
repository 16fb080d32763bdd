#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/capture/background_writer.h"
#include "platform/capture/gif_file.h"
#include "platform/capture/screen_image.h"

namespace pc {

// A run's screens as one animated GIF (MODE13_RECORD, the window's record key), the
// pictures exactly as the captures show them.
//
// Time: each screen starts at its clock time rounded to hundredths of a second from the
// first one, or a hundredth later where the screen before would otherwise stay only one:
// no delay is under two hundredths, which viewers would play as a tenth, and the delays
// up to any frame add up to the time that passed to within a hundredth. A screen
// replaced within its hundredth (its own, or the one it starts late in) is left out, so
// a run faster than 50 screens a second plays at 50. The last screen stays until the
// end and at least two hundredths, starting at most a hundredth early and ending at most
// a hundredth late (a short screen before it may be left out for that). Screens
// identical to the one before are one frame.
//
// Size: the first screen's: 320x200 when the recording starts in mode 0x13, 640x400 when
// it starts in the text mode (as a program that talks first, shipfly, does). In a
// 640x400 recording a mode 0x13 pixel is two by two; in a 320x200 one the text screen is
// shown at half size (every second pixel of every second line).
class GifRecording {
 public:
  // Creates the file under a temporary name; throws GifError when it cannot.
  explicit GifRecording(FileName name);

  // The screen as it was shown at `clockMs` (a host's clock: milliseconds since midnight,
  // so a step back of more than half a day is the clock passing midnight). The frames are
  // compressed and written on a thread of their own: a later call throws GifError when
  // the file could not be written, and the recording is then lost.
  void screenShown(ScreenImage screen, std::int64_t clockMs);
  // Writes what is left, the last screen lasting until `clockMs`, and puts the file in
  // place. Throws GifError, as above, and when no screen was shown.
  void finish(std::int64_t clockMs);

  bool empty() const { return !current_; }
  // As GifFile's.
  const std::string& path() const { return file_.path(); }

 private:
  struct Held {
    ScreenImage image;
    std::int64_t startCs;
  };
  std::int64_t hundredthsAt(std::int64_t clockMs);
  void emit(Held& frame, std::int64_t untilCs);
  void write(ScreenImage image, std::int64_t delayCs);
  void writeFrames(const ScreenImage& frame, std::int64_t delayCs);

  GifFile file_;
  std::optional<std::int64_t> lastClockMs_;
  std::int64_t elapsedMs_ = 0;
  int width_ = 0, height_ = 0;
  std::optional<Held> current_;   // the screen on show, from the hundredth it starts at
  struct Emitted {
    ScreenImage image;
    std::int64_t delayCs;
  };
  std::deque<Emitted> held_;  // emitted, not yet written: at most two
  BackgroundWriter writer_;   // the frames, compressed and written in order
};

}  // namespace pc
