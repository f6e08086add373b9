// The recording arithmetic: the checked arithmetic's operation tables, a
// fault noted instead of raised. Once a fault is noted the values no longer
// matter.
#include "sim/flight_arithmetic.h"

namespace volo {

namespace {

// Runs each operation through a table picked by kind, with software standing in when
// coprocessor_arithmetic() gives null. A fault leaves the return value usable in form only, so
// callers learn of it from what note_flight_fault recorded.
const ArithmeticOps& ops_of(ArithmeticKind kind) {
  const ArithmeticOps* coprocessor = coprocessor_arithmetic();
  return kind == ArithmeticKind::coprocessor && coprocessor != nullptr ? *coprocessor
                                                                       : software_arithmetic();
}

// Tests only the result, so an infinity carried in by an operand and surviving is noted as
// overflow too.
Extended noted(Extended result) {
  if (is_infinite(result)) note_flight_fault(errors::overflow);
  return result;
}

}  // namespace

Extended recording_widen(ArithmeticKind kind, std::uint32_t bits) {
  return ops_of(kind).widen(bits);
}

std::uint32_t recording_store(ArithmeticKind kind, Extended x) {
  const StoreResult stored = ops_of(kind).store(x);
  // A value finite as Extended can still be too large for 32 bits, hence the separate flag.
  if (stored.overflow) note_flight_fault(errors::overflow);
  return stored.bits;
}

Extended recording_add(ArithmeticKind kind, Extended a, Extended b) {
  return noted(ops_of(kind).add(a, b));
}

Extended recording_subtract(ArithmeticKind kind, Extended a, Extended b) {
  return noted(ops_of(kind).subtract(a, b));
}

Extended recording_multiply(ArithmeticKind kind, Extended a, Extended b) {
  return noted(ops_of(kind).multiply(a, b));
}

Extended recording_divide(ArithmeticKind kind, Extended a, Extended b) {
  // Zero divisors never reach the table; 0/0 is noted as overflow.
  if (is_zero(b)) {
    note_flight_fault(is_zero(a) ? errors::overflow : errors::division_by_zero);
    const std::uint16_t sign = (a.sign_exponent ^ b.sign_exponent) & 0x8000;
    // Bypasses noted(), which would add an overflow. For -1/+0, 0x8000 | 0x7FFF gives 0xFFFF,
    // negative infinity.
    return Extended{std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};  // infinite
  }
  return noted(ops_of(kind).divide(a, b));
}

Comparison recording_compare(ArithmeticKind kind, Extended a, Extended b) {
  return ops_of(kind).compare(a, b);
}

}  // namespace volo
