// The program's arithmetic: two backends with identical bits (the x87 unit
// through `long double`, and a software double-extended) and the front that
// the statements use, which turns faults into run-time errors.
#include "console/arithmetic.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "console/run.h"

namespace volo {
namespace {

using u128 = unsigned __int128;

constexpr int kExtendedBias = 16383;
constexpr int kExtendedMaxExponent = 0x7FFF;  // infinity
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr int kBinary32Bias = 127;

// ---------------------------------------------------------------------------
// Software double-extended.
//
// A finite operand is unpacked to a sign, an exponent and the 64-bit
// significand, its value being significand * 2^(exponent - 16383 - 63). A
// denormal (exponent field 0) takes the exponent 1, which makes that formula
// hold for it as well; a zero is a denormal with a zero significand.
// ---------------------------------------------------------------------------

struct Unpacked {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
};

Unpacked unpack(Extended x) {
  const int field = x.sign_exponent & 0x7FFF;
  return {(x.sign_exponent & 0x8000) != 0, field == 0 ? 1 : field, x.significand};
}

Extended pack(bool negative, int exponent_field, std::uint64_t significand) {
  return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent_field)};
}

Extended signed_zero(bool negative) { return pack(negative, 0, 0); }
Extended signed_infinity(bool negative) {
  return pack(negative, kExtendedMaxExponent, kIntegerBit);
}

// Moves the leading one of a nonzero significand up to bit 63; the value stays.
void normalise(Unpacked& x) {
  const int shift = std::countl_zero(x.significand);
  x.significand <<= shift;
  x.exponent -= shift;
}

