// Arithmetics for whole stretches of statements, beside the checked one of
// arithmetic.h: the same bits, but a fault does not end the run where it
// arises. It is only noted (in the x87 unit's sticky status flags, or in a
// per-thread record for the software ones) and asked for with faulted() at
// the end of the stretch; whoever runs the stretch then runs it again on an
// arithmetic that tells where the fault arose.
//
// A backend B gives the formats and the operations:
//   value, stored                     the intermediate and the binary32 format
//   widen(stored), store(value)       exact widening, rounding to binary32
//   add, subtract, multiply, divide   value x value -> value
//   greater, equal                    exact comparisons (+0 equals -0)
//   clear(), faulted()                the fault record of this thread
//   faulted_after(p, s)               the same, once the records p and s are
//                                     written (every statement ends in one)
// Number<B> and Intermediate<B> dress them as Single and Extended are
// dressed, so that statements written for Single read the same on them.
#pragma once

#include <bit>
#include <cstdint>

#include "console/arithmetic.h"

namespace volo {

template <class B>
class Intermediate;

// The operators, as hidden friends of a base of both number types, so that a
// stored operand converts to the intermediate format on its way in.
template <class B>
struct NumberOperators {
  friend Intermediate<B> operator+(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::add(a.value, b.value));
  }
  friend Intermediate<B> operator-(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::subtract(a.value, b.value));
  }
  friend Intermediate<B> operator*(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::multiply(a.value, b.value));
  }
  friend Intermediate<B> operator/(Intermediate<B> a, Intermediate<B> b) {
    return Intermediate<B>(B::divide(a.value, b.value));
  }
  friend bool operator>(Intermediate<B> a, Intermediate<B> b) { return B::greater(a.value, b.value); }
  friend bool numbers_equal(Intermediate<B> a, Intermediate<B> b) {
    return B::equal(a.value, b.value);
  }
};

template <class B>
class Intermediate : NumberOperators<B> {
 public:
  constexpr explicit Intermediate(typename B::value v) : value(v) {}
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

  Number(Intermediate<B> x) : stored_(B::store(x.value)) {}
  Number& operator=(Intermediate<B> x) {
    stored_ = B::store(x.value);
    return *this;
  }
  constexpr Number(const Number&) = default;
  constexpr Number& operator=(const Number&) = default;

  operator Intermediate<B>() const { return Intermediate<B>(B::widen(stored_)); }

 private:
  typename B::stored stored_{};
};

// The fault record of the software arithmetics on this thread: 0, or the
// error number of the first fault since it was cleared (6 or 11).
constinit inline thread_local int t_flight_fault = 0;

inline void note_flight_fault(int error_number) {
  if (t_flight_fault == 0) t_flight_fault = error_number;
}

// The implementations of arithmetic.cpp through their operation tables (the
// coprocessor's where there is none: the software one), noting each fault.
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
  static value widen(stored bits) { return recording_widen(Kind, bits); }
  static stored store(value x) { return recording_store(Kind, x); }
  static value add(value a, value b) { return recording_add(Kind, a, b); }
  static value subtract(value a, value b) { return recording_subtract(Kind, a, b); }
  static value multiply(value a, value b) { return recording_multiply(Kind, a, b); }
  static value divide(value a, value b) { return recording_divide(Kind, a, b); }
  static bool greater(value a, value b) { return recording_compare(Kind, a, b) == Comparison::greater; }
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
  static value widen(stored x) { return x; }
  static stored store(value x) { return static_cast<float>(x); }
  static value add(value a, value b) { return a + b; }
  static value subtract(value a, value b) { return a - b; }
  static value multiply(value a, value b) { return a * b; }
  static value divide(value a, value b) { return a / b; }
  static bool greater(value a, value b) { return a > b; }
  static bool equal(value a, value b) { return a == b; }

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

// The software double-extended for whole stretches.
using SoftwareBackend = RecordingBackend<ArithmeticKind::software>;

}  // namespace volo
