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

// Where an AtomicFile goes: a path, whose file it replaces, or a numbered series
// `<folder>/<stem>NNN<suffix>`, where it takes the first number that names nothing and
// replaces nothing, so that each of several writers of a series keeps its own file.
class FileName {
 public:
  FileName(std::string path);  // NOLINT(google-explicit-constructor): a path is a name
  FileName(const char* path) : FileName(std::string(path)) {}  // NOLINT(google-explicit-constructor)
  static FileName numbered(std::string folder, std::string stem, std::string suffix);

  bool numbered() const { return numbered_; }
  // The path, or the series' first free one now (from 001): another may take it first.
  std::string path() const;

 private:
  FileName() = default;
  bool numbered_ = false;
  std::string folder_, stem_, suffix_;  // a path is all stem
};

// A file that appears whole or not at all. The bytes go to a new file of a unique name
// in the same folder (".<name>.<random>", created afresh, never through a link), and
// commit() renames it into place: a reader sees the old file or the new one, never a
// part, and of several writers of one path the last to commit wins. Without commit() the
// temporary file is removed, as it is when a signal ends the process at once (EndSignal).
// What would keep the rename from replacing a path (a name too long, a folder there,
// another user's file in a sticky folder) is an error at once. Every error throws
// AtomicFileError naming the path.
class AtomicFile {
 public:
  enum class Durability {
    cached,  // the rename may reach the disk before the bytes do
    synced,  // the bytes are on the disk before the rename (fsync)
  };

  explicit AtomicFile(FileName name, Durability durability = Durability::cached);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(const void* data, std::size_t size);
  void commit();

  // The path the file has once committed; before, where it is meant to go.
  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void fail(int error);
  void discard();
  void forgetTemporary();
  void placeInSeries();

  FileName name_;
  std::string path_;
  std::string temporary_;
  int unfinishedSlot_ = -1;  // where a process ending at once finds the temporary file
  Durability durability_;
  int descriptor_ = -1;
};

// The whole file at once, through an AtomicFile. Returns the path it was given.
std::string writeFileAtomically(const FileName& name, std::string_view bytes,
                                AtomicFile::Durability durability = AtomicFile::Durability::cached);

}  // namespace pc
