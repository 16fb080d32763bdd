/*
 * Keeps paths in static slots that ordinary code claims and releases through atomic flags, so that
 * a signal handler can walk them without a lock.
 */
#include "platform/posix/unfinished_files.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>

namespace pc {
namespace {

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> named{false};  // the path is whole: a handler may remove it
  char path[4096];
};

Slot slots[8];

}  // namespace

int noteUnfinishedFile(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= sizeof slots[0].path) return -1;
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
    bool free = false;
    if (!slots[i].taken.compare_exchange_strong(free, true)) continue;
    std::memcpy(slots[i].path, path, length + 1);
    // Set only after the copy, so a handler that interrupts the memcpy skips a half-written path.
    slots[i].named.store(true);
    return i;
  }
  return -1;
}

void forgetUnfinishedFile(int slot) {
  if (slot < 0) return;
  // Cleared before taken, so the slot cannot be claimed and rewritten while it still counts as
  // named.
  slots[slot].named.store(false);
  slots[slot].taken.store(false);
}

void removeUnfinishedFiles() {
  for (Slot& slot : slots)
    if (slot.named.load()) unlink(slot.path);
}

}  // namespace pc
