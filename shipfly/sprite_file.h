#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The bitmap file as drawBitmapSprite reads it: opened for reading only, read one byte
// per call through a 128-byte buffer, closed. An empty name is the standard input
// stream, which is never closed; whatever the buffer holds at the close is lost, so a
// second reading of the standard input goes on after the bytes the first one fetched.
// Every failure stops the program with the run-time error report and the DOS error code.
class SpriteFile {
 public:
  static constexpr int bufferBytes = 128;
  static constexpr std::size_t nameCharacters = 79;  // the rest of a longer name is unused

  SpriteFile() = default;
  SpriteFile(const SpriteFile&) = delete;
  SpriteFile& operator=(const SpriteFile&) = delete;

  // The name is code page 437; the file system's name is its UTF-8 form.
  void open(std::string_view cp437Name);
  // The end: no byte left, or the next byte is 26 (Ctrl-Z). Does not take the byte.
  bool atEnd();
  // The next byte; nothing once the file has no byte left.
  std::optional<std::uint8_t> readByte();
  void close();

 private:
  bool fill();  // false when the file has no byte left

  int descriptor_ = -1;
  std::uint8_t buffer_[bufferBytes] = {};
  int next_ = 0;
  int filled_ = 0;
  bool exhausted_ = false;
};