int count_leading_zeros(u128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

// Shifts right; any one shifted out is kept in bit 0 ("sticky"), so that a
// later rounding still sees that the value lies above the truncated one.
u128 shift_right_sticky(u128 x, std::int64_t count) {
  if (count <= 0) return x;
  if (count >= 128) return x != 0 ? 1 : 0;
  const bool lost = (x << (128 - count)) != 0;
  return (x >> count) | (lost ? 1 : 0);
}

std::uint64_t shift_right_sticky(std::uint64_t x, std::int64_t count) {
  if (count <= 0) return x;
  if (count >= 64) return x != 0 ? 1 : 0;
  const bool lost = (x << (64 - count)) != 0;
  return (x >> count) | (lost ? 1 : 0);
}

// The one rounding to the extended format. The exact result is
// wide * 2^(exponent - 16383 - 127), with any inexact part below bit 0 jammed
// into bit 0. Rounds to nearest, ties to even, to 64 bits; a result below the
// normal range becomes a denormal (or a zero of the same sign), one above it
// an infinity.
Extended round_to_extended(bool negative, std::int64_t exponent, u128 wide) {
  if (wide == 0) return signed_zero(negative);
  const int shift = count_leading_zeros(wide);
  wide <<= shift;
  exponent -= shift;
  if (exponent <= 0) {
    // Gradual underflow: the denormal encoding has the scale of exponent 1.
    wide = shift_right_sticky(wide, 1 - exponent);
    exponent = 0;
  }

  auto significand = static_cast<std::uint64_t>(wide >> 64);
  const auto rest = static_cast<std::uint64_t>(wide);
  if (rest > kIntegerBit || (rest == kIntegerBit && (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of the top: 1.0 times 2
      significand = kIntegerBit;
      ++exponent;
    }
  }
  if (exponent == 0 && (significand & kIntegerBit) != 0) {
    exponent = 1;  // a denormal rounded up to the smallest normal value
  }
  if (exponent >= kExtendedMaxExponent) return signed_infinity(negative);
  return pack(negative, static_cast<int>(exponent), significand);
}

// The one rounding to binary32. The value is significand * 2^(exponent - 127
// - 63), with the leading one at bit 63 and any inexact part jammed into bit
// 0. Rounds to nearest, ties to even, to 24 bits; below the normal range to a
// subnormal value or a signed zero. A magnitude that rounds up to 2^128 or
// more (that is, one of 2^128 - 2^103 or more) is an overflow.
StoreResult round_to_binary32(bool negative, std::int64_t exponent, std::uint64_t significand) {
  const std::uint32_t sign = negative ? 0x80000000u : 0;
  if (exponent <= 0) {
    significand = shift_right_sticky(significand, 1 - exponent);
    exponent = 0;
  }
  constexpr int kDropped = 64 - 24;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDropped - 1);
  constexpr std::uint64_t kDroppedMask = (std::uint64_t{1} << kDropped) - 1;
  std::uint64_t kept = significand >> kDropped;
  const std::uint64_t rest = significand & kDroppedMask;
  if (rest > kHalf || (rest == kHalf && (kept & 1) != 0)) {
    ++kept;
    if (kept == (std::uint64_t{1} << 24)) {
      kept >>= 1;
      ++exponent;
    }
  }
  if (exponent == 0 && (kept & (std::uint64_t{1} << 23)) != 0) exponent = 1;
  if (exponent >= 0xFF) return {sign | 0x7F800000u, true};
  return {sign | (static_cast<std::uint32_t>(exponent) << 23) |
              (static_cast<std::uint32_t>(kept) & 0x7FFFFFu),
          false};
}

// |a| >= |b| for canonical encodings, whatever the signs.
bool magnitude_not_below(const Unpacked& a, const Unpacked& b) {
  return a.exponent != b.exponent ? a.exponent > b.exponent : a.significand >= b.significand;
}

// Both significands go to bit 126 of a 128-bit word, leaving a bit for the
// carry of the sum and 63 zero bits below, which keep the smaller operand
// exact unless it is shifted by 64 or more.
Extended add_magnitudes(bool negative, Unpacked a, Unpacked b) {
  if (!magnitude_not_below(a, b)) std::swap(a, b);
  const u128 larger = static_cast<u128>(a.significand) << 63;
  const u128 smaller =
      shift_right_sticky(static_cast<u128>(b.significand) << 63, a.exponent - b.exponent);
  return round_to_extended(negative, a.exponent + 1, larger + smaller);
}

// The sign of the result is that of the larger magnitude; equal magnitudes
// give +0 (round to nearest). A sticky bit of the shifted operand leaves the
// difference odd, which marks it inexact for the rounding: the larger operand
// has bit 0 clear, and the rounding point lies well above bit 1.
Extended subtract_magnitudes(bool negative, Unpacked a, Unpacked b) {
  if (a.exponent == b.exponent && a.significand == b.significand) return signed_zero(false);
  if (!magnitude_not_below(a, b)) {
    std::swap(a, b);
    negative = !negative;
  }
  const u128 larger = static_cast<u128>(a.significand) << 63;
  const u128 smaller =
      shift_right_sticky(static_cast<u128>(b.significand) << 63, a.exponent - b.exponent);
  return round_to_extended(negative, a.exponent + 1, larger - smaller);
}

Extended software_add(Extended a, Extended b) {
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  return x.negative == y.negative ? add_magnitudes(x.negative, x, y)
                                  : subtract_magnitudes(x.negative, x, y);
}

Extended software_subtract(Extended minuend, Extended subtrahend) {
  subtrahend.sign_exponent ^= 0x8000;
  return software_add(minuend, subtrahend);
}

u128 multiply_64x64(std::uint64_t a, std::uint64_t b) { return static_cast<u128>(a) * b; }

Extended software_multiply(Extended a, Extended b) {
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  // x * y = product * 2^(ex + ey - 2*16383 - 126).
  return round_to_extended(x.negative != y.negative,
                           std::int64_t{x.exponent} + y.exponent - kExtendedBias + 1,
                           multiply_64x64(x.significand, y.significand));
}

// 64 quotient bits of (dividend << 64 or << 63) / divisor, where both have
// bit 63 set, and below them a round bit and a sticky bit from the remainder.
// The dividend is shifted by 63 when it is not below the divisor, so that the
// quotient always has its leading one at bit 63; `halved` tells which.
struct WideQuotient {
  u128 wide;
  bool halved;
};

WideQuotient divide_128_by_64(std::uint64_t dividend, std::uint64_t divisor) {
  const bool halved = dividend >= divisor;
  const u128 numerator = static_cast<u128>(dividend) << (halved ? 63 : 64);
  const auto quotient = static_cast<std::uint64_t>(numerator / divisor);
  const auto remainder = static_cast<std::uint64_t>(numerator - multiply_64x64(quotient, divisor));
  std::uint64_t below = 0;
  if (remainder != 0) {
    const std::uint64_t to_divisor = divisor - remainder;  // remainder < divisor
    if (remainder > to_divisor) {
      below = kIntegerBit | 1;  // above the half
    } else if (remainder == to_divisor) {
      below = kIntegerBit;  // exactly the half
    } else {
      below = 1;  // below the half, inexact
    }
  }
  return {(static_cast<u128>(quotient) << 64) | below, halved};
}

Extended software_divide(Extended a, Extended b) {
  Unpacked x = unpack(a);
  Unpacked y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (y.significand == 0) return signed_infinity(negative);  // never reached by the front
  if (x.significand == 0) return signed_zero(negative);
  normalise(x);
  normalise(y);
  const WideQuotient q = divide_128_by_64(x.significand, y.significand);
  // x / y = wide * 2^(ex - ey - 128 + halved).
  return round_to_extended(
      negative, std::int64_t{x.exponent} - y.exponent + kExtendedBias - 1 + (q.halved ? 1 : 0),
      q.wide);
}

Extended software_widen(std::uint32_t bits) {
  const bool negative = (bits & 0x80000000u) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFFu;
  if (field == 0xFF) {
    return pack(negative, kExtendedMaxExponent, kIntegerBit | (fraction << 40));
  }
  if (field != 0) {
    return pack(negative, field - kBinary32Bias + kExtendedBias, kIntegerBit | (fraction << 40));
  }
  if (fraction == 0) return signed_zero(negative);
  // Subnormal: fraction * 2^-149, always a normal extended value.
  const int shift = std::countl_zero(fraction);
  return pack(negative, kExtendedBias + 63 - 149 - shift, fraction << shift);
}

StoreResult software_store(Extended value) {
  Unpacked x = unpack(value);
  if (x.significand == 0) return {x.negative ? 0x80000000u : 0, false};
  normalise(x);
  return round_to_binary32(x.negative, std::int64_t{x.exponent} - kExtendedBias + kBinary32Bias,
                           x.significand);
}

Extended software_floor(Extended value) {
  const Unpacked x = unpack(value);
  if (x.significand == 0) return value;
  const int scale = x.exponent - kExtendedBias;  // of the leading bit, for a normal value
  if (scale >= 63) return value;                 // no fraction bits
  if (scale < 0) {                               // 0 < |value| < 1, denormals included
    return x.negative ? pack(true, kExtendedBias, kIntegerBit) : signed_zero(false);
  }
  const std::uint64_t fraction_mask = (std::uint64_t{1} << (63 - scale)) - 1;
  if ((x.significand & fraction_mask) == 0) return value;
  std::uint64_t whole = x.significand & ~fraction_mask;
  int field = x.exponent;
  if (x.negative) {
    whole += fraction_mask + 1;  // one further from zero
    if (whole == 0) {            // all ones carried out: the next power of two
      whole = kIntegerBit;
      ++field;
    }
  }
  return pack(x.negative, field, whole);
}

Comparison software_compare(Extended a, Extended b) {
  // A zero of either sign counts as a nonnegative zero magnitude.
  const bool a_zero = is_zero(a);
  const bool b_zero = is_zero(b);
  const bool a_negative = !a_zero && (a.sign_exponent & 0x8000) != 0;
  const bool b_negative = !b_zero && (b.sign_exponent & 0x8000) != 0;
  if (a_negative != b_negative) return a_negative ? Comparison::less : Comparison::greater;
  // Canonical encodings order by exponent field, then significand.
  const auto magnitude = [](Extended x) {
    return (static_cast<u128>(x.sign_exponent & 0x7FFF) << 64) | x.significand;
  };
  const u128 ma = magnitude(a);
  const u128 mb = magnitude(b);
  if (ma == mb) return Comparison::equal;
  return (ma < mb) != a_negative ? Comparison::less : Comparison::greater;
}

void software_reset() {}

constexpr ArithmeticOps kSoftwareOps = {
    software_add,   software_subtract, software_multiply, software_divide, software_widen,
    software_store, software_floor,    software_compare,  software_reset,
};

// ---------------------------------------------------------------------------
// The x87 unit through `long double`, where that is the 80-bit format. The
// unit runs with every exception masked, so a fault leaves an infinity that
// the front detects, as it does for the software arithmetic.
// ---------------------------------------------------------------------------

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define VOLO_X87_LONG_DOUBLE 1
static_assert(std::numeric_limits<long double>::digits == 64);
static_assert(std::numeric_limits<long double>::max_exponent == 16384);

constexpr std::size_t kExtendedBytes = 10;

long double to_long_double(Extended x) {
  unsigned char bytes[kExtendedBytes];
  std::memcpy(bytes, &x.significand, 8);
  std::memcpy(bytes + 8, &x.sign_exponent, 2);
  long double value = 0;
  std::memcpy(&value, bytes, kExtendedBytes);
  return value;
}

Extended from_long_double(long double value) {
  unsigned char bytes[kExtendedBytes];
  std::memcpy(bytes, &value, kExtendedBytes);
  Extended x;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&x.sign_exponent, bytes + 8, 2);
  return x;
}

