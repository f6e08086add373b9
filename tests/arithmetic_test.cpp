// The two arithmetic backends against hand-worked bit patterns, and against
// each other on many random operands chosen to hit the hard cases; the
// flight's fast software arithmetic against the same patterns and against
// the checked one, over the values it claims. Its assertions are active here.
#undef NDEBUG
#include "console/arithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sim/flight_arithmetic.h"

namespace volo {
namespace {

// Takes the sign and exponent word first, though Extended stores the significand first, so that
// constants read in the order that hex() prints. A normal value is significand * 2^(field - 16383
// - 63), where the field is the low 15 bits: X(0x4000, 0xC000000000000000) is 1.5 * 2 = 3.
constexpr Extended X(std::uint16_t sign_exponent, std::uint64_t significand) {
  return Extended{significand, sign_exponent};
}

// The tests compare these strings rather than the numbers, so a failure shows both bit patterns,
// and -0 (8000:...) differs from +0 (0000:...). The text is 4 + 1 + 16 characters plus the
// terminator, which fits the buffer.
std::string hex(const Extended& x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
  return text;
}

std::string hex32(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIX32, bits);
  return text;
}

const char* name(Comparison c) {
  switch (c) {
    case Comparison::less:
      return "less";
    case Comparison::equal:
      return "equal";
    case Comparison::greater:
      return "greater";
  }
  return "?";
}

// The values that the flight's software arithmetic (SoftwareBackend) claims:
// zeros, and values a binade or more away from both ends of the range (it
// has no denormals or infinities, and a result that the checked arithmetic
// rounds up to the smallest normal value was a denormal). The flight's
// values stay far from both ends.
bool flight_value(const Extended& x) {
  // The sign is masked off, so both signs are treated alike. Field 0 passes only as a true zero;
  // kSmallestNormal (field 1) and kMax (field 0x7FFE) are both refused, although they are ordinary
  // finite values.
  const int field = x.sign_exponent & 0x7FFF;
  return field == 0 ? x.significand == 0 : field >= 2 && field <= 0x7FFD;
}

// SoftwareBackend dressed as the checked arithmetic's operation tables, for
// values that it claims.
namespace flight_software {

using B = SoftwareBackend;
constexpr int kBias = 16383;

// The backend's value is the integer sig times 2^exp, so the bias and the 63 places below the
// integer bit both come off the exponent field. For 1 the field is 0x3FFF = 16383, which gives exp
// = -63, and 2^63 * 2^-63 = 1.
B::value from(Extended x) {
  const bool negative = (x.sign_exponent & 0x8000) != 0;
  // A zero has field 0, which the formula below would turn into the exponent -16446. It goes
  // through B::zero instead, which takes the sign, as the tables check signed zeros.
  if (x.significand == 0) return B::zero(negative);
  return {x.significand, (x.sign_exponent & 0x7FFF) - kBias - 63, negative};
}

// The inverse of from(). The exponent must give a field from 1 to 0x7FFE: a negative or larger sum
// would run into the sign bit when it is combined with it. With exp = -62 the field is -62 + 63 +
// 16383 = 0x4000, the binade of 2.
Extended to(B::value v) {
  const std::uint16_t sign = v.negative ? 0x8000 : 0;
  if (v.sig == 0) return X(sign, 0);
  return X(static_cast<std::uint16_t>(sign | (v.exp + 63 + kBias)), v.sig);
}

Extended add(Extended a, Extended b) { return to(B::add(from(a), from(b))); }
Extended subtract(Extended a, Extended b) { return to(B::subtract(from(a), from(b))); }
Extended multiply(Extended a, Extended b) { return to(B::multiply(from(a), from(b))); }
Extended divide(Extended a, Extended b) { return to(B::divide(from(a), from(b))); }
Extended widen(std::uint32_t bits) { return to(B::widen_from(bits)); }
Extended floor(Extended x) { return to(B::floor(from(x))); }
StoreResult store(Extended x) {
  // The fault flag outlives a single call, so it is cleared before the store and read after it.
  // Without this order an overflow in one case could be reported for the next.
  B::clear();
  const std::uint32_t bits = B::store(from(x));
  return {bits, B::faulted()};
}
// Builds a three-way result from two yes-or-no questions; whatever is neither equal nor greater
// counts as less. That holds because the operands are ordered numbers, with no NaN among them.
// Equality is asked first, so that +0 and -0 come out equal.
Comparison compare(Extended a, Extended b) {
  if (B::equal(from(a), from(b))) return Comparison::equal;
  return B::greater(from(a), from(b)) ? Comparison::greater : Comparison::less;
}
// Fills the table's last slot. There is nothing to prepare here, since store() clears the flag
// itself.
void reset() {}

// The initialisers are positional. The four binary operations share one signature, so two of them
// in the wrong order would still compile and would show up only as wrong results.
constexpr ArithmeticOps kOps{add, subtract, multiply, divide, widen, store, floor, compare, reset};

}  // namespace flight_software

// The implementations present on this machine, each checked against the
// same tables; the flight's software arithmetic on the cases whose values it
// claims.
struct Implementation {
  const char* name;
  // Not owned: the tables must outlive the list, which holds for the constant above and for the
  // ones reached through the accessors.
  const ArithmeticOps* ops;
  // When false, claimed() filters the cases, and those outside the implementation's range are
  // passed over without a failure.
  bool whole_range;
};

// Whether a case is one for an implementation: any case for one of the
// whole range, else one whose values the flight's arithmetic claims.
bool claimed(bool whole_range, std::initializer_list<Extended> values) {
  // Callers pass the expected result along with the operands, because a result can leave the range
  // when the operands do not. In 2^16382 * 2 the fields 0x7FFD and 0x4000 are both claimed, but
  // the product has field 0x7FFE and is not.
  return whole_range || std::all_of(values.begin(), values.end(), flight_value);
}

std::vector<Implementation> backends() {
  std::vector<Implementation> list = {{"software", &software_arithmetic(), true},
                                      {"flight software", &flight_software::kOps, false}};
  // A null pointer means that this machine has no such arithmetic. The table tests then run on the
  // two software implementations alone and still pass.
  if (const ArithmeticOps* coprocessor = coprocessor_arithmetic()) {
    list.push_back({"coprocessor", coprocessor, true});
  }
  return list;
}

constexpr Extended kOne = X(0x3FFF, 0x8000000000000000);
constexpr Extended kMinusOne = X(0xBFFF, 0x8000000000000000);
constexpr Extended kHalf = X(0x3FFE, 0x8000000000000000);
constexpr Extended kMinusHalf = X(0xBFFE, 0x8000000000000000);
constexpr Extended kZero = X(0x0000, 0);
constexpr Extended kMinusZero = X(0x8000, 0);
// All 64 significand bits set in the top finite binade: (2^64 - 1) * 2^16320. One unit in the last
// place is therefore 2^16320, the measure for the half-ulp cases in the table below.
constexpr Extended kMax = X(0x7FFE, 0xFFFFFFFFFFFFFFFF);
// The reserved field 0x7FFF with the integer bit set and no fraction bits. A fraction bit here
// would make the pattern a NaN.
constexpr Extended kInfinity = X(0x7FFF, 0x8000000000000000);
constexpr Extended kMinusInfinity = X(0xFFFF, 0x8000000000000000);
// 2^-16382. Field 0 has the same scale as field 1, so the denormals continue downwards from here
// in equal steps, without a gap.
constexpr Extended kSmallestNormal = X(0x0001, 0x8000000000000000);
// The lowest significand bit at that shared scale: 2^(1 - 16383 - 63) = 2^-16445. Half of it is a
// tie between this value and zero.
constexpr Extended kSmallestDenormal = X(0x0000, 0x0000000000000001);

enum class Op { add, subtract, multiply, divide };

struct BinaryCase {
  const char* what;
  Op op;
  Extended a, b, expected;
};

// Turns the enumerator into a call through the table, so one list of cases or one random loop can
// serve all four operations. The return after the switch is reached only by a value that is not an
// enumerator.
Extended apply(const ArithmeticOps& ops, Op op, Extended a, Extended b) {
  switch (op) {
    case Op::add:
      return ops.add(a, b);
    case Op::subtract:
      return ops.subtract(a, b);
    case Op::multiply:
      return ops.multiply(a, b);
    case Op::divide:
      return ops.divide(a, b);
  }
  return {};
}

// The expected patterns are exact results rounded once, to nearest with ties to even. Near 1 the
// last place is 2^-63, so adding 2^-64 is a tie and leaves the even 1. For 1.5 * (1 + 2^-63) the
// exact significand ends in 1.5 units, a tie between 1 and 2, and goes to 2; with 3 * 2^-63 it
// ends in 4.5 and goes to 4.
TEST(ArithmeticBackends, OperationsRoundOnceToSixtyFourBits) {
  const BinaryCase cases[] = {
      // Ties at the 64th bit go to the even significand, both ways.
      {"1 + 2^-64: tie, stays even", Op::add, kOne, X(0x3FBF, 0x8000000000000000), kOne},
      {"(1 + 2^-63) + 2^-64: tie, up to even", Op::add, X(0x3FFF, 0x8000000000000001),
       X(0x3FBF, 0x8000000000000000), X(0x3FFF, 0x8000000000000002)},
      {"1 + (2^-64 + 2^-127): above the tie", Op::add, kOne, X(0x3FBF, 0x8000000000000001),
       X(0x3FFF, 0x8000000000000001)},
      {"carry into the exponent", Op::add, X(0x3FFF, 0xFFFFFFFFFFFFFFFF),
       X(0x3FBF, 0x8000000000000000), X(0x4000, 0x8000000000000000)},
      {"1 - 2^-65: tie below a power of two", Op::subtract, kOne, X(0x3FBE, 0x8000000000000000),
       kOne},
      {"1 - (2^-65 + 2^-128): just past the tie", Op::subtract, kOne, X(0x3FBE, 0x8000000000000001),
       X(0x3FFE, 0xFFFFFFFFFFFFFFFF)},
      {"1 - smallest denormal", Op::subtract, kOne, kSmallestDenormal, kOne},
      {"1 - 2 = -1", Op::subtract, kOne, X(0x4000, 0x8000000000000000), kMinusOne},
      {"1.5 * (1 + 2^-63): tie, up to even", Op::multiply, X(0x3FFF, 0xC000000000000000),
       X(0x3FFF, 0x8000000000000001), X(0x3FFF, 0xC000000000000002)},
      {"1.5 * (1 + 3 * 2^-63): tie, down to even", Op::multiply, X(0x3FFF, 0xC000000000000000),
       X(0x3FFF, 0x8000000000000003), X(0x3FFF, 0xC000000000000004)},
      {"-2 * 3", Op::multiply, X(0xC000, 0x8000000000000000), X(0x4000, 0xC000000000000000),
       X(0xC001, 0xC000000000000000)},
      {"1 / 3", Op::divide, kOne, X(0x4000, 0xC000000000000000), X(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
      {"2 / 3", Op::divide, X(0x4000, 0x8000000000000000), X(0x4000, 0xC000000000000000),
       X(0x3FFE, 0xAAAAAAAAAAAAAAAB)},
      {"-6 / 3", Op::divide, X(0xC001, 0xC000000000000000), X(0x4000, 0xC000000000000000),
       X(0xC000, 0x8000000000000000)},

      // The top of the range: overflow gives an infinity of the right sign.
      {"max + max", Op::add, kMax, kMax, kInfinity},
      {"max + half an ulp: tie, rounds up out of range", Op::add, kMax,
       X(0x7FBE, 0x8000000000000000), kInfinity},
      {"max + just under half an ulp", Op::add, kMax, X(0x7FBD, 0xFFFFFFFFFFFFFFFF), kMax},
      {"-max - max", Op::subtract, X(0xFFFE, 0xFFFFFFFFFFFFFFFF), kMax, kMinusInfinity},
      {"2^16383 * 2", Op::multiply, X(0x7FFE, 0x8000000000000000), X(0x4000, 0x8000000000000000),
       kInfinity},
      {"2^16382 * 2 stays finite", Op::multiply, X(0x7FFD, 0x8000000000000000),
       X(0x4000, 0x8000000000000000), X(0x7FFE, 0x8000000000000000)},
      {"max / 0.5", Op::divide, kMax, kHalf, kInfinity},
      {"max / -0.5", Op::divide, kMax, kMinusHalf, kMinusInfinity},

      // The bottom of the range: gradual underflow to denormals.
      {"denormal + denormal", Op::add, kSmallestDenormal, kSmallestDenormal,
       X(0x0000, 0x0000000000000002)},
      {"denormals summing to the smallest normal", Op::add, X(0x0000, 0x4000000000000000),
       X(0x0000, 0x4000000000000000), kSmallestNormal},
      {"smallest normal - smallest denormal", Op::subtract, kSmallestNormal, kSmallestDenormal,
       X(0x0000, 0x7FFFFFFFFFFFFFFF)},
      {"smallest normal * 0.5", Op::multiply, kSmallestNormal, kHalf,
       X(0x0000, 0x4000000000000000)},
      {"denormal tie, up to even", Op::multiply, X(0x0001, 0x8000000000000003), kHalf,
       X(0x0000, 0x4000000000000002)},
      {"half the smallest denormal: tie to zero", Op::multiply, kSmallestDenormal, kHalf, kZero},
      {"same, negative: signed zero", Op::multiply, kSmallestDenormal, kMinusHalf, kMinusZero},
      {"0.75 of the smallest denormal", Op::multiply, kSmallestDenormal,
       X(0x3FFE, 0xC000000000000000), kSmallestDenormal},
      {"denormal rounding up to the smallest normal", Op::multiply, X(0x0000, 0x7FFFFFFFFFFFFFFF),
       X(0x3FFF, 0x8000000000000001), kSmallestNormal},
      {"denormal * 2^16000", Op::multiply, kSmallestDenormal, X(0x7E7F, 0x8000000000000000),
       X(0x3E42, 0x8000000000000000)},
      {"smallest normal / 3", Op::divide, kSmallestNormal, X(0x4000, 0xC000000000000000),
       X(0x0000, 0x2AAAAAAAAAAAAAAB)},
      {"denormal / denormal", Op::divide, X(0x0000, 0x0000000000000003), kSmallestDenormal,
       X(0x4000, 0xC000000000000000)},
      {"denormal / huge: to zero", Op::divide, kSmallestDenormal, kMax, kZero},

      // Zeros and their signs under round to nearest.
      {"x + -x", Op::add, kOne, kMinusOne, kZero},
      {"-x + x", Op::add, kMinusOne, kOne, kZero},
      {"x - x", Op::subtract, X(0x0000, 0x1234), X(0x0000, 0x1234), kZero},
      {"-x - -x", Op::subtract, kMinusOne, kMinusOne, kZero},
      {"-0 + -0", Op::add, kMinusZero, kMinusZero, kMinusZero},
      {"+0 + -0", Op::add, kZero, kMinusZero, kZero},
      {"-0 - +0", Op::subtract, kMinusZero, kZero, kMinusZero},
      {"+0 - +0", Op::subtract, kZero, kZero, kZero},
      {"-1 + +0", Op::add, kMinusOne, kZero, kMinusOne},
      {"-0 * 5", Op::multiply, kMinusZero, X(0x4001, 0xA000000000000000), kMinusZero},
      {"-0 * -1", Op::multiply, kMinusZero, kMinusOne, kZero},
      {"-0 / -5", Op::divide, kMinusZero, X(0xC001, 0xA000000000000000), kZero},
      {"+0 / -5", Op::divide, kZero, X(0xC001, 0xA000000000000000), kMinusZero},
  };
  for (const auto& [backend, ops, whole_range] : backends()) {
    for (const BinaryCase& c : cases) {
      // The flight's arithmetic passes over the overflow and denormal cases here; the whole-range
      // ones run them all.
      if (!claimed(whole_range, {c.a, c.b, c.expected})) continue;
      const Extended got = apply(*ops, c.op, c.a, c.b);
      EXPECT_EQ(hex(got), hex(c.expected)) << backend << ": " << c.what;
    }
  }
}

// A binary32 value has at most 24 significant bits and a much narrower exponent range, so it fits
// without rounding, and subnormals become normal. The bits 0x00000001 mean 2^-149, whose field is
// 16383 - 149 = 0x3F6A with just the integer bit set.
TEST(ArithmeticBackends, WideningIsExact) {
  const struct {
    std::uint32_t bits;
    Extended expected;
  } cases[] = {
      {0x3F800000, kOne},
      {0x80000000, kMinusZero},
      {0x00000000, kZero},
      {0x00000001, X(0x3F6A, 0x8000000000000000)},  // 2^-149
      {0x807FFFFF, X(0xBF80, 0xFFFFFE0000000000)},  // largest subnormal, negative
      {0x00800000, X(0x3F81, 0x8000000000000000)},  // 2^-126
      {0x7F7FFFFF, X(0x407E, 0xFFFFFF0000000000)},  // largest finite
      {0x3DCCCCCD, X(0x3FFB, 0xCCCCCD0000000000)},  // 0.1f
  };
  for (const auto& [backend, ops, whole_range] : backends()) {
    for (const auto& c : cases) {
      if (!claimed(whole_range, {c.expected})) continue;
      EXPECT_EQ(hex(ops->widen(c.bits)), hex(c.expected)) << backend << ": " << hex32(c.bits);
    }
  }
}

// The largest finite binary32 value is 2^128 - 2^104, and half a unit above it lies 2^128 - 2^103.
// That tie goes to the even neighbour, which is out of range, so the store gives an infinity and
// reports overflow; one extended bit less still rounds down to 0x7F7FFFFF.
TEST(ArithmeticBackends, StoreRoundsToBinary32) {
  const struct {
    const char* what;
    Extended value;
    std::uint32_t bits;
    // Set just where a finite value became an infinity. A value too small for binary32 turns into
    // a zero of its own sign with this flag clear.
    bool overflow;
  } cases[] = {
      {"1", kOne, 0x3F800000, false},
      {"-0", kMinusZero, 0x80000000, false},
      {"2^128 - 2^103", X(0x407E, 0xFFFFFF8000000000), 0x7F800000, true},
      {"-(2^128 - 2^103)", X(0xC07E, 0xFFFFFF8000000000), 0xFF800000, true},
      {"just below 2^128 - 2^103", X(0x407E, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF, false},
      {"largest extended", kMax, 0x7F800000, true},
      {"1 + 2^-24: tie, stays even", X(0x3FFF, 0x8000008000000000), 0x3F800000, false},
      {"1 + 3 * 2^-24: tie, up to even", X(0x3FFF, 0x8000018000000000), 0x3F800002, false},
      {"16777217", X(0x4017, 0x8000008000000000), 0x4B800000, false},
      {"16777219", X(0x4017, 0x8000018000000000), 0x4B800002, false},
      {"2^-149", X(0x3F6A, 0x8000000000000000), 0x00000001, false},
      {"2^-150: tie to zero", X(0x3F69, 0x8000000000000000), 0x00000000, false},
      {"-2^-150: tie to minus zero", X(0xBF69, 0x8000000000000000), 0x80000000, false},
      {"1.5 * 2^-150", X(0x3F69, 0xC000000000000000), 0x00000001, false},
      {"3 * 2^-150: subnormal tie, up to even", X(0x3F6A, 0xC000000000000000), 0x00000002, false},
      {"2^-126 - 2^-150: tie, up to the smallest normal", X(0x3F80, 0xFFFFFF0000000000), 0x00800000,
       false},
      {"extended denormal", kSmallestDenormal, 0x00000000, false},
      {"negative extended denormal", X(0x8000, 0x0000000000000001), 0x80000000, false},
      {"0.1 in extended", X(0x3FFB, 0xCCCCCCCCCCCCCCCD), 0x3DCCCCCD, false},
  };
  for (const auto& [backend, ops, whole_range] : backends()) {
    for (const auto& c : cases) {
      if (!claimed(whole_range, {c.value})) continue;
      const StoreResult got = ops->store(c.value);
      EXPECT_EQ(hex32(got.bits), hex32(c.bits)) << backend << ": " << c.what;
      EXPECT_EQ(got.overflow, c.overflow) << backend << ": " << c.what;
    }
  }
}

// Rounds towards minus infinity, not towards zero, so -1.5 gives -2 and even the smallest negative
// denormal gives -1. From field 0x403E (2^63) on, the last significand bit is worth at least 1, so
// values come back unchanged. Just below that, -(2^63 - 0.5) has all bits set, and adding the last
// whole unit carries into the next exponent.
TEST(ArithmeticBackends, FloorGivesTheWholeNumberBelow) {
  const struct {
    const char* what;
    Extended value, expected;
  } cases[] = {
      {"-0.5", kMinusHalf, kMinusOne},
      {"2.5", X(0x4000, 0xA000000000000000), X(0x4000, 0x8000000000000000)},
      {"-0", kMinusZero, kMinusZero},
      {"+0", kZero, kZero},
      {"7", X(0x4001, 0xE000000000000000), X(0x4001, 0xE000000000000000)},
      {"-1", kMinusOne, kMinusOne},
      {"-1.5", X(0xBFFF, 0xC000000000000000), X(0xC000, 0x8000000000000000)},
      {"just below 1", X(0x3FFE, 0xFFFFFFFFFFFFFFFF), kZero},
      {"positive denormal", kSmallestDenormal, kZero},
      {"negative denormal", X(0x8000, 0x0000000000000001), kMinusOne},
      {"2^62 + 0.5", X(0x403D, 0x8000000000000001), X(0x403D, 0x8000000000000000)},
      {"-(2^62 + 0.5)", X(0xC03D, 0x8000000000000001), X(0xC03D, 0x8000000000000002)},
      {"2^63 - 0.5", X(0x403D, 0xFFFFFFFFFFFFFFFF), X(0x403D, 0xFFFFFFFFFFFFFFFE)},
      {"-(2^63 - 0.5): carries to -2^63", X(0xC03D, 0xFFFFFFFFFFFFFFFF),
       X(0xC03E, 0x8000000000000000)},
      {"2^63 + 1", X(0x403E, 0x8000000000000001), X(0x403E, 0x8000000000000001)},
      {"-(2^64 - 1)", X(0xC03E, 0xFFFFFFFFFFFFFFFF), X(0xC03E, 0xFFFFFFFFFFFFFFFF)},
      {"largest extended", kMax, kMax},
  };
  for (const auto& [backend, ops, whole_range] : backends()) {
    for (const auto& c : cases) {
      if (!claimed(whole_range, {c.value, c.expected})) continue;
      EXPECT_EQ(hex(ops->floor(c.value)), hex(c.expected)) << backend << ": " << c.what;
    }
  }
}

// Signs reverse the order of magnitudes: -1 is greater than -2. The two zeros are equal, but a
// denormal of either sign is not equal to them. The pair around kSmallestNormal checks that the
// order runs on across the step from field 0 to field 1.
TEST(ArithmeticBackends, CompareIsExact) {
  const struct {
    Extended a, b;
    Comparison expected;
  } cases[] = {
      {kZero, kMinusZero, Comparison::equal},
      {kMinusZero, kZero, Comparison::equal},
      {kOne, X(0x4000, 0x8000000000000000), Comparison::less},
      {kMinusOne, X(0xC000, 0x8000000000000000), Comparison::greater},
      {kMinusOne, kOne, Comparison::less},
      {kOne, kMinusZero, Comparison::greater},
      {X(0x8000, 0x0000000000000001), kZero, Comparison::less},
      {kMinusZero, kSmallestDenormal, Comparison::less},
      {X(0x0000, 0x7FFFFFFFFFFFFFFF), kSmallestNormal, Comparison::less},
      {kOne, X(0x3FFF, 0x8000000000000001), Comparison::less},
      {X(0xBFFF, 0x8000000000000001), kMinusOne, Comparison::less},
      {kMax, kMax, Comparison::equal},
      {X(0xFFFE, 0xFFFFFFFFFFFFFFFF), kMinusOne, Comparison::less},
  };
  for (const auto& [backend, ops, whole_range] : backends()) {
    for (const auto& c : cases) {
      if (!claimed(whole_range, {c.a, c.b})) continue;
      // Compares the names, not the enumerators, so that a failure reads as words.
      EXPECT_STREQ(name(ops->compare(c.a, c.b)), name(c.expected))
          << backend << ": " << hex(c.a) << " vs " << hex(c.b);
    }
  }
}

TEST(ArithmeticHelpers, ConvertAndClassify) {
  EXPECT_EQ(hex(extended_from_double(1.0)), hex(kOne));
  EXPECT_EQ(hex(extended_from_double(-0.0)), hex(kMinusZero));
  EXPECT_EQ(hex(extended_from_double(0.1)), hex(X(0x3FFB, 0xCCCCCCCCCCCCD000)));
  EXPECT_EQ(hex(extended_from_double(-9.8)), hex(X(0xC002, 0x9CCCCCCCCCCCD000)));
  // The smallest double, 2^-1074, is subnormal there but normal here, with field 16383 - 1074 =
  // 0x3BCD. The next line takes the largest subnormal double, whose 52 one-bits must be shifted up
  // to the integer bit.
  EXPECT_EQ(hex(extended_from_double(4.9406564584124654e-324)), hex(X(0x3BCD, 0x8000000000000000)));
  EXPECT_EQ(hex(extended_from_double(2.2250738585072009e-308)), hex(X(0x3C00, 0xFFFFFFFFFFFFF000)));
  EXPECT_EQ(hex(extended_from_double(1.7976931348623157e308)), hex(X(0x43FE, 0xFFFFFFFFFFFFF800)));

  // Both signs of zero count as zero, but a denormal does not, though its exponent field is 0 as
  // well.
  EXPECT_TRUE(is_zero(kZero));
  EXPECT_TRUE(is_zero(kMinusZero));
  EXPECT_FALSE(is_zero(kSmallestDenormal));
  EXPECT_TRUE(is_infinite(kInfinity));
  EXPECT_TRUE(is_infinite(kMinusInfinity));
  EXPECT_FALSE(is_infinite(kMax));
}

// The front with either backend selected, on a statement that raises nothing.
TEST(ArithmeticFront, SelectionDecidesTheBackend) {
  // The selection is shared state that arithmetic() reads, so it must be set before the
  // expressions that are to use it. Comparing addresses shows which table is in use without
  // relying on results.
  select_arithmetic(ArithmeticKind::software);
  EXPECT_EQ(selected_arithmetic(), ArithmeticKind::software);
  EXPECT_EQ(&arithmetic(), &software_arithmetic());

  select_arithmetic(ArithmeticKind::coprocessor);
  // Asking for the coprocessor where there is none leaves the software arithmetic selected, as the
  // else branch checks. The loop below then runs on software twice, and its final comparison holds
  // trivially.
  if (coprocessor_available()) {
    EXPECT_EQ(selected_arithmetic(), ArithmeticKind::coprocessor);
    EXPECT_EQ(&arithmetic(), coprocessor_arithmetic());
  } else {
    EXPECT_EQ(selected_arithmetic(), ArithmeticKind::software);
  }

  const Single thrust = Single::from_bits(0x40A00000);     // 5
  const Single drag = Single::from_bits(0x3C23D70A);       // 0.01
  const Single mass_full = Single::from_bits(0x3D75C28F);  // 0.06
  const Single mass_spent = Single::from_bits(0x3727C5AC);
  const Single minus_9_8 = Single::from_bits(0xC11CCCCD);
  std::vector<std::uint32_t> results;
  for (ArithmeticKind kind : {ArithmeticKind::software, ArithmeticKind::coprocessor}) {
    select_arithmetic(kind);
    // Several operations in one statement, ending in a binary32 value. The two runs must agree in
    // all 32 bits, which also covers how the intermediate results are carried and rounded.
    const Single acceleration = ((thrust - drag) / (mass_full - mass_spent)) + minus_9_8;
    results.push_back(acceleration.bits());
    EXPECT_TRUE(compare_numbers(acceleration, minus_9_8) == Comparison::greater);
    EXPECT_TRUE(acceleration > minus_9_8);
    // These bits are +0 and -0, different patterns that must count as the same number.
    EXPECT_TRUE(numbers_equal(Single::from_bits(0), Single::from_bits(0x80000000)));
    // (5 - 0.01) / (0.06 - 0.00001) - 9.8 is about 73.38.
    EXPECT_EQ(hex32(store_binary32(floor_value(acceleration)).bits()), hex32(0x42920000));
  }
  EXPECT_EQ(hex32(results[0]), hex32(results[1]));
  select_arithmetic(ArithmeticKind::coprocessor);
}

// ---------------------------------------------------------------------------
// Differential test: the software arithmetic must give the coprocessor's bits.
// ---------------------------------------------------------------------------

class OperandSource {
 public:
  // The sequence depends on the seed alone, so a reported mismatch can be repeated. All draws
  // share one generator: adding, removing or reordering a draw changes the operands that follow
  // it.
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  std::uint64_t bits() { return random_(); }
  // Gives 0 to n - 1, and n must be positive, since 0 would divide by zero. The remainder is not
  // perfectly even, but for ranges this small against 2^64 that does not matter here.
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool coin() { return (random_() & 1) != 0; }

  // A significand with structure that makes ties and carries likely: random,
  // with a run of low zeros, near a power of two or near all ones.
  std::uint64_t significand() {
    // The shapes below may leave bit 63 clear, because with_exponent() sets or clears it to suit
    // the field. The shift counts stay at 63 or less, as a shift by 64 would be undefined.
    const std::uint64_t r = bits();
    switch (below(6)) {
      case 0:
        return r >> below(64) << below(64);
      case 1:
        // Bit 63 with a tail moved down by 1 to 63 places: just above a power of two when the
        // shift is large.
        return (std::uint64_t{1} << 63) | (r >> (1 + below(63)));
      case 2:
        // The cleared high bits of the shifted number turn into ones. A shift of 60 leaves 60 ones
        // followed by 4 random bits, where a small addition carries all the way up.
        return ~(r >> below(64));
      case 3:
        // Clears 0 to 63 low bits; with a count of 0 the mask is empty and the number stays whole.
        return r & ~((std::uint64_t{1} << below(64)) - 1);
      default:
        return r;
    }
  }

  // A canonical extended value with the given exponent field (clamped), and
  // a random sign.
  Extended with_exponent(int field) {
    // Callers compute fields that can fall outside the format, even below 0. Without the clamp a
    // negative field would spill into the sign bit, and 0x7FFF would make an infinity or a NaN.
    field = std::clamp(field, 0, 0x7FFE);
    std::uint64_t s = significand();
    // The extended format stores its integer bit. It must be clear for field 0, which gives a
    // denormal or a zero, and set for the other fields, else the pattern would not be a canonical
    // number.
    if (field == 0) {
      s &= ~(std::uint64_t{1} << 63);
    } else {
      s |= std::uint64_t{1} << 63;
    }
    return X(static_cast<std::uint16_t>(field | (coin() ? 0x8000 : 0)), s);
  }

  Extended full_range() { return with_exponent(below(0x7FFF)); }
  // The lowest 72 fields, a little more than the 64 bits of a significand, so the values range
  // from denormals to well above them.
  Extended near_bottom() { return with_exponent(below(72)); }
  Extended near_top() { return with_exponent(0x7FFE - below(72)); }
  Extended moderate() { return with_exponent(0x3FFF - 80 + below(160)); }

  // A widened binary32 value; a quarter of them subnormal or zero.
  Extended binary32() {
    std::uint32_t b = static_cast<std::uint32_t>(bits());
    // Keeps the sign and fraction and clears the exponent, which leaves a subnormal or a zero.
    if (below(4) == 0) b &= 0x807FFFFF;
    // An exponent of all ones would be an infinity or a NaN. Clearing its top bit turns 0xFF into
    // 0x7F, which makes the value finite, with a magnitude from 1 to below 2.
    if ((b & 0x7F800000) == 0x7F800000) b &= 0xBFFFFFFF;
    return software_arithmetic().widen(b);
  }

  // A value close to x: the significand moved by a little (or not at all),
  // or the exponent by one.
  Extended near(Extended x) {
    Extended y = x;
    // The step is between -1024 and 1024, with zero made more likely so that equal pairs occur
    // often.
    const int delta = below(8) == 0 ? 0 : below(2049) - 1024;
    // A negative step becomes a large unsigned number, and the wrapping addition then subtracts. A
    // wrap can also disturb bit 63, which canonical() puts right at the end.
    y.significand += static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
    const int field = y.sign_exponent & 0x7FFF;
    // The limits keep the moved field between 1 and 0x7FFE, so the step reaches neither the
    // denormals' field nor that of the infinities.
    if (below(4) == 0 && field > 1 && field < 0x7FFE) y.sign_exponent += coin() ? 1 : -1;
    return canonical(y);
  }

  // An odd number of the given width (1 to 64) at the top of a significand.
  std::uint64_t odd_of_width(int width) {
    // A width of 0 would shift by 64, which is undefined. For width 3 the number is binary 101 or
    // 111, which becomes 0xA000000000000000 or 0xE000000000000000.
    std::uint64_t v = bits() >> (64 - width);
    // The top bit makes the width exact and the bottom bit makes the number odd. tie_factors()
    // needs both to know how long the product is and that its last bit is a one.
    v |= (std::uint64_t{1} << (width - 1)) | 1;
    return v << (64 - width);
  }

  // Two such numbers whose product has 64 to 66 significant bits, so that
  // the product lands on or beside a tie.
  std::pair<std::uint64_t, std::uint64_t> tie_factors() {
    const int m = 1 + below(64);
    // An m-bit times an n-bit number has m + n - 1 or m + n bits, and m + n is 65 or 66 here. Odd
    // times odd is odd, so a 65-bit product has a one just below the 64 kept bits and nothing
    // after it: an exact tie. The clamp matters for m = 1, where n could otherwise be 65.
    const int n = std::clamp(65 + below(2) - m, 1, 64);
    return {odd_of_width(m), odd_of_width(n)};
  }

 private:
  static Extended canonical(Extended x) {
    const int field = x.sign_exponent & 0x7FFF;
    if (field == 0) {
      x.significand &= ~(std::uint64_t{1} << 63);
    } else {
      x.significand |= std::uint64_t{1} << 63;
    }
    return x;
  }

  std::mt19937_64 random_;
};

class Mismatches {
 public:
  // Stops the loops after eight failures, so that a broken operation does not print up to a
  // million lines. One object serves a whole comparison function, so once it is full the later
  // loops there end at once too.
  bool full() const { return count_ >= kLimit; }
  int count() const { return count_; }
  void report(const std::string& text) {
    ++count_;
    // Records a failure without leaving the test, so further mismatches can still be gathered.
    ADD_FAILURE() << text;
  }

 private:
  static constexpr int kLimit = 8;
  int count_ = 0;
};

constexpr int kPairsPerOperation = 1'000'000;

std::pair<Extended, Extended> operands_for(Op op, OperandSource& source) {
  // Kinds 0 to 2 suit any operation: independent values, binary32 values, and close pairs. Kinds 3
  // to 7 aim at the hard spots of the given operation, and the switch below divides them up
  // differently for each.
  const int kind = source.below(8);
  auto with_sign = [&](Extended x, bool negative) {
    x.sign_exponent =
        static_cast<std::uint16_t>((x.sign_exponent & 0x7FFF) | (negative ? 0x8000 : 0));
    return x;
  };
  switch (kind) {
    case 0:
      return {source.full_range(), source.full_range()};
    case 1:
      return {source.binary32(), source.binary32()};
    case 2: {
      const Extended a = source.full_range();
      return {a, source.near(a)};
    }
    default:
      break;
  }
  const bool top = source.coin();
  const int field_a = top ? 0x7FFE - source.below(80) : source.below(80);
  switch (op) {
    case Op::add:
    case Op::subtract: {
      // Exponents at most 70 apart, so that the smaller one meets the
      // rounding point; at either end of the range, or in the middle.
      const int base = kind == 3 ? 0x3FFF : field_a;
      const Extended a = source.with_exponent(base);
      // The difference can take the field below 0 when the base is near the bottom;
      // with_exponent() then makes it 0. From base 10 with a difference of 50 the second operand
      // is a denormal or a zero.
      const Extended b = source.with_exponent(base - source.below(71));
      if (kind == 4) {  // near-equal with opposite effective signs: cancellation
        const Extended c = source.near(a);
        const bool a_negative = (a.sign_exponent & 0x8000) != 0;
        // The magnitudes must subtract for leading bits to cancel. An addition needs opposite
        // signs for that, a subtraction equal ones.
        return {a, with_sign(c, op == Op::add ? !a_negative : a_negative)};
      }
      // The larger operand comes first or second at random, since an implementation has to put the
      // two in order before aligning them.
      return source.coin() ? std::pair{a, b} : std::pair{b, a};
    }
    case Op::multiply: {
      // The result's exponent near either end of the range, or a tie.
      const int target = top ? 0x7FFF - source.below(4) : 2 - source.below(72);
      int fa = source.below(0x7FFF);
      // The fields of a product add up with one bias too many, so fa + fb - 0x3FFF is the result's
      // field before any carry. For target 0x7FFF and fa = 0x5FFF this gives fb = 0x5FFF: 2^8192 *
      // 2^8192 = 2^16384, just out of range.
      int fb = target - fa + 0x3FFF;
      if (fb < 0 || fb > 0x7FFE) {
        fb = std::clamp(fb, 0, 0x7FFE);
        // After fb is pinned to the limit it crossed, fa is worked out again so that the pair
        // still meets the target. The new fa is within the format: fb below 0 means target +
        // 0x3FFF was less than the old fa, and fb above 0x7FFE means target - 0x3FFF was more than
        // it.
        fa = target - fb + 0x3FFF;
      }
      Extended a = source.with_exponent(fa);
      Extended b = source.with_exponent(fb);
      if (kind >= 5) {
        const auto [sa, sb] = source.tie_factors();
        a.significand = sa;
        b.significand = sb;
        if (kind == 7) {  // ties in the middle of the range
          a.sign_exponent = static_cast<std::uint16_t>((a.sign_exponent & 0x8000) | 0x3FFF);
          b.sign_exponent = static_cast<std::uint16_t>((b.sign_exponent & 0x8000) | 0x3FFF);
        } else {  // the significands have the integer bit set: no denormal fields
          // Field 1 has the same scale as field 0, so the value stays at the bottom of the range
          // while the pattern becomes a normal number.
          if ((a.sign_exponent & 0x7FFF) == 0) a.sign_exponent |= 1;
          if ((b.sign_exponent & 0x7FFF) == 0) b.sign_exponent |= 1;
        }
      }
      return {a, b};
    }
    case Op::divide: {
      // The quotient's exponent near either end, or a quotient close to a
      // product: (q * b) / b comes out on or beside q's neighbours.
      if (kind >= 6) {
        // Both factors lie within about 80 binades of 1, so the product is neither a denormal nor
        // an infinity. The field of b is never 0, so its integer bit is set and the divisor is not
        // zero.
        const Extended b = source.moderate();
        const Extended q = source.with_exponent(0x3FFF - 40 + source.below(80));
        return {source.near(software_arithmetic().multiply(q, b)), b};
      }
      const int target = top ? 0x7FFF - source.below(4) : 2 - source.below(72);
      const int fb = source.below(0x7FFF);
      // A quotient's field is about fa - fb + 0x3FFF, solved here for fa. It can come out beyond
      // the format, and with_exponent() then clamps it, so such a pair misses the target but stays
      // valid.
      const int fa = target + fb - 0x3FFF;
      return {source.with_exponent(fa), source.with_exponent(fb)};
    }
  }
  return {};
}

const char* op_name(Op op) {
  switch (op) {
    case Op::add:
      return "add";
    case Op::subtract:
      return "subtract";
    case Op::multiply:
      return "multiply";
    case Op::divide:
      return "divide";
  }
  return "?";
}

// The tested implementation against the reference on the random pairs of
// every operation; pairs whose values the tested one does not claim are left
// out. Gives how many pairs were compared.
long compare_operations(const Implementation& tested, const Implementation& reference,
                        std::uint64_t seed) {
  // The operands are drawn before any pair is left out and do not depend on the tested
  // implementation. The same seed therefore gives the same pairs, whichever two are compared, as
  // long as no loop ends early.
  OperandSource source(seed);
  Mismatches mismatches;
  long compared = 0;
  for (Op op : {Op::add, Op::subtract, Op::multiply, Op::divide}) {
    for (int i = 0; i < kPairsPerOperation && !mismatches.full(); ++i) {
      auto [a, b] = operands_for(op, source);
      // Random divisors can be zero, through a denormal field with no bits set or a binary32 zero.
      // Division by zero is not part of this comparison, so 1 takes its place.
      if (op == Op::divide && is_zero(b)) b = kOne;
      const Extended expected = apply(*reference.ops, op, a, b);
      // A product or quotient of nonzero values that comes out zero was
      // below the range.
      const bool underflowed = (op == Op::multiply || op == Op::divide) && is_zero(expected) &&
                               !is_zero(a) && !is_zero(b);
      // Zero is a claimed value, so claimed() alone would let an underflow through. 2^-16381 *
      // 2^-16381 has two claimed operands and the result zero, yet the exact product is far below
      // the range.
      if (!claimed(tested.whole_range, {a, b, expected}) || (underflowed && !tested.whole_range)) {
        continue;
      }
      ++compared;
      const Extended got = apply(*tested.ops, op, a, b);
      // Looks at the bits, not the numeric value, so a zero of the wrong sign is a mismatch.
      if (!same_bits(got, expected)) {
        mismatches.report(std::string(op_name(op)) + " " + hex(a) + ", " + hex(b) + ": " +
                          tested.name + " " + hex(got) + ", " + reference.name + " " +
                          hex(expected));
      }
    }
  }
  EXPECT_EQ(mismatches.count(), 0);
  return compared;
}

// The same for store, floor and compare.
long compare_store_floor_compare(const Implementation& tested, const Implementation& reference,
                                 std::uint64_t seed) {
  // Used to build operands, whichever implementation is the reference, so the stored values stay
  // the same from one pairing to the next.
  const ArithmeticOps& software = software_arithmetic();
  const ArithmeticOps& expected_ops = *reference.ops;
  const ArithmeticOps& tested_ops = *tested.ops;
  const char* tested_name = tested.name;
  const bool whole_range = tested.whole_range;
  const char* reference_name = reference.name;
  OperandSource source(seed);
  Mismatches mismatches;
  long compared = 0;

  // Store: mostly around the binary32 range, from the subnormals to the
  // overflow threshold; also sums of binary32 values as a statement makes them.
  for (int i = 0; i < kPairsPerOperation && !mismatches.full(); ++i) {
    Extended x;
    switch (source.below(5)) {
      case 0:
        x = source.full_range();
        break;
      case 1:
        // The sum is first rounded to 64 bits and then by the store to binary32, so two roundings
        // follow each other.
        x = software.add(source.binary32(), source.binary32());
        break;
      case 2: {
        x = X(0x407E, 0xFFFFFF8000000000);
        // Starts at the overflow threshold 2^128 - 2^103, with either sign, and moves a little to
        // either side or by one binade. The infinity and the largest finite value both turn up as
        // results.
        x = source.near(
            X(static_cast<std::uint16_t>(source.coin() ? 0xC07E : 0x407E), x.significand));
        break;
      }
      case 3:  // 25 bits or fewer: a tie at the last binary32 bit, normal or subnormal
        // Magnitudes from 2^-160 up to just below 2^132, which overlaps both ends of binary32: its
        // smallest value is 2^-149 and its overflow begins just under 2^128.
        x = source.with_exponent(0x3FFF - 160 + source.below(292));
        // With 25 bits the last one lies just below the 24 that a normal binary32 value keeps,
        // which is a tie. Subnormals keep fewer bits, so shorter numbers make the ties there.
        x.significand = source.odd_of_width(1 + source.below(25));
        if ((x.sign_exponent & 0x7FFF) == 0) x.sign_exponent |= 1;
        break;
      default:
        x = source.with_exponent(0x3FFF - 160 + source.below(292));
        break;
    }
    if (!claimed(whole_range, {x})) continue;
    ++compared;
    const StoreResult expected = expected_ops.store(x);
    const StoreResult got = tested_ops.store(x);
    // The flag is compared as well as the bits: an infinity that went unreported counts as a
    // mismatch.
    if (got.bits != expected.bits || got.overflow != expected.overflow) {
      mismatches.report("store " + hex(x) + ": " + tested_name + " " + hex32(got.bits) +
                        (got.overflow ? " overflow" : "") + ", " + reference_name + " " +
                        hex32(expected.bits) + (expected.overflow ? " overflow" : ""));
    }
  }

  // Floor: mostly values with a fraction part, and the ends of the range.
  for (int i = 0; i < kPairsPerOperation && !mismatches.full(); ++i) {
    Extended x;
    switch (source.below(4)) {
      case 0:
        x = source.full_range();
        break;
      case 1:
        x = source.near_bottom();
        break;
      default:
        // From 1/16 up to just below 2^66. This spans results of 0 or -1, values with both whole
        // and fraction bits, and the point at 2^63 above which there is no fraction.
        x = source.with_exponent(0x3FFF - 4 + source.below(70));
        break;
    }
    // Worked out before the filter, because the filter looks at the result as well as the operand.
    const Extended expected = expected_ops.floor(x);
    if (!claimed(whole_range, {x, expected})) continue;
    ++compared;
    const Extended got = tested_ops.floor(x);
    if (!same_bits(got, expected)) {
      mismatches.report("floor " + hex(x) + ": " + tested_name + " " + hex(got) + ", " +
                        reference_name + " " + hex(expected));
    }
  }

  // Compare: equal, near, sign-flipped and zero pairs besides random ones.
  for (int i = 0; i < kPairsPerOperation && !mismatches.full(); ++i) {
    // Half of the first operands come from the lowest 72 fields. Over the full range a denormal
    // would be drawn about once in 32767 times.
    Extended a = source.coin() ? source.full_range() : source.near_bottom();
    Extended b;
    switch (source.below(5)) {
      case 0:
        b = a;
        break;
      case 1:
        b = source.near(a);
        break;
      case 2:
        b = a;
        // Equal magnitudes with opposite signs: the sign alone must decide, unless both are zero,
        // when they are equal.
        b.sign_exponent ^= 0x8000;
        break;
      case 3:
        // Both operands get field 0, each a zero or a denormal with its own random sign. The last
        // shift by 1 keeps bit 63 clear, as that field requires.
        a = X(source.coin() ? 0x8000 : 0,
              source.coin() ? 0 : source.bits() >> source.below(64) >> 1);
        b = X(source.coin() ? 0x8000 : 0,
              source.coin() ? 0 : source.bits() >> source.below(64) >> 1);
        break;
      default:
        b = source.full_range();
        break;
    }
    if (!claimed(whole_range, {a, b})) continue;
    ++compared;
    const Comparison expected = expected_ops.compare(a, b);
    const Comparison got = tested_ops.compare(a, b);
    if (got != expected) {
      mismatches.report("compare " + hex(a) + ", " + hex(b) + ": " + tested_name + " " + name(got) +
                        ", " + reference_name + " " + name(expected));
    }
  }
  EXPECT_EQ(mismatches.count(), 0);
  return compared;
}

TEST(ArithmeticDifferential, SoftwareMatchesCoprocessorOnOperations) {
  const ArithmeticOps* coprocessor = coprocessor_arithmetic();
  if (coprocessor == nullptr) GTEST_SKIP() << "no x87 long double on this machine";
  coprocessor->reset();
  // The count returned is not needed here: an implementation of the whole range claims all pairs,
  // so none are left out.
  compare_operations({"software", &software_arithmetic(), true}, {"coprocessor", coprocessor, true},
                     0x5EED0001);
}

TEST(ArithmeticDifferential, SoftwareMatchesCoprocessorOnStoreFloorCompare) {
  const ArithmeticOps* coprocessor = coprocessor_arithmetic();
  if (coprocessor == nullptr) GTEST_SKIP() << "no x87 long double on this machine";
  coprocessor->reset();
  compare_store_floor_compare({"software", &software_arithmetic(), true},
                              {"coprocessor", coprocessor, true}, 0x5EED0002);
}

// The flight's software arithmetic gives the checked one's bits on the same
// random pairs, over the values it claims (most of the pairs: those not near
// the ends of the range).
TEST(ArithmeticDifferential, FlightSoftwareMatchesCheckedSoftware) {
  const Implementation flight{"flight software", &flight_software::kOps, false};
  const Implementation checked{"software", &software_arithmetic(), true};
  // Guards against a filter that leaves out too much, since skipped pairs cannot fail. More than
  // one million of the four million pairs must really have been compared; the next line asks the
  // same of three million.
  EXPECT_GT(compare_operations(flight, checked, 0x5EED0001), kPairsPerOperation);
  EXPECT_GT(compare_store_floor_compare(flight, checked, 0x5EED0002), kPairsPerOperation);
}

// Where the checked arithmetic would give a denormal or an infinity, the
// flight's one has neither; a debug build stops there.
TEST(ArithmeticDeathTest, FlightSoftwareAssertsItsRange) {
  // Operands at the very ends of the range, passed on without the claimed() filter. Doubling kMax
  // needs field 0x7FFF, and halving kSmallestNormal needs field 0.
  const Extended cases[][2] = {
      {kMax, X(0x4000, 0x8000000000000000)},             // max * 2
      {kSmallestNormal, X(0x3FFE, 0x8000000000000000)},  // smallest normal * 0.5
  };
  for (const auto& c : cases) {
    // The statement runs in a child process, so the abort ends that process and not the test run.
    EXPECT_DEATH(flight_software::multiply(c[0], c[1]), "") << hex(c[0]) << " * " << hex(c[1]);
  }
  // The same limits reached by the other routes: 2^-16382 / 2 falls below the smallest normal
  // value, and kMax + kMax carries past the top exponent.
  EXPECT_DEATH(flight_software::divide(kSmallestNormal, X(0x4000, 0x8000000000000000)), "");
  EXPECT_DEATH(flight_software::add(kMax, kMax), "");
}

}  // namespace
}  // namespace volo
