// The portable extended type against the x87, bit for bit, in both of the programs' rounding
// modes: every operation on a table of hard cases and on a few million random operands. On
// other processors only the values written out by hand below are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/portable_extended.h"
#include "harness/engine_harness.h"
#include "harness/x87_reference.h"

namespace mode13::test {

#if defined(__x86_64__)
// The operation's name in a parameterized test's name and messages.
void PrintTo(const CheckedOperation& operation, std::ostream* out) { *out << operation.name; }
#endif

namespace {

constexpr std::uint16_t bias = 16383;
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

// sign * significand * 2^(exponent - 63), a normal value.
constexpr PortableExtended normal(bool negative, std::int32_t exponent, std::uint64_t significand) {
  return {significand, std::uint16_t((negative ? 0x8000 : 0) | (exponent + bias))};
}

constexpr PortableExtended power(std::int32_t exponent) {
  return normal(false, exponent, integerBit);
}

std::string fields(PortableExtended a) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", a.signExponent,
                static_cast<unsigned long long>(a.significand));
  return text;
}

constexpr PortableExtended one = power(0);
constexpr PortableExtended three = normal(false, 1, 0xC000000000000000);
constexpr PortableExtended largest = {~std::uint64_t{0}, 0x7FFE};
constexpr PortableExtended infinity = {integerBit, 0x7FFF};
constexpr PortableExtended realIndefinite = {0xC000000000000000, 0xFFFF};
constexpr PortableExtended justBelowOne = normal(false, -1, ~std::uint64_t{0});

// Worked out by hand, so that a processor without an x87 checks something too.
TEST(PortableExtended, GivesValuesWorkedOutByHand) {
  struct Case {
    const char* what;
    PortableExtended toNearest, towardZero;
    PortableExtended (*operation)(Rounding);
  };
  const Case cases[] = {
      {"1/3", normal(false, -2, 0xAAAAAAAAAAAAAAAB), normal(false, -2, 0xAAAAAAAAAAAAAAAA),
       [](Rounding r) { return divide(one, three, r); }},
      {"-2/3", normal(true, -1, 0xAAAAAAAAAAAAAAAB), normal(true, -1, 0xAAAAAAAAAAAAAAAA),
       [](Rounding r) { return divide(extendedFromInt32(-2), three, r); }},
      {"3 * (1/3)", one, justBelowOne,
       [](Rounding r) { return multiply(three, divide(one, three, r), r); }},
      {"sqrt 2", normal(false, 0, 0xB504F333F9DE6484), normal(false, 0, 0xB504F333F9DE6484),
       [](Rounding r) { return squareRoot(extendedFromInt32(2), r); }},
      {"1 + 2^-64, a tie to the even 1", one, one,
       [](Rounding r) { return add(one, power(-64), r); }},
      {"1 - 2^-1000", one, justBelowOne, [](Rounding r) { return subtract(one, power(-1000), r); }},
      {"0.1 as a double", normal(false, -4, 0xCCCCCCCCCCCCD000),
       normal(false, -4, 0xCCCCCCCCCCCCD000), [](Rounding) { return extendedFromDouble(0.1); }},
      {"largest * 2", infinity, largest, [](Rounding r) { return multiply(largest, power(1), r); }},
      {"smallest normal * 3/4", {0x6000000000000000, 0}, {0x6000000000000000, 0},
       [](Rounding r) { return multiply(power(-16382), normal(false, -1, 3ull << 62), r); }},
      {"x - x", {0, 0}, {0, 0}, [](Rounding r) { return subtract(three, three, r); }},
      {"infinity - infinity", realIndefinite, realIndefinite,
       [](Rounding r) { return subtract(infinity, infinity, r); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fields(c.operation(Rounding::toNearestEven)), fields(c.toNearest)) << c.what;
    EXPECT_EQ(fields(c.operation(Rounding::towardZero)), fields(c.towardZero)) << c.what;
  }
  const PortableExtended third = divide(one, three, Rounding::toNearestEven);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(toFloat(third, Rounding::toNearestEven)), 0x3EAAAAABu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(toFloat(third, Rounding::towardZero)), 0x3EAAAAAAu);
  const PortableExtended justBelowTop = normal(false, 30, 0xFFFFFFFF00000000);  // 2^31 - 0.5
  EXPECT_EQ(toInt32(justBelowTop, Rounding::toNearestEven), INT32_MIN);
  EXPECT_EQ(toInt32(justBelowTop, Rounding::towardZero), INT32_MAX);
  EXPECT_EQ(toInt32(normal(true, 1, 0xA000000000000000), Rounding::toNearestEven), -2);  // -2.5
  EXPECT_TRUE(isEqual(extendedFromDouble(0.0), extendedFromDouble(-0.0)));
  EXPECT_TRUE(isLess(extendedFromDouble(-0.0), third));
}

