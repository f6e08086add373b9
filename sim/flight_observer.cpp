/*
 * Computes a table row's five columns in the intermediate format of the kind asked for and returns
 * them as values instead of printing them, noting an overflow in the result rather than raising
 * it.
 */
#include "sim/flight_observer.h"

namespace volo {
namespace {

// The row's columns on the checked arithmetic of Kind, through the recording
// arithmetic's operations (which note nothing here: the columns cannot fault).
template <ArithmeticKind Kind>
std::array<Extended, 5> columns_on(const FlightParameters& p, const FlightState& s) {
  using Num = Number<RecordingBackend<Kind>>;
  const auto wide = table_columns(same_records<BasicFlightParameters<Num>>(p),
                                  same_records<BasicFlightState<Num>>(s));
  std::array<Extended, 5> columns;
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = wide[i].value;
  return columns;
}

}  // namespace

TableRowValues table_row_values(const FlightParameters& p, const FlightState& s,
                                ArithmeticKind kind) {
  // The coprocessor's operations are dereferenced only once the unit is known to be available;
  // otherwise the software ones do the stores and floors.
  const ArithmeticOps& ops = kind == ArithmeticKind::coprocessor && coprocessor_available()
                                 ? *coprocessor_arithmetic()
                                 : software_arithmetic();
  const std::array<Extended, 5> columns = kind == ArithmeticKind::coprocessor
                                              ? columns_on<ArithmeticKind::coprocessor>(p, s)
                                              : columns_on<ArithmeticKind::software>(p, s);
  TableRowValues values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    values.stored[i] = Single::from_bits(ops.store(columns[i]).bits);
    // The floor takes the unrounded column, not the stored value: 2.99999999 rounds to 3 in
    // binary32, yet its floor is 2.
    const StoreResult printed = ops.store(ops.floor(columns[i]));
    values.printed[i] = Single::from_bits(printed.bits);
    // The zero test keeps the first overflow: with i = 1 and i = 3 overflowing, the result stays
    // 2.
    if (printed.overflow && values.overflow_column == 0)
      values.overflow_column = static_cast<int>(i) + 1;
  }
  return values;
}

}  // namespace volo
