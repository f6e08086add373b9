#include "sim/flight_model.h"

#include "sim/flight_statements.h"

namespace volo {
namespace {

constexpr Single k1000 = Single::from_bits(0x447A0000);
constexpr Single k3_6 = Single::from_bits(0x40666666);

void print_row_on_channel(const FlightParameters& p, const FlightState& s) {
  print_number(floor_value(s.elapsed * k1000), PrintSeparator::next_zone);
  print_number(floor_value((p.mass_full - s.mass_spent) * k1000), PrintSeparator::next_zone);
  print_number(floor_value(s.acceleration), PrintSeparator::next_zone);
  print_number(floor_value(s.velocity * k3_6), PrintSeparator::next_zone);
  print_number(floor_value(s.height), PrintSeparator::end_of_line);
}

void print_header_on_channel() {
  print_text("tempo {msec}", PrintSeparator::next_zone);
  print_text("peso {gr} ", PrintSeparator::next_zone);
  print_text("acc. {m/s2}", PrintSeparator::next_zone);
  print_text("vel. {K/h}", PrintSeparator::next_zone);
  print_text("dis. {m}", PrintSeparator::end_of_line);
}

// What the program's flight shows: the table, through the console operations.
struct TableEffects {
  bool printer_wanted = false;
  static constexpr bool sees_steps = false;

  bool set_up(const FlightParameters&, const FlightState&) {
    print_table_header(printer_wanted);
    return true;
  }
  bool row(FlightPhase, const FlightParameters& p, const FlightState& s) {
    print_flight_row(p, s, printer_wanted);
    return true;
  }
  bool final_row(const FlightParameters& p, const FlightState& s) {
    print_flight_row(p, s, printer_wanted);
    return true;
  }
};

// The statements on the checked arithmetic, where a fault raises its error at
// the operation's own place. One function, so that the place of an operation
// is the same whether the whole flight or only a faulted stretch runs here.
[[gnu::noinline, gnu::noclone]] void fly_checked(FlightStage from, FlightParameters& p,
                                                 FlightState& s, TableEffects& table) {
  DirectSink<Single, TableEffects> sink{table, {}};
  fly(from, p, s, sink);
}

template <class Fast>
void fly_fast_then_checked(FlightParameters& p, FlightState& s, TableEffects& table) {
  if (std::optional<Checkpoint> from = fly_fast<Fast>(p, s, table)) {
    p = from->parameters;
    s = from->state;
    fly_checked(from->stage, p, s, table);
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
  print_row_on_channel(p, s);
  if (printer_wanted) {
    select_printer();
    print_row_on_channel(p, s);
  }
}

FlightState run_flight(FlightParameters& p, bool printer_wanted, FlightPath path) {
  FlightState s;
  TableEffects table{printer_wanted};
  if (path == FlightPath::checked) {
    fly_checked(FlightStage::set_up, p, s, table);
    return s;
  }
#ifdef VOLO_X87_FLIGHT_ARITHMETIC
  if (selected_arithmetic() == ArithmeticKind::coprocessor) {
    fly_fast_then_checked<Number<X87Backend>>(p, s, table);
    return s;
  }
#endif
  fly_fast_then_checked<Number<SoftwareBackend>>(p, s, table);
  return s;
}

}  // namespace volo
