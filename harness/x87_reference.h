#pragma once

// The x87 as the reference for the portable extended type (x86-64 only): the fields of a
// long double, and every operation of the type twice, once portable and once on the x87 in
// the current rounding mode. Each result is given as extended fields so that one comparison
// of bits serves them all: a float's, an int32's or a bool's bits in the low bits of the
// significand, a double's in all of it. The x87's operands are loaded from volatile memory
// and its result stored to it, so that no compiler folds or moves the operation past a
// change of the rounding mode.

#if defined(__x86_64__)

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstring>

#include "engine/portable_extended.h"

namespace mode13::test {

inline long double longDoubleOf(PortableExtended a) {
  long double x = 0;
  std::memcpy(&x, &a.significand, sizeof a.significand);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &a.signExponent, sizeof a.signExponent);
  return x;
}

inline PortableExtended fieldsOf(long double x) {
  PortableExtended a;
  std::memcpy(&a.significand, &x, sizeof a.significand);
  std::memcpy(&a.signExponent, reinterpret_cast<const char*>(&x) + 8, sizeof a.signExponent);
  return a;
}

inline int fenvRounding(Rounding rounding) {
  return rounding == Rounding::toNearestEven ? FE_TONEAREST : FE_TOWARDZERO;
}

// What an operation reads: two extended operands, one, or, for a conversion to extended, a
// float's or an int32's bits in the low 32 bits of the first operand's significand, a
// double's or an int64's in all 64.
enum class Operands : std::uint8_t {
  extendedPair,
  extended,
  floatBits,
  doubleBits,
  int32Bits,
  int64Bits
};

struct CheckedOperation {
  const char* name;
  Operands operands;
  bool givesExtended;
  PortableExtended (*portable)(PortableExtended a, PortableExtended b, Rounding rounding);
  PortableExtended (*x87)(PortableExtended a, PortableExtended b);  // in the current mode
};

namespace x87 {

inline long double loaded(PortableExtended a) {
  const volatile long double x = longDoubleOf(a);
  return x;
}

inline PortableExtended stored(long double x) {
  const volatile long double result = x;
  return fieldsOf(result);
}

template <typename T>
PortableExtended inLowBits(T value) {
  static_assert(sizeof(T) <= sizeof(std::uint64_t));
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return {bits, 0};
}

template <typename T>
T fromLowBits(PortableExtended a) {
  T value;
  std::memcpy(&value, &a.significand, sizeof value);
  return value;
}

template <typename T>
PortableExtended loadedFrom(PortableExtended a) {
  const volatile T value = fromLowBits<T>(a);
  return stored(value);
}

template <typename T>
PortableExtended storedAs(long double x) {
  const volatile T value = static_cast<T>(x);
  return inLowBits<T>(value);
}

inline long double squareRoot(long double x) {
  __asm__ volatile("fsqrt" : "+t"(x));
  return x;
}

inline std::int32_t toInt32(long double x) {
  std::int32_t result;
  __asm__ volatile("fistpl %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

}  // namespace x87

using A = PortableExtended;  // the operations' operands, in the table below

inline constexpr CheckedOperation checkedOperations[] = {
    {"add", Operands::extendedPair, true, add,
     [](A a, A b) { return x87::stored(x87::loaded(a) + x87::loaded(b)); }},
    {"subtract", Operands::extendedPair, true, subtract,
     [](A a, A b) { return x87::stored(x87::loaded(a) - x87::loaded(b)); }},
    {"multiply", Operands::extendedPair, true, multiply,
     [](A a, A b) { return x87::stored(x87::loaded(a) * x87::loaded(b)); }},
    {"divide", Operands::extendedPair, true, divide,
     [](A a, A b) { return x87::stored(x87::loaded(a) / x87::loaded(b)); }},
    {"isLess", Operands::extendedPair, false,
     [](A a, A b, Rounding) { return x87::inLowBits(isLess(a, b)); },
     [](A a, A b) { return x87::inLowBits(x87::loaded(a) < x87::loaded(b)); }},
    {"isEqual", Operands::extendedPair, false,
     [](A a, A b, Rounding) { return x87::inLowBits(isEqual(a, b)); },
     [](A a, A b) { return x87::inLowBits(x87::loaded(a) == x87::loaded(b)); }},
    {"squareRoot", Operands::extended, true, [](A a, A, Rounding r) { return squareRoot(a, r); },
     [](A a, A) { return x87::stored(x87::squareRoot(x87::loaded(a))); }},
    {"negate", Operands::extended, true, [](A a, A, Rounding) { return negate(a); },
     [](A a, A) { return x87::stored(-x87::loaded(a)); }},
    {"toFloat", Operands::extended, false,
     [](A a, A, Rounding r) { return x87::inLowBits(toFloat(a, r)); },
     [](A a, A) { return x87::storedAs<float>(x87::loaded(a)); }},
    {"toDouble", Operands::extended, false,
     [](A a, A, Rounding r) { return x87::inLowBits(toDouble(a, r)); },
     [](A a, A) { return x87::storedAs<double>(x87::loaded(a)); }},
    {"toInt32", Operands::extended, false,
     [](A a, A, Rounding r) { return x87::inLowBits(toInt32(a, r)); },
     [](A a, A) { return x87::inLowBits(x87::toInt32(x87::loaded(a))); }},
    {"extendedFromFloat", Operands::floatBits, true,
     [](A a, A, Rounding) { return extendedFromFloat(x87::fromLowBits<float>(a)); },
     [](A a, A) { return x87::loadedFrom<float>(a); }},
    {"extendedFromDouble", Operands::doubleBits, true,
     [](A a, A, Rounding) { return extendedFromDouble(x87::fromLowBits<double>(a)); },
     [](A a, A) { return x87::loadedFrom<double>(a); }},
    {"extendedFromInt32", Operands::int32Bits, true,
     [](A a, A, Rounding) { return extendedFromInt32(x87::fromLowBits<std::int32_t>(a)); },
     [](A a, A) { return x87::loadedFrom<std::int32_t>(a); }},
    {"extendedFromInt64", Operands::int64Bits, true,
     [](A a, A, Rounding) { return extendedFromInt64(x87::fromLowBits<std::int64_t>(a)); },
     [](A a, A) { return x87::loadedFrom<std::int64_t>(a); }},
};

inline bool sameFields(PortableExtended a, PortableExtended b) {
  return a.significand == b.significand && a.signExponent == b.signExponent;
}

}  // namespace mode13::test

#endif
