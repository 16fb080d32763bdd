#pragma once

#include <stdexcept>
#include <string>

#include "platform/capture/screen_image.h"
#include "platform/posix/atomic_file.h"

namespace pc {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An 8-bit indexed PNG with the image's 256-entry palette, written whole or not at all
// (AtomicFileError when it cannot be written). Returns the path it was given.
std::string writeIndexedPng(const FileName& name, const ScreenImage& image);
ScreenImage readIndexedPng(const std::string& path);  // for tests and tools

}  // namespace pc
