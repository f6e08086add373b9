#include "sim/flight_model.h"

#include "sim/flight_statements.h"

#include <cmath>
#include <type_traits>

namespace volo {
namespace {

// The row's statements, on the checked arithmetic or, for a row that cannot
// overflow, on the fast one. Each column is a print of its own, so that an
// overflowing store is reported at its column's place.
template <class Num>
void print_row_on_channel(const BasicFlightParameters<Num>& p, const BasicFlightState<Num>& s) {
  const auto columns = table_columns(p, s);
  print_number(floor_value(columns[0]), PrintSeparator::next_zone);
  print_number(floor_value(columns[1]), PrintSeparator::next_zone);
  print_number(floor_value(columns[2]), PrintSeparator::next_zone);
  print_number(floor_value(columns[3]), PrintSeparator::next_zone);
  print_number(floor_value(columns[4]), PrintSeparator::end_of_line);
}

template <class Num>
void print_row_on_both(const BasicFlightParameters<Num>& p, const BasicFlightState<Num>& s,
                       bool printer_wanted) {
  print_row_on_channel(p, s);
  if (printer_wanted) {
    select_printer();
    print_row_on_channel(p, s);
  }
}

// A print of its own for each column, as for a row.
void print_header_on_channel() {
  print_text(kTableHeader[0], PrintSeparator::next_zone);
  print_text(kTableHeader[1], PrintSeparator::next_zone);
  print_text(kTableHeader[2], PrintSeparator::next_zone);
  print_text(kTableHeader[3], PrintSeparator::next_zone);
  print_text(kTableHeader[4], PrintSeparator::end_of_line);
}

// What the program's flight shows: the table, through the console
// operations. A row that cannot overflow is computed on Num's arithmetic, any
// other on the checked one, which raises the error at its place.
template <class Num>
struct TableEffects {
  bool printer_wanted = false;
  static constexpr bool sees_steps = false;

  bool show_set_up(const FlightParameters&, const FlightState&) {
    print_table_header(printer_wanted);
    return true;
  }
  bool show_row(FlightPhase, const FlightParameters& p, const FlightState& s) {
    if (std::is_same_v<Num, Single> || row_may_overflow(p, s)) {
      print_flight_row(p, s, printer_wanted);
    } else {
      print_row_on_both(same_records<BasicFlightParameters<Num>>(p),
                        same_records<BasicFlightState<Num>>(s), printer_wanted);
    }
    return true;
  }
  bool show_final_row(const FlightParameters& p, const FlightState& s) {
    return show_row({}, p, s);
  }
};

using CheckedTable = TableEffects<Single>;

// Binary32 values operated on in double: enough for the test whether a row
// can overflow (no store, comparison or floor).
struct DoubleBackend {
  using value = double;
  using stored = float;
  static value widen_from(const stored& x) { return x; }
  static value subtract(value a, value b) { return a - b; }
  static value multiply(value a, value b) { return a * b; }
};

// The statements on the checked arithmetic, where a fault raises its error at
// the operation's own place. One function, so that the place of an operation
// is the same whether the whole flight or only a faulted stretch runs here.
// (gcc would otherwise clone it for the constant arguments of a call; clang
// makes no such clones and has no attribute against them.)
#if defined(__clang__)
#define VOLO_ONE_BODY gnu::noinline
#else
#define VOLO_ONE_BODY gnu::noinline, gnu::noclone
#endif
[[VOLO_ONE_BODY]] void fly_checked(FlightStage from, FlightParameters& p, FlightState& s,
                                   bool printer_wanted) {
  CheckedTable table{printer_wanted};
  DirectSink<Single, CheckedTable> sink{table, {}};
  fly(from, p, s, sink);
}

template <class Fast>
void fly_fast_then_checked(FlightParameters& p, FlightState& s, bool printer_wanted) {
  TableEffects<Fast> table{printer_wanted};
  if (std::optional<Checkpoint> from = fly_fast<Fast>(p, s, table)) {
    p = from->parameters;
    s = from->state;
    fly_checked(from->stage, p, s, printer_wanted);
  }
}

}  // namespace

void print_table_header(bool printer_wanted) {
  print_header_on_channel();
  if (printer_wanted) {
    select_printer();
    print_header_on_channel();
  }
}

void print_flight_row(const FlightParameters& p, const FlightState& s, bool printer_wanted) {
  print_row_on_both(p, s, printer_wanted);
}

bool row_may_overflow(const FlightParameters& p, const FlightState& s) {
  // In double, each column's value is exact or nearly so; a margin of far
  // more than its error keeps every value that could reach the binary32
  // limit for the exact test.
  constexpr double kSafe = 3.0e38;
  using Approximate = Number<DoubleBackend>;
  const auto columns = table_columns(same_records<BasicFlightParameters<Approximate>>(p),
                                     same_records<BasicFlightState<Approximate>>(s));
  for (const auto& c : columns) {
    if (!(std::fabs(c.value) < kSafe)) return true;
  }
  return false;
}

FlightState run_flight(FlightParameters& p, bool printer_wanted, FlightPath path) {
  FlightState s;
  if (path == FlightPath::checked) {
    fly_checked(FlightStage::set_up, p, s, printer_wanted);
    return s;
  }
#ifdef VOLO_X87_FLIGHT_ARITHMETIC
  if (selected_arithmetic() == ArithmeticKind::coprocessor) {
    fly_fast_then_checked<Number<X87Backend>>(p, s, printer_wanted);
    return s;
  }
#endif
  fly_fast_then_checked<Number<SoftwareBackend>>(p, s, printer_wanted);
  return s;
}

}  // namespace volo