#if defined(__x86_64__)

constexpr Rounding roundings[] = {Rounding::toNearestEven, Rounding::towardZero};

constexpr PortableExtended zero = {0, 0}, negativeZero = {0, 0x8000};
constexpr PortableExtended smallestNormal = power(-16382);
constexpr PortableExtended smallestDenormal = {1, 0}, largestDenormal = {~std::uint64_t{0} >> 1, 0};
constexpr PortableExtended pseudoDenormal = {integerBit, 0};  // as the x87 reads, never writes
constexpr PortableExtended justAboveOne = normal(false, 0, integerBit | 1);
constexpr PortableExtended largestSignificand = normal(false, 0, ~std::uint64_t{0});

constexpr PortableExtended negated(PortableExtended a) {
  return {a.significand, std::uint16_t(a.signExponent ^ 0x8000)};
}

constexpr PortableExtended quietNaN(std::uint64_t payload, bool negative = false) {
  return {0xC000000000000000 | payload, std::uint16_t(negative ? 0xFFFF : 0x7FFF)};
}

constexpr PortableExtended signalingNaN(std::uint64_t payload, bool negative = false) {
  return {integerBit | payload, std::uint16_t(negative ? 0xFFFF : 0x7FFF)};
}

struct OperandPair {
  PortableExtended a, b;
};

// Each list runs through every operation that reads its operands.
const std::vector<OperandPair> hardPairs = {
    // Sums at, just above and just below half of the last bit; far apart; cancelling.
    {one, power(-64)}, {justAboveOne, power(-64)}, {one, normal(false, -64, integerBit | 1)},
    {one, normal(false, -65, ~std::uint64_t{0})}, {one, power(-1000)}, {one, negated(power(-1000))},
    {one, negated(power(-64))}, {one, negated(power(-65))}, {justBelowOne, power(-65)},
    {one, negated(normal(false, -66, 0xC000000000000000))}, {justAboveOne, negated(one)},
    {three, three}, {three, negated(three)}, {one, three}, {extendedFromInt32(6), three},
    // Signed zeros, infinities and what is invalid.
    {zero, zero}, {zero, negativeZero}, {negativeZero, zero}, {negativeZero, negativeZero},
    {one, zero}, {negativeZero, three}, {infinity, infinity}, {infinity, negated(infinity)},
    {infinity, zero}, {zero, infinity}, {one, infinity}, {negated(infinity), one},
    // The largest exponents: overflow, and the tie just below it.
    {largest, largest}, {largest, negated(largest)}, {largest, power(16383 - 64)},
    {largest, power(16383 - 65)}, {power(8192), power(8192)}, {largest, smallestDenormal},
    // The smallest: denormal results, exact and rounded, and their ties.
    {smallestNormal, negated(smallestDenormal)}, {largestDenormal, smallestDenormal},
    {smallestDenormal, smallestDenormal}, {smallestDenormal, power(-1)},
    {smallestDenormal, power(1)}, {smallestDenormal, normal(false, -1, 0xC000000000000000)},
    {smallestNormal, power(-1)}, {power(-8191), power(-8191)}, {power(-8200), largestSignificand},
    {one, largest}, {smallestDenormal, largest}, {pseudoDenormal, one},
    {pseudoDenormal, smallestNormal}, {negated(smallestDenormal), zero},
    // A product whose last bit is shifted off on the way to a denormal, past a tie.
    {normal(false, -8192, integerBit | 1), normal(false, -8192, integerBit | 1)},
    // Products and quotients that need every bit.
    {justAboveOne, justAboveOne}, {largestSignificand, largestSignificand},
    {one, largestSignificand}, {largestSignificand, justAboveOne},
    // NaNs: one propagates quieted; of two, the larger significand, else the positive one.
    {quietNaN(1), one}, {one, signalingNaN(1)}, {quietNaN(1), signalingNaN(0x3FFFFFFFFFFFFFFF)},
    {signalingNaN(0x3FFFFFFFFFFFFFFF), quietNaN(1)}, {quietNaN(5, true), quietNaN(1)},
    {quietNaN(1), quietNaN(1, true)}, {quietNaN(1, true), quietNaN(1)},
    {signalingNaN(3), signalingNaN(7, true)}, {realIndefinite, quietNaN(0)},
    {infinity, signalingNaN(2, true)},
};

