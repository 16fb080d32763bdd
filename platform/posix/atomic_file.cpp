#include "platform/posix/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/posix/unfinished_files.h"

namespace pc {
namespace {

// Room for the dot, the random part and its dot within a name of at most 255 bytes.
constexpr std::size_t maxNameKept = 240;

// Unpredictable where the system offers it; unique among this process's names anyway.
// Not mkstemp: its files are 0600, and captures and recordings are the user's ordinary
// files, made with the umask's permissions.
std::string randomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
#ifdef __EMSCRIPTEN__
  if (getentropy(&bits, sizeof bits) != 0)  // the browser's C library has no getrandom
#else
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
#endif
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  bits ^= static_cast<std::uint64_t>(getpid()) << 40 ^ counter.fetch_add(1);
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i, bits /= 36) suffix += digits[bits % 36];
  return suffix;
}

std::string temporaryName(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name.substr(0, maxNameKept) + "." + randomSuffix();
}

// Renames without replacing: EEXIST where `to` names anything, a link included. Where the
// file system cannot refuse to replace in a rename, a hard link does the same.
#ifdef RENAME_NOREPLACE
int renameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (link(from, to) != 0) return errno;
  unlink(from);
  return 0;
}
#else
// The browser's file system has neither, and belongs to this one process: nothing can
// come between the look and the rename.
int renameNoReplace(const char* from, const char* to) {
  struct stat existing;
  if (lstat(to, &existing) == 0) return EEXIST;
  return rename(from, to) == 0 ? 0 : errno;
}
#endif

// What would make the rename into place fail, found before anything is written: a name
// longer than its folder takes, a folder in its place, or another user's file in a
// folder where only a file's owner may replace it (sticky, as /tmp). 0 when none.
int replaceError(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameLength > static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX)) return ENAMETOOLONG;
  struct stat target {};
  if (lstat(path.c_str(), &target) != 0) return 0;
  if (S_ISDIR(target.st_mode)) return EISDIR;
  struct stat place {};
  const uid_t user = geteuid();
  if (stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) && user != 0 &&
      target.st_uid != user && place.st_uid != user)
    return EPERM;
  return 0;
}

// The temporary file created and noted for the signal handlers with every signal held, so
// that no handler ends the process between the two and leaves it behind.
int createNoted(const std::string& temporary, int& slot) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const int descriptor =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  const int error = errno;
  if (descriptor >= 0) slot = noteUnfinishedFile(temporary.c_str());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return descriptor;
}

}  // namespace

FileName::FileName(std::string path) : stem_(std::move(path)) {}

FileName FileName::numbered(std::string folder, std::string stem, std::string suffix) {
  FileName name;
  name.numbered_ = true;
  name.folder_ = std::move(folder);
  name.stem_ = std::move(stem);
  name.suffix_ = std::move(suffix);
  return name;
}

std::string FileName::path() const {
  if (!numbered_) return stem_;
  for (unsigned number = 1;; ++number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", number);
    std::string path = folder_ + "/" + stem_ + digits + suffix_;
    struct stat found {};
    if (lstat(path.c_str(), &found) != 0) return path;  // free, or an error that opening names
  }
}

AtomicFile::AtomicFile(FileName name, Durability durability)
    : name_(std::move(name)), path_(name_.path()), durability_(durability) {
  if (!name_.numbered())
    if (const int error = replaceError(path_)) fail(error);
  // O_EXCL and O_NOFOLLOW: a name someone else made, a link above all, is never opened.
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = temporaryName(path_);
    descriptor_ = createNoted(temporary_, unfinishedSlot_);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0) {
    temporary_.clear();
    fail(errno);
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  forgetTemporary();
}

void AtomicFile::forgetTemporary() {
  temporary_.clear();
  forgetUnfinishedFile(unfinishedSlot_);
  unfinishedSlot_ = -1;
}

void AtomicFile::fail(int error) {
  discard();
  throw AtomicFileError(path_ + ": " + std::strerror(error));
}

void AtomicFile::write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail(errno);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void AtomicFile::commit() {
  if (durability_ == Durability::synced && fsync(descriptor_) != 0) fail(errno);
  const int closed = close(descriptor_);
  descriptor_ = -1;
  if (closed != 0) fail(errno);
  if (name_.numbered()) placeInSeries();
  else if (rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
  forgetTemporary();
}

// The number meant may have been taken since: then the next free one.
void AtomicFile::placeInSeries() {
  for (;;) {
    const int error = renameNoReplace(temporary_.c_str(), path_.c_str());
    if (error == 0) return;
    if (error != EEXIST) fail(error);
    path_ = name_.path();
  }
}

std::string writeFileAtomically(const FileName& name, std::string_view bytes,
                                AtomicFile::Durability durability) {
  AtomicFile file(name, durability);
  file.write(bytes.data(), bytes.size());
  file.commit();
  return file.path();
}

}  // namespace pc
