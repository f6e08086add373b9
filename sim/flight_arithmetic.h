// Arithmetics for whole stretches of statements, beside the checked one of
// arithmetic.h: the same bits, but a fault does not end the run where it
// arises. It is only noted (in the x87 unit's sticky status flags, or in a
// per-thread record for the software ones) and asked for with faulted() at
// the end of the stretch; whoever runs the stretch then runs it again on an
// arithmetic that tells where the fault arose.
//
// A backend B gives the formats and the operations:
//   value, stored                     the intermediate and the binary32 format
//   widen_from(stored), store_into(stored&, value)
//                                     exact widening, rounding to binary32
//   add, subtract, multiply, divide   value x value -> value
//   greater, equal                    exact comparisons (+0 equals -0)
//   floor                             the whole number not above the value
//   clear(), faulted()                the fault record of this thread
//   faulted_after(p, s)               the same, once the records p and s are
//                                     written (every statement ends in one)
// Number<B> and Intermediate<B> dress them as Single and Extended are
// dressed, so that statements written for Single read the same on them.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <utility>

#include "console/arithmetic.h"
#include "console/run.h"

namespace volo {

template <class B>
class Intermediate;

// The operators, as hidden friends of a base of both number types, so that a
// stored operand converts to the intermediate format on its way in.
template <class B>
struct NumberOperators {
  [[gnu::always_inline]] friend Intermediate<B> operator+(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::add(a.value, b.value));
  }
  [[gnu::always_inline]] friend Intermediate<B> operator-(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::subtract(a.value, b.value));
  }
  [[gnu::always_inline]] friend Intermediate<B> operator*(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::multiply(a.value, b.value));
  }
  [[gnu::always_inline]] friend Intermediate<B> operator/(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::divide(a.value, b.value));
  }
  [[gnu::always_inline]] friend bool operator>(Intermediate<B> a, Intermediate<B> b) {
    return B::greater(a.value, b.value);
  }
  [[gnu::always_inline]] friend bool numbers_equal(Intermediate<B> a, Intermediate<B> b) {
    return B::equal(a.value, b.value);
  }
  [[gnu::always_inline]] friend Intermediate<B> floor_value(Intermediate<B> a) {
    return Intermediate<B>(B::floor(a.value));
  }
};

template <class B>
class Number;

template <class B>
class Intermediate : NumberOperators<B> {
 public:
  constexpr explicit Intermediate(typename B::value v) : value(v) {}
  // Stored as binary32 for a console operation that takes a Single; only
  // where the value is known to fit, as a fault would go unseen here.
  operator Single() const { return Single::from_bits(Number<B>(*this).bits()); }
  typename B::value value;
};

// A binary32 variable or constant; the same size and bits as Single.
template <class B>
class Number : NumberOperators<B> {
 public:
  using backend = B;

  constexpr Number() = default;
  static constexpr Number from_bits(std::uint32_t bits) {
    Number n;
    n.stored_ = std::bit_cast<typename B::stored>(bits);
    return n;
  }
  constexpr std::uint32_t bits() const { return std::bit_cast<std::uint32_t>(stored_); }

  [[gnu::always_inline]] Number(Intermediate<B> x) { B::store_into(stored_, x.value); }
  [[gnu::always_inline]] Number& operator=(Intermediate<B> x) {
    B::store_into(stored_, x.value);
    return *this;
  }
  constexpr Number(const Number&) = default;
  constexpr Number& operator=(const Number&) = default;

  [[gnu::always_inline]] operator Intermediate<B>() const {
    return Intermediate<B>(B::widen_from(stored_));
  }

 private:
  typename B::stored stored_{};
};

// The fault record of the software arithmetics on this thread: 0, or the
// error number of the first fault since it was cleared (6 or 11).
constinit inline thread_local int t_flight_fault = 0;

inline void note_flight_fault(int error_number) {
  if (t_flight_fault == 0) t_flight_fault = error_number;
}

