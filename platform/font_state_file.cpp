/*
 * Carries the text font from one run to the next in a file. restore loads it and records in kept_
 * what the font memory then holds; keep writes only when the font differs from that, so restore
 * belongs before the first keep.
 */
#include "platform/font_state_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pc {

// A relative XDG_STATE_HOME is passed over in favour of HOME; with neither usable there is no
// path, and nothing is loaded or saved.
std::optional<std::string> FontStateFile::defaultPath() {
  std::string folder;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    folder = state;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = std::string(home) + "/.local/state";
  else
    return std::nullopt;
  return folder + "/mode13/font-memory.bin";
}

void FontStateFile::restore(FontMemory& font) {
  kept_ = font.bytes();  // without a usable file, the adapter starts with the built-in font
  if (!path_) return;
  std::ifstream in(*path_, std::ios::binary);
  FontMemory::Bytes bytes;
  // The file must have exactly the font's size: a short read or a byte left over leaves the font
  // as it was.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()) || in.peek() != EOF) return;
  font.setBytes(bytes);
  kept_ = bytes;
}

void FontStateFile::keep(const FontMemory& font) {
  // After one failure nothing more is tried, so the message appears once.
  if (!path_ || failed_ || kept_ == font.bytes()) return;
  // Written beside the file and renamed over it, so a reader never sees half a font.
  const std::filesystem::path path(*path_);
  const std::string partial = *path_ + ".partial";
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.bytes().data()), font.bytes().size());
    // Flushing first brings out write errors before the rename; a file that did not open fails
    // here too.
    if (out.flush()) std::filesystem::rename(partial, path, error);
    else error = std::make_error_code(std::errc::io_error);
  }
  if (error) {
    std::filesystem::remove(partial, error);
    std::fprintf(stderr, "mode13: cannot keep the text font in %s\n", path_->c_str());
    failed_ = true;
    return;
  }
  kept_ = font.bytes();
}

}  // namespace pc
