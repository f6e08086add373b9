// Every figure and row of a few physical flights as the hexadecimal bits of
// their doubles: what must come out the same from every compiler, level of
// optimisation and processor. Used by the test itself and by the small
// program it builds with other compilers (physical_bits_main.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "physical/flight.h"
#include "tests/support/physical_rockets.h"
#include "tests/support/turning_rockets.h"

namespace volo::testing {

// Copying the bytes keeps what a decimal print could lose, such as the last bit of the fraction.
// 1.0 becomes 3ff0000000000000 and a space: 16 digits, the space and the ending null take 18 of
// the 20 characters.
inline void append_bits(std::string& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[20];
  std::snprintf(text, sizeof text, "%016llx ", static_cast<unsigned long long>(bits));
  out += text;
}

// A missing value still takes a place in the text, so the figures after it keep their positions
// when two outputs are compared.
inline void append_bits(std::string& out, const std::optional<double>& value) {
  if (value) {
    append_bits(out, *value);
  } else {
    out += "- ";
  }
}

struct BitsRecorder : physical::FlightObserver {
  std::string& out;
  explicit BitsRecorder(std::string& o) : out(o) {}
  void row(const physical::Row& r) override {
    for (double v :
         {r.time_s, r.altitude_m, r.downrange_m, r.vertical_velocity_m_s, r.horizontal_velocity_m_s,
          r.acceleration_m_s2, r.mass_g, r.thrust_n, r.drag_n, r.mach, r.air_density_kg_m3,
          r.angle_of_attack_deg, r.pitch_deg, r.pitch_rate_deg_s}) {
      append_bits(out, v);
    }
    out += physical::event_names(r.events) + "\n";
  }
};

inline std::string physical_flight_bits() {
  physical::FlightSetup windy = c6_rocket();
  windy.wind_m_s = 4;
  windy.angle_deg = 5;
  windy.listed_delays_s = {3, 5, 7};
  windy.delay_s.reset();
  physical::FlightSetup mountain;
  mountain.thrust = physical::ThrustCurve::constant(60, 1.2);
  mountain.full_mass_kg = 0.5;
  mountain.empty_mass_kg = 0.45;
  mountain.diameter_m = 0.041;
  mountain.drag = physical::DragCoefficient(0.6);
  mountain.site = physical::LaunchSite{1500, 30.0, 850.0};
  mountain.wind_m_s = -6;
  mountain.rail_m = 2;
  mountain.angle_deg = 12;
  mountain.recovery = {physical::opened_at_ejection({0.6, 0.9})};
  // Falling freely, the ejection before the apogee: the climb flown on
  // without it for the optimum delay.
  physical::FlightSetup ballistic = c6_rocket();
  ballistic.recovery.clear();
  ballistic.delay_s = 3;
  ballistic.wind_m_s = 3;
  // Turning: into a gusty wind off a leaning rail, and an unstable rocket
  // tumbling down without a parachute.
  physical::FlightSetup turning = turning_c6_rocket();
  turning.wind_m_s = 6;
  turning.angle_deg = 4;
  turning.listed_delays_s = {3, 5, 7};
  turning.delay_s.reset();
  auto unstable_airframe = c6_airframe();
  unstable_airframe->cp_m = 0.25;
  physical::FlightSetup tumbling = turning_c6_rocket(unstable_airframe);
  tumbling.recovery.clear();
  tumbling.wind_m_s = 3;
  std::string out;
  for (const physical::FlightSetup& setup :
       {windy, k1000t_rocket(), mountain, ballistic, turning, tumbling}) {
    BitsRecorder recorder(out);
    const physical::FlightSummary s = physical::fly(setup, &recorder);
    for (const std::optional<double>& v :
         {s.liftoff_time_s, s.apogee_m, s.apogee_time_s, s.burnout_height_m, s.burnout_velocity_m_s,
          s.rail_exit_velocity_m_s, s.optimum_delay_s, s.ejection_time_s, s.ejection_altitude_m,
          s.ejection_velocity_m_s, s.descent_rate_m_s, s.landing_time_s, s.landing_distance_m,
          s.landing_velocity_m_s, s.recommended_delay_s, s.recommended_ejection_velocity_m_s,
          s.max_angle_of_attack_deg, s.burnout_pitch_deg}) {
      append_bits(out, v);
    }
    for (const physical::DeviceOpening& d : s.devices) {
      for (const std::optional<double>& v :
           {d.time_s, d.altitude_m, d.velocity_m_s, d.load_n, d.descent_rate_m_s}) {
        append_bits(out, v);
      }
    }
    for (double v : {s.burnout_time_s, s.max_velocity_m_s, s.max_acceleration_m_s2,
                     s.liftoff_thrust_to_weight, s.max_mach, s.end_time_s, s.end_height_m}) {
      append_bits(out, v);
    }
    out += physical::warning_names(s.warnings) + " " + physical::status_name(s.status) + "\n";
  }
  return out;
}

}  // namespace volo::testing