const std::vector<PortableExtended> hardSingles = {
    zero, negativeZero, one, negated(one), infinity, negated(infinity), quietNaN(0x123),
    signalingNaN(1), signalingNaN(0x3FFFFFFFFFFFFFFF, true), realIndefinite,
    // Roots: exact, of either exponent parity, at the ends of the range, of a negative.
    extendedFromInt32(2), extendedFromInt32(4), power(-1), power(-2), justAboveOne,
    largestSignificand, largest, smallestNormal, smallestDenormal, largestDenormal, pseudoDenormal,
    negated(smallestDenormal),
    // Stores to float: ties to even either way, the overflow tie, the denormals and their ties.
    normal(false, 0, integerBit | 1ull << 39), normal(false, 0, integerBit | 3ull << 39),
    normal(false, 0, integerBit | 1ull << 39 | 1), normal(false, 127, 0xFFFFFF0000000000),
    normal(false, 127, 0xFFFFFF8000000000), normal(true, 127, 0xFFFFFF7FFFFFFFFF), power(128),
    power(-149), power(-150), normal(false, -150, integerBit | 1),
    normal(true, -150, 0xC000000000000000), normal(false, -127, 0xFFFFFF0000000000), power(-126),
    power(-200),
    // To double: likewise.
    normal(false, 0, integerBit | 1ull << 10), normal(false, 0, integerBit | 3ull << 10),
    normal(false, 1023, 0xFFFFFFFFFFFFFC00), normal(false, 1023, 0xFFFFFFFFFFFFFBFF), power(1024),
    power(-1074), power(-1075), normal(true, -1075, integerBit | 1),
    normal(false, -1023, 0xFFFFFFFFFFFFF800),
    // To int32: halves, and at and just outside the ends of the range.
    normal(false, -1, integerBit | 1), normal(false, 0, 0xC000000000000000),
    normal(false, 1, 0xA000000000000000), normal(true, 1, 0xA000000000000000), negated(power(-1)),
    normal(false, 30, 0xFFFFFFFF00000000), normal(false, 30, 0xFFFFFFFF80000000),
    normal(false, 30, 0xFFFFFFFE80000000), normal(false, 30, 0xFFFFFFFE00000000), power(31),
    normal(true, 31, integerBit), normal(true, 31, 0x8000000080000000),
    normal(true, 30, 0xFFFFFFFF00000000), normal(true, 31, 0x8000000100000000),
    normal(true, 31, 0x8000000040000000), power(62),
};

// Signed zeros, the ends of the denormals and of the normals, infinities, NaNs quiet and
// signaling, and one just above 1.
const std::vector<std::uint64_t> hardFloatBits = {
    0, 0x80000000, 1, 0x807FFFFF, 0x00800000, 0x7F7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000,
    0x7F800001, 0xFFBFFFFF, 0x3F800001,
};

