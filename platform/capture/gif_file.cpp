#include "platform/capture/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

struct ColourMap {
  explicit ColourMap(const std::array<Rgb8, 256>& palette) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
    map = GifMakeMapObject(256, colours);
  }
  ~ColourMap() { GifFreeMapObject(map); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  ColorMapObject* map;
};

}  // namespace

GifFile::GifFile(FileName name) {
  try {
    file_.emplace(std::move(name));
    path_ = file_->path();
  } catch (const AtomicFileError& error) {
    throw GifError(error.what());
  }
  int error = 0;
  gif_ = EGifOpen(this, &GifFile::write, &error);
  if (!gif_) fail(error);
}

GifFile::~GifFile() {
  if (gif_) EGifCloseFile(gif_, nullptr);
}

// giflib's output: into the temporary file. An error is kept for the message, and the
// short count makes giflib fail the call that wrote.
int GifFile::write(GifFileType* gif, const unsigned char* bytes, int size) {
  auto* self = static_cast<GifFile*>(gif->UserData);
  if (self->writeError_) return 0;
  try {
    self->file_->write(bytes, static_cast<std::size_t>(size));
  } catch (const AtomicFileError& error) {
    self->writeError_ = error.what();
    return 0;
  }
  return size;
}

void GifFile::fail(int gifError) {
  if (gif_) EGifCloseFile(gif_, nullptr);
  gif_ = nullptr;
  file_.reset();  // the temporary file goes
  if (writeError_) throw GifError(*writeError_);
  const char* reason = GifErrorString(gifError);
  throw GifError(path_ + ": " + (reason ? reason : "cannot write the GIF"));
}

void GifFile::start(const ScreenImage& image) {
  width_ = image.width;
  height_ = image.height;
  globalPalette_ = image.palette;
  shown_.assign(static_cast<std::size_t>(width_) * height_, Rgb8{0, 0, 0});
  EGifSetGifVersion(gif_, true);
  const ColourMap global(globalPalette_);
  if (EGifPutScreenDesc(gif_, width_, height_, 8, 0, global.map) == GIF_ERROR) fail(gif_->Error);
  // Loops for ever.
  static const unsigned char application[] = "NETSCAPE2.0";
  static const unsigned char loops[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, application) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, loops) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    fail(gif_->Error);
}

void GifFile::addFrame(const ScreenImage& image, int delayCs) {
  if (!gif_) throw GifError(path_ + ": already failed");
  const bool first = shown_.empty();
  if (first) start(image);
  if (image.width != width_ || image.height != height_)
    throw GifError(path_ + ": a frame of another size");
  Rect rect = first ? Rect{0, 0, width_, height_} : changedRect(image);
  if (rect.width == 0) rect = {0, 0, 1, 1};  // the same colours: one pixel carries the delay
  putFrame(image, rect, delayCs);
  remember(image, rect);
}

GifFile::Rect GifFile::changedRect(const ScreenImage& image) const {
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x)
      if (image.palette[image.pixels[row + x]] != shown_[row + x]) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return {0, 0, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}

void GifFile::putFrame(const ScreenImage& image, const Rect& rect, int delayCs) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = std::clamp(delayCs, 1, 65535);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_ERROR)
    fail(gif_->Error);
  std::optional<ColourMap> local;
  if (image.palette != globalPalette_) local.emplace(image.palette);
  if (EGifPutImageDesc(gif_, rect.x, rect.y, rect.width, rect.height, false,
                       local ? local->map : nullptr) == GIF_ERROR)
    fail(gif_->Error);
  std::vector<GifPixelType> line(static_cast<std::size_t>(rect.width));
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y) * width_ + rect.x];
    std::copy(row, row + rect.width, line.begin());
    if (EGifPutLine(gif_, line.data(), rect.width) == GIF_ERROR) fail(gif_->Error);
  }
}

void GifFile::remember(const ScreenImage& image, const Rect& rect) {
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
      shown_[at] = image.palette[image.pixels[at]];
    }
}

void GifFile::commit() {
  if (!gif_) throw GifError(path_ + ": already failed");
  if (shown_.empty()) throw GifError(path_ + ": no frame to write");
  int error = 0;
  GifFileType* gif = gif_;
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR) fail(error);
  try {
    file_->commit();
    path_ = file_->path();
  } catch (const AtomicFileError& failure) {
    file_.reset();
    throw GifError(failure.what());
  }
}

}  // namespace pc