// The checked arithmetic's implementations through their operation tables
// (the software one where there is no coprocessor), noting each fault
// (flight_arithmetic.cpp).
Extended recording_widen(ArithmeticKind kind, std::uint32_t bits);
std::uint32_t recording_store(ArithmeticKind kind, Extended x);
Extended recording_add(ArithmeticKind kind, Extended a, Extended b);
Extended recording_subtract(ArithmeticKind kind, Extended a, Extended b);
Extended recording_multiply(ArithmeticKind kind, Extended a, Extended b);
Extended recording_divide(ArithmeticKind kind, Extended a, Extended b);
Comparison recording_compare(ArithmeticKind kind, Extended a, Extended b);

// Those operations as a backend: slow, and it knows the first fault of a
// stretch in evaluation order.
template <ArithmeticKind Kind>
struct RecordingBackend {
  using value = Extended;
  using stored = std::uint32_t;
  static value widen_from(const stored& bits) { return recording_widen(Kind, bits); }
  static void store_into(stored& to, value x) { to = recording_store(Kind, x); }
  static value add(value a, value b) { return recording_add(Kind, a, b); }
  static value subtract(value a, value b) { return recording_subtract(Kind, a, b); }
  static value multiply(value a, value b) { return recording_multiply(Kind, a, b); }
  static value divide(value a, value b) { return recording_divide(Kind, a, b); }
  static bool greater(value a, value b) {
    return recording_compare(Kind, a, b) == Comparison::greater;
  }
  static bool equal(value a, value b) { return recording_compare(Kind, a, b) == Comparison::equal; }
  static void clear() { t_flight_fault = 0; }
  static bool faulted() { return t_flight_fault != 0; }
  template <class P, class S>
  static bool faulted_after(const P&, const S&) {
    return faulted();
  }
  static int fault_number() { return t_flight_fault; }
};

#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64
#define VOLO_X87_FLIGHT_ARITHMETIC 1

// The x87 unit's own instructions: long double is its 80-bit register format,
// and a statement's intermediate values stay in its registers. Every
// exception is masked (control word 037Fh: 64-bit precision, to nearest), so
// a fault leaves its sticky flag in the status word: invalid operation (01h),
// division by zero (04h), overflow (08h), the last also for a store to
// binary32 out of range.
struct X87Backend {
  using value = long double;
  using stored = float;
  // Loaded and stored by the unit itself, to and from the variable's own
  // memory: the compiler would otherwise do some binary32 operations on the
  // SSE unit (with the same results, as rounding twice is harmless there, but
  // with their faults flagged elsewhere) and shuttle values between the two.
  static value widen_from(const stored& x) {
    value v;
    __asm__ volatile("flds %1" : "=t"(v) : "m"(x));
    return v;
  }
  static void store_into(stored& to, value v) { __asm__("fstps %0" : "=m"(to) : "t"(v) : "st"); }
  static value add(value a, value b) { return a + b; }
  static value subtract(value a, value b) { return a - b; }
  static value multiply(value a, value b) { return a * b; }
  static value divide(value a, value b) { return a / b; }
  static bool greater(value a, value b) { return a > b; }
  static bool equal(value a, value b) { return a == b; }
  // Rounded to the nearest whole number, then one less if that lies above:
  // exact, as the value is whole from 2^63 up; -0 stays -0.
  static value floor(value x) {
    value whole;
    __asm__("frndint" : "=t"(whole) : "0"(x));
    return whole > x ? whole - 1 : whole;
  }

  static constexpr std::uint16_t kFaultFlags = 0x0D;

  static void clear() { __asm__ volatile("fnclex" ::: "memory"); }
  static bool faulted() {
    std::uint16_t status;
    __asm__ volatile("fnstsw %0" : "=a"(status)::"memory");
    return (status & kFaultFlags) != 0;
  }
  // The records as inputs keep every store of the stretch before the test.
  template <class P, class S>
  static bool faulted_after(const P& p, const S& s) {
    std::uint16_t status;
    __asm__ volatile("fnstsw %0" : "=a"(status) : "m"(p), "m"(s));
    return (status & kFaultFlags) != 0;
  }

