#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// The fuzz input as a file, for readers that take a file name. One file per process,
// rewritten for every input.
inline const std::string& fuzzFile(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    std::string pattern = "/tmp/mode13-fuzz-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) std::abort();
    close(descriptor);
    return pattern;
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  return path;
}
