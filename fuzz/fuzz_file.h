#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// The fuzz input as a file, for readers that take a file name: a file in memory, named
// through /proc, so that nothing is left behind however the process ends. One file per
// process, rewritten for every input.
inline const std::string& fuzzFile(const std::uint8_t* data, std::size_t size) {
  static const int descriptor = memfd_create("mode13-fuzz-input", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
  if (descriptor < 0 || ftruncate(descriptor, 0) != 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = pwrite(descriptor, data + written, size - written, written);
    if (n <= 0) std::abort();
    written += n;
  }
  return path;
}