  // The unit's whole environment saved, the settings of a flight loaded with
  // no flag raised, and the environment given back at the end: for a flight
  // run on a thread whose settings are not known.
  class Session {
   public:
    Session() {
      const std::uint16_t control_word = 0x037F;
      __asm__ volatile("fnstenv %0\n\tfnclex\n\tfldcw %1"
                       : "=m"(saved_)
                       : "m"(control_word)
                       : "memory");
    }
    ~Session() { __asm__ volatile("fldenv %0" : : "m"(saved_) : "memory"); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    struct Environment {
      std::uint32_t words[7];
    } saved_;
  };
};
#endif

// The software double-extended for whole stretches, with the short ways that
// the flight's operations take. A value is sig * 2^exp with the leading one
// of sig at bit 63, or zero (sig 0). The flight's expressions have at most
// five factors of binary32 size, so an intermediate value is never near the
// ends of the double-extended range: only the store to binary32 has a range
// to test (a debug build asserts it of every result). Products of two widened binary32 values and
// most sums of them are exact, and the rounding below finds nothing to add; every rounding is a
// compare and an add.
struct SoftwareBackend {
  struct value {
    std::uint64_t sig;
    std::int32_t exp;
    bool negative;
  };
  using stored = std::uint32_t;

  static constexpr std::int32_t kZeroExponent = -0x40000000;  // below every value's
  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

  [[gnu::always_inline]] static value zero(bool negative) { return {0, kZeroExponent, negative}; }

  // The exponents of the double-extended format's normal values: where the
  // checked arithmetic would give a denormal or an infinity, this one has
  // neither.
  static constexpr std::int32_t kLowestExponent = 1 - 16383 - 63;
  static constexpr std::int32_t kHighestExponent = 0x7FFE - 16383 - 63;
  [[gnu::always_inline]] static value in_range(value x) {
    assert(x.sig == 0 || (x.exp >= kLowestExponent && x.exp <= kHighestExponent));
    return x;
  }

  [[gnu::always_inline]] static value widen_from(const stored& bits) {
    const bool negative = (bits >> 31) != 0;
    const std::int32_t field = static_cast<std::int32_t>((bits >> 23) & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFFu;
    if (field != 0) {
      return {(fraction | 0x800000u) << 40, field - 127 - 63, negative};
    }
    if (fraction == 0) return zero(negative);
    const int shift = std::countl_zero(fraction);  // a subnormal: fraction * 2^-149
    return {fraction << shift, -149 - shift, negative};
  }

  // Rounds hi:lo (lo below the last place of hi, leading one at bit 63 of
  // hi) to 64 bits, to nearest with ties to even.
  [[gnu::always_inline]] static value rounded(std::uint64_t hi, std::uint64_t lo, std::int32_t exp,
                                              bool negative) {
    const std::uint64_t up = (lo > kTop) | ((lo == kTop) & hi);
    hi += up;
    if (hi == 0) {  // carried out of the top
      hi = kTop;
      ++exp;
    }
    return {hi, exp, negative};
  }

  [[gnu::always_inline]] static value add(value a, value b) { return in_range(sum(a, b)); }

  [[gnu::always_inline]] static value sum(value a, value b) {
    if (b.sig == 0) return a.sig != 0 ? a : zero(a.negative && b.negative);
    if (a.sig == 0) return b;
    if (a.exp < b.exp || (a.exp == b.exp && a.sig < b.sig)) std::swap(a, b);
    const std::uint32_t apart = static_cast<std::uint32_t>(a.exp - b.exp);
    // The short way: the smaller operand moves to the larger one's scale
    // without losing a bit, as a widened binary32 value does by up to 40
    // places; the sum then needs at most 65 bits.
    if (apart < 64 && (b.sig & ((std::uint64_t{1} << apart) - 1)) == 0) {
      const std::uint64_t aligned = b.sig >> apart;
      if (a.negative == b.negative) {
        std::uint64_t sum;
        if (!__builtin_add_overflow(a.sig, aligned, &sum)) return {sum, a.exp, a.negative};
        // 65 bits: the last one is the half of the new last place.
        return rounded((sum >> 1) | kTop, (sum & 1) << 63, a.exp + 1, a.negative);
      }
      const std::uint64_t difference = a.sig - aligned;
      if (difference == 0) return zero(false);
      const int shift = std::countl_zero(difference);
      return {difference << shift, a.exp - shift, a.negative};
    }
    // Two places apart or more, up to 63: what falls out below the last
    // place is one word of rest; a difference loses at most one place.
    if (apart >= 2 && apart < 64) {
      const std::uint64_t aligned = b.sig >> apart;
      const std::uint64_t lost = b.sig << (64 - apart);
      if (a.negative == b.negative) {
        std::uint64_t sum;
        if (!__builtin_add_overflow(a.sig, aligned, &sum))
          return rounded(sum, lost, a.exp, a.negative);
        return rounded((sum >> 1) | kTop, ((sum & 1) << 63) | (lost != 0), a.exp + 1, a.negative);
      }
      const std::uint64_t difference = a.sig - aligned - (lost != 0);
      const std::uint64_t rest = 0 - lost;
      if ((difference & kTop) != 0) return rounded(difference, rest, a.exp, a.negative);
      return rounded((difference << 1) | (rest >> 63), rest << 1, a.exp - 1, a.negative);
    }
    // Both at bit 126 of a 128-bit word, the smaller shifted to the larger's
    // scale with whatever falls out kept as a sticky bit 0.
    const unsigned __int128 larger = static_cast<unsigned __int128>(a.sig) << 63;
    unsigned __int128 smaller = static_cast<unsigned __int128>(b.sig) << 63;
    if (apart < 64) {
      smaller >>= apart;  // the 63 zero bits at the bottom take it exactly
    } else if (apart < 127) {
      const bool lost = (smaller << (128 - apart)) != 0;
      smaller = (smaller >> apart) | static_cast<unsigned __int128>(lost);
    } else {
      smaller = 1;
    }
    unsigned __int128 sum;
    if (a.negative == b.negative) {
      sum = larger + smaller;
    } else {
      sum = larger - smaller;
      if (sum == 0) return zero(false);
    }
    const auto high = static_cast<std::uint64_t>(sum >> 64);
    const int shift =
        high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(sum));
    sum <<= shift;
    return rounded(static_cast<std::uint64_t>(sum >> 64), static_cast<std::uint64_t>(sum),
                   a.exp + 1 - shift, a.negative);
  }

