#pragma once

#include <cstddef>
#include <map>
#include <memory>

namespace pc {

// The heap a 16-bit program takes its blocks from: what conventional memory leaves it
// (MODE13_MEMORY_KB), not what Linux could give.
class ConventionalMemory {
 public:
  explicit ConventionalMemory(std::size_t capacityBytes) : free_(capacityBytes) {}

  void* allocate(std::size_t bytes);  // nullptr when the heap cannot supply the block
  void release(void* block);

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
  };
  std::size_t free_;
  std::map<void*, Block> blocks_;
};

}  // namespace pc
