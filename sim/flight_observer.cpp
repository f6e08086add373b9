#include "sim/flight_observer.h"

namespace volo {

TableRowValues table_row_values(const FlightParameters& p, const FlightState& s,
                                ArithmeticKind kind) {
  const ArithmeticOps& ops = kind == ArithmeticKind::coprocessor && coprocessor_available()
                                 ? *coprocessor_arithmetic()
                                 : software_arithmetic();
  const Extended k1000 = ops.widen(0x447A0000);
  const Extended k3_6 = ops.widen(0x40666666);
  const std::array<Extended, 5> columns = {
      ops.multiply(ops.widen(s.elapsed.bits()), k1000),
      ops.multiply(ops.subtract(ops.widen(p.mass_full.bits()), ops.widen(s.mass_spent.bits())),
                   k1000),
      ops.widen(s.acceleration.bits()),
      ops.multiply(ops.widen(s.velocity.bits()), k3_6),
      ops.widen(s.height.bits()),
  };
  TableRowValues values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    values.stored[i] = Single::from_bits(ops.store(columns[i]).bits);
    const StoreResult printed = ops.store(ops.floor(columns[i]));
    values.printed[i] = Single::from_bits(printed.bits);
    if (printed.overflow && values.overflow_column == 0) values.overflow_column = static_cast<int>(i) + 1;
  }
  return values;
}

}  // namespace volo
