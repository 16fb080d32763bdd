#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/capture/screen_image.h"
#include "platform/posix/atomic_file.h"

struct GifFileType;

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
// before it, and the animation loops. Every error throws GifError naming the path.
class GifFile {
 public:
  // Creates the file under a temporary name.
  explicit GifFile(FileName name);
  ~GifFile();
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  // `delayCs` hundredths of a second, 1 to 65535.
  void addFrame(const ScreenImage& image, int delayCs);
  void commit();

  // As AtomicFile's: where the file goes, and once committed, where it went.
  const std::string& path() const { return path_; }

 private:
  struct Rect {
    int x, y, width, height;
  };
  static int write(GifFileType* gif, const unsigned char* bytes, int size);
  void start(const ScreenImage& image);
  Rect changedRect(const ScreenImage& image) const;
  void putFrame(const ScreenImage& image, const Rect& rect, int delayCs);
  void remember(const ScreenImage& image, const Rect& rect);
  [[noreturn]] void fail(int gifError);

  std::string path_;
  std::optional<AtomicFile> file_;
  std::optional<std::string> writeError_;  // what the file said when giflib's write failed
  GifFileType* gif_ = nullptr;
  int width_ = 0, height_ = 0;
  std::array<Rgb8, 256> globalPalette_{};
  std::vector<Rgb8> shown_;  // the picture as a viewer shows it after the last frame
};

}  // namespace pc