  [[gnu::always_inline]] static value subtract(value a, value b) {
    b.negative = !b.negative;
    return add(a, b);
  }

  [[gnu::always_inline]] static value multiply(value a, value b) {
    const bool negative = a.negative != b.negative;
    if (a.sig == 0 || b.sig == 0) return zero(negative);
    const unsigned __int128 product = static_cast<unsigned __int128>(a.sig) * b.sig;
    auto hi = static_cast<std::uint64_t>(product >> 64);
    auto lo = static_cast<std::uint64_t>(product);
    // The product of two leading ones is at bit 126 or 127: one place to
    // shift or none, without a branch.
    const std::uint64_t shift = (hi >> 63) ^ 1;
    hi = (hi << shift) | ((lo >> 63) & shift);
    lo <<= shift;
    return in_range(
        rounded(hi, lo, a.exp + b.exp + 64 - static_cast<std::int32_t>(shift), negative));
  }

  [[gnu::always_inline]] static value divide(value a, value b) {
    const bool negative = a.negative != b.negative;
    if (b.sig == 0) {
      note_flight_fault(a.sig == 0 ? errors::overflow : errors::division_by_zero);
      return zero(negative);
    }
    if (a.sig == 0) return zero(negative);
    // The 64 quotient bits of a.sig * 2^64 (or * 2^63 when it is not below
    // b.sig) by b.sig, with the leading one at bit 63, and the remainder.
    const std::uint64_t halved = a.sig >= b.sig;
    const std::uint64_t high = a.sig >> halved;
    const std::uint64_t low = (a.sig << 63) & (0 - halved);
    std::uint64_t quotient;
    std::uint64_t remainder;
    divide_128_by_64(high, low, b.sig, quotient, remainder);
    // The rest, as the rounding reads it: the half bit when the remainder is
    // at least half the divisor, and a sticky bit unless it is exactly half
    // or nothing.
    const std::uint64_t to_divisor = b.sig - remainder;
    const std::uint64_t at_least_half = remainder >= to_divisor;
    const std::uint64_t sticky = (remainder != 0) & (remainder != to_divisor);
    return in_range(rounded(quotient, (at_least_half << 63) | sticky,
                            a.exp - b.exp - 64 + static_cast<std::int32_t>(halved), negative));
  }

