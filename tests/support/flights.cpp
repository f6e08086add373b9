/*
 * Makes flights from an index and runs flights on a simulated PC. Both random makers seed a
 * generator of their own from the index, so the same number gives the same flight again without
 * the ones before it. fly calls run_flight inside run_on, takes the final state straight from it,
 * and sorts the captured standard output line by line into header, rows and trailer.
 */
#include "tests/support/flights.h"

#include <bit>
#include <cmath>
#include <random>
#include <sstream>

#include "tests/support/simulated_run.h"
#include "tests/support/values.h"

namespace volo::testing {

FlightParameters random_flight(std::uint64_t index) {
  // The multiplier is odd, so different indexes give different products modulo 2^64, and so
  // different seeds.
  std::mt19937_64 random(0xF11E5EEDull ^ (index * 0x9E3779B97F4A7C15ull));
  auto between = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  auto wild = [&]() -> Single {
    switch (random() % 8) {
      case 0:
        return single(0);
      case 1:
        // The mask keeps the sign and the 23 fraction bits and clears the exponent, which leaves a
        // subnormal value or a signed zero.
        return Single::from_bits(static_cast<std::uint32_t>(random()) & 0x807FFFFF);
      case 2:
        return single(std::ldexp(between(1, 2), static_cast<int>(random() % 255) - 127));
      default: {
        const float v = std::ldexp(between(1, 2), static_cast<int>(random() % 60) - 20);
        return single(random() % 5 == 0 ? -v : v);
      }
    }
  };
  if (random() % 10 < 7) {
    const float full = between(10, 2000);
    FlightParameters p{single(between(0.1f, 5)),        single(full),
                       single(full * between(0.5f, 1)), single(between(1, 300)),
                       single(between(5, 120)),         single(between(0.2f, 1.5f))};
    // Cases 0 to 3 out of 40 put a zero into one quantity: one in ten of these flights.
    switch (random() % 40) {
      case 0:
        p.mass_full = single(0);
        break;
      case 1:
        p.mass_empty = single(0);
        break;
      case 2:
        p.burn_time = single(0);
        break;
      case 3:
        p.drag_factor = single(0);
        break;
      default:
        break;
    }
    return p;
  }
  return {wild(), wild(), wild(), wild(), wild(), wild()};
}

FlightParameters near_equilibrium_flight(std::uint64_t index) {
  std::mt19937_64 random(0xE9B1ull ^ (index * 0x9E3779B97F4A7C15ull));
  auto between = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  const float full = between(20, 1500);
  // Drawn evenly in the logarithm, so 1e-6 to 1e-5 is as likely as 1e-3 to 1e-2.
  const float propellant = std::exp(between(std::log(1e-6f), std::log(1e-2f)));
  // The weight in newtons of the full mass in grams, as the flight takes g.
  const float full_weight = 9.8f * full / 1000;
  // With 1000 g full and a propellant part of 0.01, the empty mass is 990 g and the thrust lies
  // between 9.702 and 9.8 N.
  return {single(between(0.5f, 5)),        single(full),
          single(full * (1 - propellant)), single(full_weight * (1 - propellant * between(0, 1))),
          single(between(10, 100)),        single(between(0.2f, 1.2f))};
}

std::string describe(const FlightParameters& p) {
  std::string text;
  for (Single x : {p.burn_time, p.mass_full, p.mass_empty, p.thrust, p.diameter, p.drag_factor}) {
    text += std::to_string(std::bit_cast<float>(x.bits())) + " ";
  }
  return text;
}

FlightParameters worked_example() {
  return {single(1), single(60), single(50), single(5), single(25), single(0.75f)};
}

Flight fly(FlightParameters parameters, bool software, FlightPath path, bool printer_wanted) {
  SimulatedPc pc;
  if (software) pc.environment_entries["NO87"] = "";
  Flight flight;
  RunOutcome r = run_on(pc, [&] {
    flight.parameters = parameters;
    flight.state = run_flight(flight.parameters, printer_wanted, path);
  });
  flight.status = r.status;
  flight.output = r.output + r.printer;
  // Rows come from standard output alone, so a copy sent to the printer does not double them.
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("tempo {msec}", 0) == 0) {
      flight.header = true;
      continue;
    }
    std::istringstream fields(line);
    Row row;
    long long v;
    while (fields >> v) row.push_back(v);
    // A row is a line whose fields all read as integers up to its end: "10 20 30" is one, while
    // "10 abc" stops before the end and joins the trailer.
    if (!row.empty() && fields.eof()) {
      flight.rows.push_back(row);
    } else if (!line.empty()) {
      flight.trailer += line;
    }
  }
  return flight;
}

}  // namespace volo::testing
