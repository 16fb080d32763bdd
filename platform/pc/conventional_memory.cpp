/*
 * Keeps a byte budget over real heap blocks: allocate charges the rounded size and release refunds
 * it.
 */
#include "platform/pc/conventional_memory.h"

namespace pc {
namespace {
// The DOS allocator hands out whole paragraphs of 16 bytes.
std::size_t paragraphs(std::size_t bytes) { return (bytes + 15) / 16 * 16; }
}  // namespace

void* ConventionalMemory::allocate(std::size_t bytes) {
  const std::size_t size = paragraphs(bytes);
  if (size > free_) return nullptr;
  auto block = std::make_unique<unsigned char[]>(size);
  // Taken before the move below leaves `block` empty.
  void* address = block.get();
  blocks_.emplace(address, Block{std::move(block), size});
  free_ -= size;
  return address;
}

void ConventionalMemory::release(void* block) {
  const auto found = blocks_.find(block);
  // An address absent from the map, null included, changes nothing.
  if (found == blocks_.end()) return;
  free_ += found->second.size;
  blocks_.erase(found);
}

}  // namespace pc
