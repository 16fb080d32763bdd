#pragma once

#include <string>

#include "platform/capture/screen_image.h"
#include "platform/posix/atomic_file.h"

namespace pc {

// The image as an 8-bit indexed PNG with its 256-entry palette: no filter, one zlib
// stream in one IDAT chunk.
std::string indexedPng(const ScreenImage& image);

// The same, written whole or not at all (AtomicFileError when it cannot be written).
// Returns the path it was given.
std::string writeIndexedPng(const FileName& name, const ScreenImage& image);

}  // namespace pc
