#include "platform/capture/gif_recording.h"

#include <algorithm>
#include <utility>

namespace pc {
namespace {

constexpr std::int64_t dayMs = 24 * 3600 * 1000;
constexpr std::int64_t longestDelayCs = 65535;  // what a GIF frame can hold
// Viewers show a shorter delay as a tenth of a second.
constexpr std::int64_t shortestDelayCs = 2;

bool sameScreen(const ScreenImage& a, const ScreenImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
         a.palette == b.palette;
}

// Nearest-pixel scaling: whole multiples both ways, so every pixel is the capture's.
ScreenImage scaled(const ScreenImage& image, int width, int height) {
  ScreenImage out;
  out.width = width;
  out.height = height;
  out.palette = image.palette;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::size_t from = static_cast<std::size_t>(y * image.height / height) * image.width;
    for (int x = 0; x < width; ++x)
      out.pixels[static_cast<std::size_t>(y) * width + x] = image.pixels[from + x * image.width / width];
  }
  return out;
}

}  // namespace

GifRecording::GifRecording(FileName name) : file_(std::move(name)) {}

std::int64_t GifRecording::hundredthsAt(std::int64_t clockMs) {
  if (lastClockMs_) {
    std::int64_t step = clockMs - *lastClockMs_;
    if (step < -dayMs / 2) step += dayMs;
    elapsedMs_ += std::max<std::int64_t>(step, 0);
  }
  lastClockMs_ = clockMs;
  return (elapsedMs_ + 5) / 10;
}

// A screen starts at its hundredth, or a hundredth later where the one before would
// otherwise stay only one; one replaced by the next within its hundredth is left out.
void GifRecording::screenShown(ScreenImage screen, std::int64_t clockMs) {
  const std::int64_t cs = hundredthsAt(clockMs);
  if (!current_) {
    width_ = screen.width;
    height_ = screen.height;
    current_ = Held{std::move(screen), cs};
    return;
  }
  if (sameScreen(screen, current_->image)) return;
  if (cs <= current_->startCs) {
    current_->image = std::move(screen);
    return;
  }
  const std::int64_t startCs = std::max(cs, current_->startCs + shortestDelayCs);
  emit(*current_, startCs);
  current_ = Held{std::move(screen), startCs};
}

// The last screen lasts until the end and at least two hundredths: where it would be
// shorter, it starts a hundredth before the end and ends a hundredth after, and the
// screen before it gives up the time, or if too short then, is left out.
void GifRecording::finish(std::int64_t clockMs) {
  if (!current_) throw GifError(path() + ": nothing was shown");
  const std::int64_t endCs = hundredthsAt(clockMs);
  Held& last = *current_;
  if (endCs - last.startCs < shortestDelayCs && !held_.empty()) {
    Emitted& before = held_.back();
    const std::int64_t startCs = endCs + 1 - shortestDelayCs;
    before.delayCs -= last.startCs - startCs;
    last.startCs = startCs;
    if (before.delayCs < shortestDelayCs && held_.size() == 2) {
      held_.front().delayCs += before.delayCs;
      held_.pop_back();
    } else if (before.delayCs < shortestDelayCs) {  // the first screen keeps its two
      last.startCs += shortestDelayCs - before.delayCs;
      before.delayCs = shortestDelayCs;
    }
  }
  emit(last, std::max(endCs, last.startCs + shortestDelayCs));
  current_.reset();
  for (Emitted& frame : held_) write(std::move(frame.image), frame.delayCs);
  held_.clear();
  writer_.finish();
  file_.commit();
}

// Screens identical to the one before are one frame. The last two are held back for the
// end to change.
void GifRecording::emit(Held& frame, std::int64_t untilCs) {
  const std::int64_t delay = untilCs - frame.startCs;
  if (!held_.empty() && sameScreen(held_.back().image, frame.image)) {
    held_.back().delayCs += delay;
    return;
  }
  held_.push_back({std::move(frame.image), delay});
  if (held_.size() <= 2) return;
  write(std::move(held_.front().image), held_.front().delayCs);
  held_.pop_front();
}

void GifRecording::write(ScreenImage image, std::int64_t delayCs) {
  writer_.add([this, image = std::move(image), delayCs] {
    if (image.width == width_ && image.height == height_) return writeFrames(image, delayCs);
    writeFrames(scaled(image, width_, height_), delayCs);
  });
}

// A screen that stays longer than one frame can hold goes on in frames of the same
// picture (each stores a single pixel), none shorter than two hundredths.
void GifRecording::writeFrames(const ScreenImage& frame, std::int64_t delayCs) {
  while (delayCs > longestDelayCs) {
    const std::int64_t part = delayCs - longestDelayCs >= shortestDelayCs ? longestDelayCs
                                                                         : longestDelayCs - shortestDelayCs;
    file_.addFrame(frame, static_cast<int>(part));
    delayCs -= part;
  }
  file_.addFrame(frame, static_cast<int>(delayCs));
}

}  // namespace pc
