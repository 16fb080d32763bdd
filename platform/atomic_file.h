#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pc {

// "path: reason", for a file that could not be written.
class AtomicFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that appears whole or not at all. The bytes go to a new file of a unique name
// in the same folder (".<name>.<random>", created afresh, never through a link), and
// commit() renames it over the path: a reader sees the old file or the new one, never a
// part, and of several writers the last to commit wins. Without commit() the temporary
// file is removed. Every error throws AtomicFileError naming the path.
class AtomicFile {
 public:
  enum class Durability {
    cached,  // the rename may reach the disk before the bytes do
    synced,  // the bytes are on the disk before the rename (fsync)
  };

  explicit AtomicFile(std::string path, Durability durability = Durability::cached);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(const void* data, std::size_t size);
  void commit();

  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void fail(int error);
  void discard();

  std::string path_;
  std::string temporary_;
  Durability durability_;
  int descriptor_ = -1;
};

// The whole file at once, through an AtomicFile.
void writeFileAtomically(const std::string& path, std::string_view bytes,
                         AtomicFile::Durability durability = AtomicFile::Durability::cached);

}  // namespace pc
