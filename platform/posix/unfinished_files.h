#pragma once

namespace pc {

// The temporary files being written, kept where a process that must end at once (from a
// signal handler) can still remove them: in a few fixed slots, with no allocation. A
// name too long, or one more than the slots hold, is not kept.
int noteUnfinishedFile(const char* path);  // a slot, or -1
void forgetUnfinishedFile(int slot);       // -1 does nothing
// Removes every file noted and not forgotten. Signal-safe.
void removeUnfinishedFiles();

}  // namespace pc