const std::vector<std::uint64_t> hardDoubleBits = {
    0, 0x8000000000000000, 1, 0x800FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF,
    0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0x7FF0000000000001,
    0xFFF7FFFFFFFFFFFF, 0x3FF0000000000001,
};

const std::vector<std::uint64_t> hardInt32Bits = {
    0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x40000001,
};

const std::vector<std::uint64_t> hardInt64Bits = {
    0, 1, ~std::uint64_t{0}, 0x7FFFFFFFFFFFFFFF, integerBit, 0x4000000000000001, 0xFFDFFFFFFFFFFFFF,
};

std::vector<OperandPair> inFirstOperand(const std::vector<std::uint64_t>& bits) {
  std::vector<OperandPair> pairs;
  for (const std::uint64_t b : bits) pairs.push_back({{b, 0}, zero});
  return pairs;
}

std::vector<OperandPair> hardCases(Operands operands) {
  std::vector<OperandPair> pairs;
  switch (operands) {
    case Operands::extendedPair: return hardPairs;
    case Operands::extended:
      for (const PortableExtended a : hardSingles) pairs.push_back({a, zero});
      return pairs;
    case Operands::floatBits: return inFirstOperand(hardFloatBits);
    case Operands::doubleBits: return inFirstOperand(hardDoubleBits);
    case Operands::int32Bits: return inFirstOperand(hardInt32Bits);
    case Operands::int64Bits: return inFirstOperand(hardInt64Bits);
  }
  return pairs;
}

// Random operands, from a mix: floats' and doubles' bit patterns converted; extended values
// with exponents near the middle, across the float and double ranges, anywhere, and at the
// ends (denormals among them), whose significands are random, cut short (so that a rounding
// often lands on a tie), runs of ones (carries) or leading zeros after the integer bit;
// special values; and results of earlier operations. A pair's exponents are near each other
// half of the time.
class OperandSource {
 public:
  OperandSource() = default;

  OperandPair next(Operands operands) {
    switch (operands) {
      case Operands::extendedPair: return pair();
      case Operands::extended: return {extended(), zero};
      case Operands::floatBits: return {{bits() >> 32, 0}, zero};
      case Operands::doubleBits: return {{bits(), 0}, zero};
      case Operands::int32Bits:
        return {{std::uint32_t(std::int32_t(bits()) >> between(0, 31)), 0}, zero};
      case Operands::int64Bits:
        return {{std::uint64_t(std::int64_t(bits()) >> between(0, 63)), 0}, zero};
    }
    return {zero, zero};
  }

  void remember(PortableExtended result) { earlier_[next_++ % earlierCount] = result; }

 private:
  static constexpr std::size_t earlierCount = 64;

