#pragma once

#include <optional>
#include <string>

#include "platform/pc/font_memory.h"

namespace pc {

// The adapter outlives a program: what a program leaves in font memory is still there
// for the next one, until a mode set reloads the built-in font. The font memory is kept
// in a state file under the user's state folder (XDG_STATE_HOME, else ~/.local/state).
class FontStateFile {
 public:
  explicit FontStateFile(std::optional<std::string> path) : path_(std::move(path)) {}

  // The path from the environment; none when neither XDG_STATE_HOME nor HOME is set to
  // an absolute path (a relative one is ignored).
  static std::optional<std::string> defaultPath();

  // Font memory as the previous program left it, if the file holds it. Call first. Where
  // something else than a regular file has its name (a FIFO, a folder, a link), that is
  // told on standard error and the file is neither read nor written.
  void restore(FontMemory& font);
  // Writes the file (whole, under a temporary name, then renamed over it) when font
  // memory differs from what it holds. A failure is told once on standard error; the
  // program goes on.
  void keep(const FontMemory& font);

 private:
  std::optional<std::string> path_;
  FontMemory::Bytes kept_{};  // what the file holds (or the built-in font without one)
  bool failed_ = false;  // told, or left alone: never written
};

}  // namespace pc
