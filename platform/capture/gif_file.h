#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/capture/gif_blocks.h"
#include "platform/capture/screen_image.h"
#include "platform/posix/atomic_file.h"

namespace pc {

// "path: reason", for an animated GIF that could not be written.
class GifError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An animated GIF written frame by frame, whole or not at all: the file appears at its
// name only on commit(). The first frame sets the picture's size (every frame has that
// size) and the global colour table; a frame whose palette differs has its own. Each
// frame stores only the rectangle in which its colours differ from the picture shown
// before it, and the animation loops. Every error throws GifError naming the path, and
// leaves no file behind.
class GifFile {
 public:
  // Creates the file under a temporary name.
  explicit GifFile(FileName name);

  // `delayCs` hundredths of a second, 1 to 65535.
  void addFrame(const ScreenImage& image, int delayCs);
  void commit();

  // As AtomicFile's: where the file goes, and once committed, where it went.
  const std::string& path() const { return path_; }

 private:
  void write(const std::string& bytes);
  void usable() const;

  std::string path_;
  std::optional<AtomicFile> file_;  // none once failed
  std::array<Rgb8, 256> globalPalette_{};
  // The frame before: a viewer shows its colours everywhere, since each frame covers
  // every pixel whose colour changed.
  std::optional<ScreenImage> shown_;
  std::string frame_;  // the bytes of the frame being written, kept for the next
};

}  // namespace pc
