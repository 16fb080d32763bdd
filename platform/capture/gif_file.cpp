/*
 * Writes an animated GIF through an AtomicFile, comparing each frame with the one before to store
 * just the changed rectangle. The first frame also brings the file's opening blocks, and commit()
 * adds the trailer before the file takes its name. A failed write or commit drops the file, after
 * which usable() refuses further calls.
 */
#include "platform/capture/gif_file.h"

#include <algorithm>

#include "platform/capture/changed_rect.h"

namespace pc {

GifFile::GifFile(FileName name) {
  try {
    file_.emplace(std::move(name));
    path_ = file_->path();
  } catch (const AtomicFileError& error) {
    throw GifError(error.what());
  }
}

void GifFile::usable() const {
  if (!file_) throw GifError(path_ + ": already failed");
}

// A write that fails takes the temporary file with it.
void GifFile::write(const std::string& bytes) {
  try {
    file_->write(bytes.data(), bytes.size());
  } catch (const AtomicFileError& error) {
    file_.reset();
    throw GifError(error.what());
  }
}

void GifFile::addFrame(const ScreenImage& image, int delayCs) {
  usable();
  if (shown_ && (image.width != shown_->width || image.height != shown_->height))
    throw GifError(path_ + ": a frame of another size");
  frame_.clear();
  PixelRect rect{0, 0, image.width, image.height};
  if (!shown_) {
    // Set before the comparison of palettes below, so the first frame does not repeat its palette.
    globalPalette_ = image.palette;
    frame_ = gifStart(image.width, image.height, globalPalette_);
  } else {
    rect = changedRect(*shown_, image);
    if (rect.width == 0) rect = {0, 0, 1, 1};  // the same colours: one pixel carries the delay
  }
  appendGifFrame(frame_, image, rect, std::clamp(delayCs, 1, 65535), image.palette != globalPalette_);
  write(frame_);
  // Replaced only once the write has succeeded, as the next rectangle is measured against this
  // picture.
  shown_ = image;
}

void GifFile::commit() {
  usable();
  if (!shown_) throw GifError(path_ + ": no frame to write");
  write(std::string(1, gifTrailer));
  try {
    file_->commit();
    path_ = file_->path();
  } catch (const AtomicFileError& failure) {
    file_.reset();
    throw GifError(failure.what());
  }
}

}  // namespace pc
