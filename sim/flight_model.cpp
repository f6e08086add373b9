#include "sim/flight_model.h"

namespace volo {
namespace {

// The program's constants, as binary32 values.
constexpr Single k6_908 = Single::from_bits(0x40DD0E57);  // one unit above the nearest to 6.908
constexpr Single k1000000 = Single::from_bits(0x49742400);
constexpr Single k1000 = Single::from_bits(0x447A0000);
constexpr Single k0 = Single::from_bits(0x00000000);
constexpr Single k1 = Single::from_bits(0x3F800000);
constexpr Single kMinus9_8 = Single::from_bits(0xC11CCCCD);
constexpr Single k0_645 = Single::from_bits(0x3F251EB8);
constexpr Single k9_8 = Single::from_bits(0x411CCCCD);
constexpr Single k100 = Single::from_bits(0x42C80000);
constexpr Single k3_6 = Single::from_bits(0x40666666);
constexpr Single k20 = Single::from_bits(0x41A00000);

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

FlightState run_flight(FlightParameters& p, bool printer_wanted) {
  FlightState s;

  // Set-up.
  s.area_factor = ((p.diameter * p.diameter) * k6_908) / k1000000;
  p.mass_full = p.mass_full / k1000;
  p.mass_empty = p.mass_empty / k1000;
  s.mass_spent = k0;
  s.drag = k0;
  s.velocity_previous = k0;
  s.velocity = k0;
  s.height = k0;
  s.height_previous = k0;
  s.elapsed = k0;
  s.row_counter = k0;
  s.time_step = p.burn_time / k1000;
  s.mass_step = (p.mass_full - p.mass_empty) / k1000;

  print_table_header(printer_wanted);

  // Powered phase: exactly 1000 steps, the mass falling linearly.
  s.step_counter = k1;
  while (!(s.step_counter > k1000)) {
    s.row_counter = s.row_counter + k1;
    s.acceleration = ((p.thrust - s.drag) / (p.mass_full - s.mass_spent)) + kMinus9_8;
    s.mass_spent = s.mass_spent + s.mass_step;
    s.velocity = (s.acceleration * s.time_step) + s.velocity_previous;
    s.velocity_previous = s.velocity;
    s.height = (s.velocity * s.time_step) + s.height_previous;
    s.height_previous = s.height;
    s.drag = ((((k0_645 * s.velocity) * s.velocity) * p.drag_factor) * s.area_factor) / k9_8;
    s.elapsed = s.elapsed + s.time_step;
    if (numbers_equal(s.row_counter, k100)) {
      print_flight_row(p, s, printer_wanted);
      s.row_counter = k0;
    }
    s.step_counter = s.step_counter + k1;
  }

  // Coasting set-up.
  p.burn_time = k20;
  s.time_step = p.burn_time / k1000;

  // Coasting phase: until the velocity is no longer positive, at most 1000
  // steps of 20 ms at the empty mass.
  s.step_counter = k1;
  while (!(s.step_counter > k1000)) {
    s.row_counter = s.row_counter + k1;
    s.acceleration = ((k0 - s.drag) / p.mass_empty) + kMinus9_8;
    s.velocity = (s.acceleration * s.time_step) + s.velocity_previous;
    s.velocity_previous = s.velocity;
    s.height = (s.velocity * s.time_step) + s.height_previous;
    s.height_previous = s.height;
    if (!(s.velocity > k0)) break;
    s.drag = ((((k0_645 * s.velocity) * s.velocity) * p.drag_factor) * s.area_factor) / k9_8;
    s.elapsed = s.elapsed + s.time_step;
    if (numbers_equal(s.row_counter, k100)) {
      print_flight_row(p, s, printer_wanted);
      s.row_counter = k0;
    }
    s.step_counter = s.step_counter + k1;
  }

  // Final row, in every case.
  print_flight_row(p, s, printer_wanted);
  return s;
}

}  // namespace volo
