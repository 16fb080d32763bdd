#include "platform/posix/font_state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/posix/atomic_file.h"

namespace pc {
namespace {

const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// The folder and those missing above it are made private to the user, as XDG asks of
// state folders. What keeps one from being made, saying which (a read-only home), or
// nothing.
std::optional<std::string> createPrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    if (mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const int error = errno;
    // The browser's file system refuses its root with EINVAL rather than EEXIST.
    struct stat existing;
    if (stat(made.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) continue;
    return "cannot create the folder '" + made.string() + "': " + std::strerror(error);
  }
  return std::nullopt;
}

bool readWhole(int descriptor, FontMemory::Bytes& bytes) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(descriptor, bytes.data() + got, bytes.size() - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  char past;
  return read(descriptor, &past, 1) == 0;
}

}  // namespace

std::optional<std::string> FontStateFile::defaultPath() {
  std::string folder;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    folder = state;
  else if (const char* home = std::getenv("HOME"); home && *home == '/')  // as XDG_STATE_HOME
    folder = std::string(home) + "/.local/state";
  else
    return std::nullopt;
  return folder + "/mode13/font-memory.bin";
}

void FontStateFile::restore(FontMemory& font) {
  kept_ = font.bytes();  // without a usable file, the adapter starts with the built-in font
  if (!path_) return;
  // Looked at before it is opened, and opened so that it can neither block nor lead
  // elsewhere: a FIFO, a device or a link put in its place is left alone.
  struct stat seen {};
  if (lstat(path_->c_str(), &seen) != 0) return;  // none yet
  if (S_ISREG(seen.st_mode)) {
    const int descriptor = open(path_->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return;
    const bool regular = fstat(descriptor, &seen) == 0 && S_ISREG(seen.st_mode);
    FontMemory::Bytes bytes;
    const bool whole = regular && readWhole(descriptor, bytes);
    close(descriptor);
    if (whole) {
      font.setBytes(bytes);
      kept_ = bytes;
    }
    if (regular) return;
  }
  std::fprintf(stderr, "mode13: %s is %s: the text font is neither taken from it nor kept in it\n",
               path_->c_str(), kindOfFile(seen.st_mode));
  failed_ = true;
}

void FontStateFile::keep(const FontMemory& font) {
  if (!path_ || failed_ || kept_ == font.bytes()) return;
  if (const auto error = createPrivateFolders(std::filesystem::path(*path_).parent_path())) {
    std::fprintf(stderr, "mode13: cannot keep the text font: %s\n", error->c_str());
    failed_ = true;
    return;
  }
  const auto& bytes = font.bytes();
  try {
    writeFileAtomically(*path_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                        AtomicFile::Durability::synced);
  } catch (const AtomicFileError& error) {
    std::fprintf(stderr, "mode13: cannot keep the text font: %s\n", error.what());
    failed_ = true;
    return;
  }
  kept_ = bytes;
}

}  // namespace pc
