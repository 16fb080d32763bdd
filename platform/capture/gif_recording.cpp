#include "platform/capture/gif_recording.h"

#include <algorithm>
#include <utility>

namespace pc {
namespace {

constexpr std::int64_t dayMs = 24 * 3600 * 1000;
constexpr std::int64_t longestDelayCs = 65535;  // what a GIF frame can hold
constexpr std::int64_t shortestLastCs = 2;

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

void GifRecording::screenShown(ScreenImage screen, std::int64_t clockMs) {
  const std::int64_t cs = hundredthsAt(clockMs);
  if (!current_) {
    width_ = screen.width;
    height_ = screen.height;
    current_ = Held{std::move(screen), cs};
    return;
  }
  if (sameScreen(screen, (pending_ ? pending_ : current_)->image)) return;
  if (pending_) {
    if (cs == pending_->startCs) {
      pending_->image = std::move(screen);
      return;
    }
    if (cs - pending_->startCs >= 2) {  // it stayed: it starts on time, after a short one
      emit(*current_, pending_->startCs);
      current_ = std::move(pending_);
    }
    pending_.reset();
    if (sameScreen(screen, current_->image)) return;
  }
  if (cs == current_->startCs) {
    current_->image = std::move(screen);
  } else if (cs == current_->startCs + 1) {
    pending_ = Held{std::move(screen), cs};
  } else {
    emit(*current_, cs);
    current_ = Held{std::move(screen), cs};
  }
}

void GifRecording::finish(std::int64_t clockMs) {
  if (!current_) throw GifError(path() + ": nothing was shown");
  const std::int64_t cs = hundredthsAt(clockMs);
  if (pending_) {
    emit(*current_, pending_->startCs);
    current_ = std::move(pending_);
    pending_.reset();
  }
  emit(*current_, std::max(cs, current_->startCs + shortestLastCs));
  current_.reset();
  if (outgoing_) write(*outgoing_, outgoingCs_);
  outgoing_.reset();
  file_.commit();
}

void GifRecording::emit(Held& frame, std::int64_t untilCs) {
  const std::int64_t delay = untilCs - frame.startCs;
  if (outgoing_ && sameScreen(*outgoing_, frame.image)) {
    outgoingCs_ += delay;
    return;
  }
  if (outgoing_) write(*outgoing_, outgoingCs_);
  outgoing_ = std::move(frame.image);
  outgoingCs_ = delay;
}

void GifRecording::write(const ScreenImage& image, std::int64_t delayCs) {
  if (image.width == width_ && image.height == height_) return writeFrames(image, delayCs);
  writeFrames(scaled(image, width_, height_), delayCs);
}

// A screen that stays longer than one frame can hold goes on in frames of the same
// picture (each stores a single pixel).
void GifRecording::writeFrames(const ScreenImage& frame, std::int64_t delayCs) {
  for (; delayCs > longestDelayCs; delayCs -= longestDelayCs) file_.addFrame(frame, longestDelayCs);
  file_.addFrame(frame, static_cast<int>(delayCs));
}

}  // namespace pc