Extended coprocessor_add(Extended a, Extended b) {
  return from_long_double(to_long_double(a) + to_long_double(b));
}
Extended coprocessor_subtract(Extended a, Extended b) {
  return from_long_double(to_long_double(a) - to_long_double(b));
}
Extended coprocessor_multiply(Extended a, Extended b) {
  return from_long_double(to_long_double(a) * to_long_double(b));
}
Extended coprocessor_divide(Extended a, Extended b) {
  return from_long_double(to_long_double(a) / to_long_double(b));
}

Extended coprocessor_widen(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return from_long_double(static_cast<long double>(value));
}

StoreResult coprocessor_store(Extended x) {
  const float value = static_cast<float>(to_long_double(x));
  StoreResult result;
  std::memcpy(&result.bits, &value, sizeof value);
  result.overflow = std::isinf(value);  // the operand itself is finite
  return result;
}

Extended coprocessor_floor(Extended x) { return from_long_double(floorl(to_long_double(x))); }

Comparison coprocessor_compare(Extended a, Extended b) {
  const long double x = to_long_double(a);
  const long double y = to_long_double(b);
  if (x < y) return Comparison::less;
  if (x > y) return Comparison::greater;
  return Comparison::equal;
}

// Control word 037Fh: every exception masked, 64-bit precision, round to
// nearest. Pending exception flags are cleared first so that loading the word
// cannot bring one up.
void coprocessor_reset() {
#if defined(__x86_64__) || defined(__i386__)
  const std::uint16_t control_word = 0x037F;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control_word));
