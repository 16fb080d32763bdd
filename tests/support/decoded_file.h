#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace mode13::test {

// A file's bytes through a decoder that throws std::runtime_error; the error names the path.
template <typename Decode>
auto decodedFile(const std::string& path, Decode decode) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (!file) throw std::runtime_error(path + ": cannot be read");
  try {
    return decode(bytes.str());
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
}

}  // namespace mode13::test
