// Any operands and operation: the roundings toward zero done by hand, with the processor to
// nearest, give the processor's own toward zero. The input is a byte that picks the
// operation, then eight bytes of operands: a double, or two floats (the first in the low
// half), as they lie in memory.

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "harness/rounding_by_hand_reference.h"

using namespace mode13::test;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t operands;
  if (size < 1 + sizeof operands) return 0;
  const HandRoundedOperation& operation =
      handRoundedOperations[data[0] % std::size(handRoundedOperations)];
  std::memcpy(&operands, data + 1, sizeof operands);
  if (twoNaNs(operation, operands)) return 0;

  std::fesetround(FE_TOWARDZERO);
  const std::uint64_t processor = operation.processor(operands);
  std::fesetround(FE_TONEAREST);
  if (operation.byHand(operands) != processor) std::abort();
  return 0;
}