#endif
}

constexpr ArithmeticOps kCoprocessorOps = {
    coprocessor_add,    coprocessor_subtract, coprocessor_multiply,
    coprocessor_divide, coprocessor_widen,    coprocessor_store,
    coprocessor_floor,  coprocessor_compare,  coprocessor_reset,
};
#endif

// The selection; before select_arithmetic is called, the coprocessor where
// there is one.
#ifdef VOLO_X87_LONG_DOUBLE
constinit const ArithmeticOps* g_ops = &kCoprocessorOps;
constinit ArithmeticKind g_kind = ArithmeticKind::coprocessor;
#else
constinit const ArithmeticOps* g_ops = &kSoftwareOps;
constinit ArithmeticKind g_kind = ArithmeticKind::software;
#endif

Extended checked(Extended result, CodePlace place) {
  if (is_infinite(result)) raise_run_error(errors::overflow, place);
  return result;
}

std::uint32_t checked_store(const Extended& value, CodePlace place) {
  const StoreResult stored = g_ops->store(value);
  if (stored.overflow) raise_run_error(errors::overflow, place);
  return stored.bits;
}

}  // namespace

// ---------------------------------------------------------------------------
// The front. Each operation is a call of its own, so that the place of a
// fault is the statement's own code.
// ---------------------------------------------------------------------------