  // high:low / divisor, the quotient known to fit in 64 bits.
  [[gnu::always_inline]] static void divide_128_by_64(std::uint64_t high, std::uint64_t low,
                                                      std::uint64_t divisor,
                                                      std::uint64_t& quotient,
                                                      std::uint64_t& remainder) {
#if defined(__x86_64__)
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
#else
    const unsigned __int128 n = (static_cast<unsigned __int128>(high) << 64) | low;
    quotient = static_cast<std::uint64_t>(n / divisor);
    remainder = static_cast<std::uint64_t>(n % divisor);
#endif
  }

  [[gnu::always_inline]] static void store_into(stored& to, value x) { to = store(x); }
  [[gnu::always_inline]] static stored store(value x) {
    const std::uint32_t sign = x.negative ? 0x80000000u : 0;
    if (x.sig == 0) return sign;
    const std::int32_t field = x.exp + 63 + 127;  // of the leading one
    if (field <= 0) return sign | subnormal(x.sig, 1 - field);
    const std::uint64_t kept = x.sig >> 40;
    const std::uint64_t rest = x.sig & 0xFFFFFFFFFFu;
    const std::uint64_t half = std::uint64_t{1} << 39;
    const std::uint64_t up = (rest > half) | ((rest == half) & kept);
    // The leading one of kept adds itself to the exponent field, and a carry
    // out of the rounded significand does the same.
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(field - 1) << 23) + kept + up;
    if (magnitude >= 0x7F800000u) {
      note_flight_fault(errors::overflow);
      return sign | 0x7F800000u;
    }
    return sign | static_cast<std::uint32_t>(magnitude);
  }

  // sig * 2^-(149 + 63 + shift - 1), rounded to a multiple of 2^-149.
  [[gnu::always_inline]] static std::uint32_t subnormal(std::uint64_t sig, std::int32_t shift) {
    const std::int32_t dropped = 40 + shift;
    if (dropped > 64) return 0;  // below half the smallest subnormal value
    const std::uint64_t kept = dropped == 64 ? 0 : sig >> dropped;
    const std::uint64_t rest = dropped == 64 ? sig : sig << (64 - dropped);
    const std::uint64_t up = (rest > kTop) | ((rest == kTop) & kept);
    return static_cast<std::uint32_t>(kept + up);  // up to 2^23: the smallest normal value
  }

  static value floor(value x) {
    if (x.sig == 0 || x.exp >= 0) return x;  // zero, or no fraction bits
    if (x.exp <= -64) return x.negative ? value{kTop, -63, true} : zero(false);  // below 1
    const std::uint64_t fraction = (std::uint64_t{1} << -x.exp) - 1;
    if ((x.sig & fraction) == 0) return x;
    std::uint64_t whole = x.sig & ~fraction;
    if (!x.negative) return {whole, x.exp, false};
    whole += fraction + 1;                           // one further from zero
    if (whole == 0) return {kTop, x.exp + 1, true};  // carried to the next power of two
    return {whole, x.exp, true};
  }

  [[gnu::always_inline]] static bool magnitude_below(value a, value b) {
    return a.exp != b.exp ? a.exp < b.exp : a.sig < b.sig;
  }
  [[gnu::always_inline]] static bool greater(value a, value b) {
    if (a.sig == 0 && b.sig == 0) return false;
    if (a.negative != b.negative) return !a.negative;
    return a.negative ? magnitude_below(a, b) : magnitude_below(b, a);
  }
  [[gnu::always_inline]] static bool equal(value a, value b) {
    if (a.sig == 0 && b.sig == 0) return true;
    return a.negative == b.negative && a.exp == b.exp && a.sig == b.sig;
  }

  static void clear() { t_flight_fault = 0; }
  static bool faulted() { return t_flight_fault != 0; }
  template <class P, class S>
  static bool faulted_after(const P&, const S&) {
    return faulted();
  }
};

}  // namespace volo
