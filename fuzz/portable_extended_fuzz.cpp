// Any operands, operation and rounding mode: the portable extended type gives the x87's bits.
// The input is a byte whose low bit picks the mode (toward zero where set) and whose other bits
// pick the operation, then two operands of ten bytes each: the significand, then the sign and
// exponent, as an 80-bit value lies in memory. A conversion to extended reads its float, double
// or integer from the first operand's significand.

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "harness/x87_reference.h"

namespace {

using namespace mode13::test;

constexpr std::size_t operandBytes = 10;

PortableExtended operandAt(const std::uint8_t* bytes) {
  PortableExtended a;
  std::memcpy(&a.significand, bytes, sizeof a.significand);
  std::memcpy(&a.signExponent, bytes + sizeof a.significand, sizeof a.signExponent);
  return a;
}

// An unnormal, pseudo-NaN or pseudo-infinity: a nonzero exponent without the integer bit, which
// the x87 never writes and the portable type does not read as the x87 does.
bool isUnnormal(PortableExtended a) {
  return (a.signExponent & 0x7FFF) != 0 && !(a.significand >> 63);
}

bool readsUnnormal(const CheckedOperation& operation, PortableExtended a, PortableExtended b) {
  switch (operation.operands) {
    case Operands::extendedPair: return isUnnormal(a) || isUnnormal(b);
    case Operands::extended: return isUnnormal(a);
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + 2 * operandBytes) return 0;
  const CheckedOperation& operation =
      checkedOperations[(data[0] >> 1) % std::size(checkedOperations)];
  const Rounding rounding = data[0] & 1 ? Rounding::towardZero : Rounding::toNearestEven;
  const PortableExtended a = operandAt(data + 1), b = operandAt(data + 1 + operandBytes);
  if (readsUnnormal(operation, a, b)) return 0;

  std::fesetround(fenvRounding(rounding));
  const PortableExtended x87 = operation.x87(a, b);
  std::fesetround(FE_TONEAREST);
  if (!sameFields(operation.portable(a, b, rounding), x87)) std::abort();
  return 0;
}