[[gnu::noinline]] Extended operator+(const Extended& a, const Extended& b) {
  return checked(g_ops->add(a, b), VOLO_CALLER_PLACE());
}

[[gnu::noinline]] Extended operator-(const Extended& a, const Extended& b) {
  return checked(g_ops->subtract(a, b), VOLO_CALLER_PLACE());
}

[[gnu::noinline]] Extended operator*(const Extended& a, const Extended& b) {
  return checked(g_ops->multiply(a, b), VOLO_CALLER_PLACE());
}

[[gnu::noinline]] Extended operator/(const Extended& a, const Extended& b) {
  if (is_zero(b)) {
    // 0/0 is an invalid operation, reported as an overflow.
    raise_run_error(is_zero(a) ? errors::overflow : errors::division_by_zero, VOLO_CALLER_PLACE());
  }
  return checked(g_ops->divide(a, b), VOLO_CALLER_PLACE());
}

[[gnu::noinline]] Single::Single(const Extended& value)
    : bits_(checked_store(value, VOLO_CALLER_PLACE())) {}

[[gnu::noinline]] Single& Single::operator=(const Extended& value) {
  bits_ = checked_store(value, VOLO_CALLER_PLACE());
  return *this;
}

Single::operator Extended() const { return g_ops->widen(bits_); }

[[gnu::noinline]] Single store_binary32(const Extended& value) {
  return Single::from_bits(checked_store(value, VOLO_CALLER_PLACE()));
}

Comparison compare_numbers(const Extended& a, const Extended& b) { return g_ops->compare(a, b); }

bool operator>(const Extended& a, const Extended& b) {
  return compare_numbers(a, b) == Comparison::greater;
}

bool numbers_equal(const Extended& a, const Extended& b) {
  return compare_numbers(a, b) == Comparison::equal;
}

Extended floor_value(const Extended& value) { return g_ops->floor(value); }

bool coprocessor_available() { return coprocessor_arithmetic() != nullptr; }

void select_arithmetic(ArithmeticKind kind) {
  const ArithmeticOps* coprocessor = coprocessor_arithmetic();
  if (kind == ArithmeticKind::coprocessor && coprocessor != nullptr) {
    g_ops = coprocessor;
    g_kind = ArithmeticKind::coprocessor;
  } else {
    g_ops = &kSoftwareOps;
    g_kind = ArithmeticKind::software;
  }
  g_ops->reset();
}

ArithmeticKind selected_arithmetic() { return g_kind; }

void reset_arithmetic() { g_ops->reset(); }

const ArithmeticOps& software_arithmetic() { return kSoftwareOps; }

const ArithmeticOps* coprocessor_arithmetic() {
#ifdef VOLO_X87_LONG_DOUBLE
  return &kCoprocessorOps;
#else
  return nullptr;
#endif
}

const ArithmeticOps& arithmetic() { return *g_ops; }

bool is_zero(const Extended& x) { return (x.sign_exponent & 0x7FFF) == 0 && x.significand == 0; }

bool is_infinite(const Extended& x) {
  return (x.sign_exponent & 0x7FFF) == kExtendedMaxExponent && x.significand == kIntegerBit;
}

Extended extended_from_double(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0x7FF) return pack(negative, kExtendedMaxExponent, kIntegerBit | (fraction << 11));
  if (field != 0)
    return pack(negative, field - 1023 + kExtendedBias, kIntegerBit | (fraction << 11));
  if (fraction == 0) return signed_zero(negative);
  // Subnormal: fraction * 2^-1074.
  const int shift = std::countl_zero(fraction);
  return pack(negative, kExtendedBias + 63 - 1074 - shift, fraction << shift);
}

}  // namespace volo
