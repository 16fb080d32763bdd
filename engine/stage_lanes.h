#pragma once

#include <cstdint>

// The per-vertex and per-face stages compute in double, two a register (SSE2, which every
// x86-64 processor has) or four (AVX), to the same bits at either width. They start at
// four where the processor and the system run AVX, else at two; tests choose each width.

// The count of doubles a register of the following stage calls: 2 or 4.
std::int32_t stageLaneCount();

// True where the processor has AVX and the system keeps its registers.
bool processorHasAvx();

// The following stage calls compute `lanes` doubles a register: 2, or 4 where the processor
// has AVX. Any other count is refused with false, and the width stays as it was.
bool chooseStageLaneCount(std::int32_t lanes);

// Of a stage's two versions, the one for the chosen width.
template <typename Stage>
Stage atChosenWidth(Stage twoLanes, Stage fourLanes) {
  return stageLaneCount() == 4 ? fourLanes : twoLanes;
}
