// Numbers of the program: binary32 in storage, double-extended between stores.
//
// Every variable and constant is a `Single`. Operating on Singles gives an
// `Extended` (1 sign bit, 15 exponent bits with bias 16383, 64-bit significand
// with an explicit integer bit), the exact result rounded once to 64 bits, to
// nearest with ties to even. Assigning an Extended to a Single is
// `store_binary32`. So a statement of the flight model reads as its formula:
//
//     acceleration = ((thrust - drag) / (mass_full - mass_spent)) + minus_9_8;
//
// Two implementations compute the Extended operations with identical bits: the
// x87 unit through `long double` (where that is the 80-bit format) and a
// software double-extended. One of them is selected once, at start-up.
//
// Faults end the run through raise_run_error at the place of the operation: a
// nonzero value divided by zero is error 11, zero divided by zero and any
// overflow (an Extended result out of range, or a store of a magnitude of
// 2^128 - 2^103 or more) are error 6. Underflow is silent.
#pragma once

#include <cstdint>

namespace volo {

struct Extended {
  std::uint64_t significand = 0;    // bit 63 is the integer bit
  std::uint16_t sign_exponent = 0;  // bit 15 sign, bits 14..0 biased exponent
};

// The same encoding, bit for bit: +0 and -0 differ here. Numbers are
// compared with compare_numbers and numbers_equal.
constexpr bool same_bits(const Extended& a, const Extended& b) {
  return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}

enum class Comparison { less, equal, greater };

class Single {
 public:
  constexpr Single() = default;
  static constexpr Single from_bits(std::uint32_t bits) {
    Single s;
    s.bits_ = bits;
    return s;
  }
  constexpr std::uint32_t bits() const { return bits_; }

  // store_binary32, with the caller as the failing place of an overflow.
  Single(const Extended& value);
  Single& operator=(const Extended& value);
  constexpr Single(const Single&) = default;
  constexpr Single& operator=(const Single&) = default;

  // Exact widening.
  operator Extended() const;

 private:
  std::uint32_t bits_ = 0;
};

// The four operations, each raising its fault at the caller's place.
Extended operator+(const Extended& a, const Extended& b);
Extended operator-(const Extended& a, const Extended& b);
Extended operator*(const Extended& a, const Extended& b);
Extended operator/(const Extended& a, const Extended& b);

// Exact comparison; +0 and -0 are equal.
Comparison compare_numbers(const Extended& a, const Extended& b);
bool operator>(const Extended& a, const Extended& b);
bool numbers_equal(const Extended& a, const Extended& b);

// The greatest whole number not above the value, exact; raises nothing.
Extended floor_value(const Extended& value);

// store_binary32 as a named operation (same as assigning to a Single).
Single store_binary32(const Extended& value);

enum class ArithmeticKind { coprocessor, software };

// True where `long double` is the x87 80-bit format, so the coprocessor
// implementation can be used.
bool coprocessor_available();
// Selects the implementation for the rest of the process and resets it.
void select_arithmetic(ArithmeticKind kind);
ArithmeticKind selected_arithmetic();
// Empties the unit of pending values and loads the settings again.
void reset_arithmetic();

// The implementations themselves, without fault handling: operands are finite,
// divisors nonzero; a result beyond the Extended range comes back infinite.
struct StoreResult {
  std::uint32_t bits = 0;
  bool overflow = false;
};

struct ArithmeticOps {
  Extended (*add)(Extended, Extended);
  Extended (*subtract)(Extended, Extended);
  Extended (*multiply)(Extended, Extended);
  Extended (*divide)(Extended, Extended);
  Extended (*widen)(std::uint32_t binary32_bits);
  StoreResult (*store)(Extended);
  Extended (*floor)(Extended);
  Comparison (*compare)(Extended, Extended);
  void (*reset)();
};

const ArithmeticOps& software_arithmetic();
// Null where coprocessor_available() is false.
const ArithmeticOps* coprocessor_arithmetic();
// The implementation that select_arithmetic chose.
const ArithmeticOps& arithmetic();

// Helpers on the formats that need no rounding.
bool is_zero(const Extended& x);
bool is_infinite(const Extended& x);
// Exact conversion of a finite double.
Extended extended_from_double(double value);

}  // namespace volo
