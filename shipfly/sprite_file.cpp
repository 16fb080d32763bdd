/*
 * Feeds a file to its caller from a small buffer. open picks the descriptor and resets the buffer
 * state; atEnd and readByte both go through fill, which reads again only when the buffer is used
 * up. close must come before another open, or the old descriptor is lost.
 */
#include "shipfly/sprite_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/pc/cp437.h"
#include "shipfly/dos_error_codes.h"
#include "shipfly/runtime_error_report.h"

namespace {
constexpr int accessDenied = 5;
constexpr std::uint8_t endOfText = 26;
}  // namespace

void SpriteFile::open(std::string_view cp437Name) {
  next_ = filled_ = 0;
  exhausted_ = false;
  const std::string_view used = cp437Name.substr(0, nameCharacters);
  if (used.empty()) {
    descriptor_ = STDIN_FILENO;
    return;
  }
  const std::string path = pc::cp437ToUtf8(used);
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0)
    stopWithRuntimeError(dosOpenErrorCode(errno, path), "drawBitmapSprite:open");
  // A folder opens for reading on Linux; to DOS it is no file, and access is denied.
  struct stat status {};
  if (fstat(descriptor_, &status) == 0 && S_ISDIR(status.st_mode))
    stopWithRuntimeError(accessDenied, "drawBitmapSprite:open");
}

bool SpriteFile::fill() {
  if (next_ < filled_) return true;
  // The end is remembered because another read of a terminal on standard input would wait for more
  // typing.
  if (exhausted_) return false;
  ssize_t count;
  do {
    count = ::read(descriptor_, buffer_, bufferBytes);
  } while (count < 0 && errno == EINTR);
  if (count < 0) stopWithRuntimeError(dosErrorCode(errno), "drawBitmapSprite:read");
  next_ = 0;
  filled_ = static_cast<int>(count);
  exhausted_ = count == 0;
  return !exhausted_;
}

// fill runs first, so buffer_[next_] is looked at only when it holds a byte that was read.
bool SpriteFile::atEnd() { return !fill() || buffer_[next_] == endOfText; }

std::optional<std::uint8_t> SpriteFile::readByte() {
  if (!fill()) return std::nullopt;
  return buffer_[next_++];
}

void SpriteFile::close() {
  if (descriptor_ != STDIN_FILENO && ::close(descriptor_) != 0)
    stopWithRuntimeError(dosErrorCode(errno), "drawBitmapSprite:close");
  descriptor_ = -1;
}