  // splitmix64: a fixed sequence, and cheap next to the operations it feeds.
  std::uint64_t bits() {
    std::uint64_t z = state_ += 0x9E3779B97F4A7C15;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  std::int32_t between(std::int32_t low, std::int32_t high) {
    const std::uint64_t span = std::uint64_t(high - low) + 1;
    return low + std::int32_t((bits() >> 32) * span >> 32);
  }
  std::uint16_t sign() { return between(0, 1) ? 0x8000 : 0; }

  OperandPair pair() {
    const PortableExtended a = extended();
    const std::int32_t exponent = a.signExponent & 0x7FFF;
    switch (between(0, 9)) {
      case 0: return {a, between(0, 1) ? a : negated(a)};
      case 1:
      case 2:
      case 3:
      case 4:
        if (exponent != 0x7FFF)
          return {a,
                  {significand(),
                   std::uint16_t(sign() | std::clamp(exponent + between(-70, 70), 1, 0x7FFE))}};
        [[fallthrough]];
      default: return {a, extended()};
    }
  }

  PortableExtended extended() {
    switch (between(0, 9)) {
      case 0:
      case 1: return extendedFromFloat(std::bit_cast<float>(std::uint32_t(bits())));
      case 2:
      case 3: return extendedFromDouble(std::bit_cast<double>(bits()));
      case 4: return special();
      case 5: return earlier_[between(0, earlierCount - 1)];
      default: {
        const std::int32_t exponent = biasedExponent();
        const std::uint64_t s = significand();
        return {exponent == 0 ? s >> between(1, 63) : s, std::uint16_t(sign() | exponent)};
      }
    }
  }

  std::int32_t biasedExponent() {
    switch (between(0, 4)) {
      case 0: return bias + between(-80, 80);
      case 1: return bias + between(-160, 140);
      case 2: return bias + between(-1100, 1050);
      case 3: return between(0, 0x7FFE);
      default: return between(0, 1) ? between(0, 70) : between(0x7FFE - 70, 0x7FFE);
    }
  }

  std::uint64_t significand() {
    switch (between(0, 3)) {
      case 0: return integerBit | bits();
      case 1:
        return integerBit | (bits() & ~(~std::uint64_t{0} >> between(1, 63))) |
               (between(0, 3) == 0);
      case 2:
        return integerBit |
               ((~std::uint64_t{0} >> between(1, 63)) ^ std::uint64_t{1} << between(0, 62));
      default: return integerBit | bits() >> between(1, 63);
    }
  }

  PortableExtended special() {
    switch (between(0, 6)) {
      case 0: return {0, sign()};
      case 1: return {integerBit, std::uint16_t(sign() | 0x7FFF)};
      case 2: return {integerBit | bits() | std::uint64_t{1} << 62, std::uint16_t(sign() | 0x7FFF)};
      case 3: return {(integerBit | bits() >> 2) + 1, std::uint16_t(sign() | 0x7FFF)};  // signaling
      case 4: return {between(0, 1) ? std::uint64_t{1} : ~std::uint64_t{0} >> 1, sign()};
      case 5: return {~std::uint64_t{0}, std::uint16_t(sign() | 0x7FFE)};
      default: return {integerBit, std::uint16_t(sign() | 1)};
    }
  }

  std::uint64_t state_ = 20260101;
  PortableExtended earlier_[earlierCount] = {};
  std::size_t next_ = 0;
};

std::string describe(const CheckedOperation& operation, Rounding rounding,
                     const OperandPair& operands, PortableExtended portable, PortableExtended x87) {
  return std::string(operation.name) +
         (rounding == Rounding::toNearestEven ? " to nearest" : " toward zero") + " of " +
         fields(operands.a) + ", " + fields(operands.b) + ": portable " + fields(portable) +
         ", x87 " + fields(x87);
}

class AgainstTheX87 : public ::testing::TestWithParam<CheckedOperation> {};

TEST_P(AgainstTheX87, GivesTheHardCasesBitForBit) {
  const CheckedOperation& operation = GetParam();
  for (const Rounding rounding : roundings) {
    const ProcessorRoundingMode mode(fenvRounding(rounding));
    for (const OperandPair& operands : hardCases(operation.operands)) {
      const PortableExtended portable = operation.portable(operands.a, operands.b, rounding);
      const PortableExtended x87 = operation.x87(operands.a, operands.b);
      EXPECT_TRUE(sameFields(portable, x87))
          << describe(operation, rounding, operands, portable, x87);
    }
  }
}

TEST_P(AgainstTheX87, GivesRandomOperandsBitForBit) {
  constexpr int count = 2'000'000;
  const CheckedOperation& operation = GetParam();
  for (const Rounding rounding : roundings) {
    const ProcessorRoundingMode mode(fenvRounding(rounding));
    OperandSource source;
    for (int i = 0; i < count; ++i) {
      const OperandPair operands = source.next(operation.operands);
      const PortableExtended portable = operation.portable(operands.a, operands.b, rounding);
      const PortableExtended x87 = operation.x87(operands.a, operands.b);
      ASSERT_TRUE(sameFields(portable, x87))
          << describe(operation, rounding, operands, portable, x87);
      if (operation.givesExtended) source.remember(x87);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachOperation, AgainstTheX87, ::testing::ValuesIn(checkedOperations),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace mode13::test
