// The flight without the console: what an observer sees against what the
// program's own run prints and leaves, and how a fault comes back.
#include "sim/flight_observer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/flights.h"
#include "tests/support/values.h"

namespace volo::testing {
namespace {

// Raw bits rather than floats, so a comparison tells 0 from -0 and sees a difference in the last
// binary digit. The order of the fields matters only in that both sides of a comparison come from
// this same function.
std::vector<std::uint32_t> bits_of(const FlightState& s) {
  return {s.area_factor.bits(), s.time_step.bits(),
          s.mass_step.bits(),   s.mass_spent.bits(),
          s.drag.bits(),        s.acceleration.bits(),
          s.velocity.bits(),    s.velocity_previous.bits(),
          s.height.bits(),      s.height_previous.bits(),
          s.elapsed.bits(),     s.row_counter.bits(),
          s.step_counter.bits()};
}

std::vector<std::uint32_t> bits_of(const FlightParameters& p) {
  return {p.burn_time.bits(), p.mass_full.bits(), p.mass_empty.bits(),
          p.thrust.bits(),    p.diameter.bits(),  p.drag_factor.bits()};
}

// The cast drops the fraction towards zero: -9.8 would give -9, while the program's table shows
// -10. Comparing rows therefore relies on the printed values being floored already. The value must
// also fit a long long, as the cast is undefined beyond that.
long long whole(Single x) { return static_cast<long long>(std::bit_cast<float>(x.bits())); }

// Everything an observer can see.
struct Collector {
  int setups = 0;
  // Completed passes only. In the worked example 243 coasting passes begin and the last ends at
  // the velocity test, which makes 1000 + 242 = 1242 steps. A flight still climbing after its 1000
  // coasting passes leaves the counter at 1001, so taking one off is right there too.
  int steps = 0;
  int last_pass = 0;
  FlightPhase last_phase = FlightPhase::powered;
  std::vector<Row> rows;
  int final_rows = 0;
  // Filled by final_row alone. A flight that faults never gets there, so both records then keep
  // their initial values.
  FlightParameters final_parameters;
  FlightState final_state;

  void setup(const FlightParameters&, const FlightState&) { ++setups; }
  void step(FlightPhase phase, int pass, const FlightParameters&, const FlightState&) {
    ++steps;
    last_phase = phase;
    last_pass = pass;
  }
  void table_row(const FlightParameters&, const FlightState&, const TableRowValues& v) {
    Row row;
    for (Single x : v.printed) row.push_back(whole(x));
    rows.push_back(row);
  }
  // Adds nothing to rows: the values of the last row arrive through table_row like those of the
  // others. The records are copied because they are compared after the flight has returned. The
  // parameters are kept as well as the state, since the flight changes them: masses go from grams
  // to kilograms and the burn time is replaced when coasting begins.
  void final_row(const FlightParameters& p, const FlightState& s) {
    ++final_rows;
    final_parameters = p;
    final_state = s;
  }
};

// An observer with only the rows: the flight is then checked once a row.
struct RowsOnly {
  std::vector<Row> rows;
  void table_row(const FlightParameters&, const FlightState&, const TableRowValues& v) {
    Row row;
    for (Single x : v.printed) row.push_back(whole(x));
    rows.push_back(row);
  }
};

std::vector<ArithmeticKind> kinds() {
  std::vector<ArithmeticKind> list = {ArithmeticKind::software};
  if (coprocessor_available()) list.push_back(ArithmeticKind::coprocessor);
  return list;
}

TEST(SimulateFlight, SeesWhatTheProgramPrintsAndLeaves) {
  std::vector<FlightParameters> flights = {worked_example()};
  // Each change works on a fresh copy of the worked example, so the changes do not add up.
  auto changed = [](auto change) {
    FlightParameters p = worked_example();
    change(p);
    return p;
  };
  flights.push_back(changed([](FlightParameters& p) { p.burn_time = single(0); }));
  // Without drag this one is still climbing after the last coasting pass, so the pass limit ends
  // it and not the velocity test.
  flights.push_back(changed([](FlightParameters& p) {
    p.thrust = single(100);
    p.drag_factor = single(0);
  }));
  // The rocket sinks from the start: 0.5 / 0.06 kg is about 8.3, less than the 9.8 of gravity.
  flights.push_back(changed([](FlightParameters& p) { p.thrust = single(0.5f); }));
  // Apart from the drag factor, these values have no exact binary32 form, so rounding enters from
  // the first operation.
  flights.push_back(changed([](FlightParameters& p) {
    p.burn_time = single(1.9f);
    p.mass_full = single(113.4f);
    p.mass_empty = single(88.1f);
    p.thrust = single(9.6f);
    p.diameter = single(41.6f);
    p.drag_factor = single(0.5f);
  }));
  for (ArithmeticKind kind : kinds()) {
    for (const FlightParameters& p : flights) {
      const Flight expected = fly(p, kind == ArithmeticKind::software);
      // The comparisons below need a flight that reaches its final row, which a faulting one does
      // not.
      ASSERT_EQ(expected.status, 0);
      Collector seen;
      const FlightOutcome outcome = simulate_flight(p, kind, seen);
      EXPECT_EQ(outcome.error_number, 0);
      EXPECT_EQ(seen.setups, 1);
      EXPECT_EQ(seen.rows, expected.rows);
      EXPECT_EQ(seen.final_rows, 1);
      EXPECT_EQ(bits_of(seen.final_state), bits_of(expected.state));
      EXPECT_EQ(bits_of(seen.final_parameters), bits_of(expected.parameters));
      // Every complete pass once: 1000 powered, then the coasting passes
      // whose velocity stayed positive.
      EXPECT_EQ(seen.steps, 1000 + whole(expected.state.step_counter) - 1);

      RowsOnly rows_only;
      EXPECT_EQ(simulate_flight(p, kind, rows_only).error_number, 0);
      EXPECT_EQ(rows_only.rows, expected.rows);
    }
  }
}

TEST(SimulateFlight, FaultsComeBackWithTheirNumberAndPlaceInTheFlight) {
  struct Case {
    const char* what;
    FlightParameters p;
    // In order: error number (11 division by zero, 6 overflow), phase, pass, whether the fault
    // arose in a row, and whether that row was the final one. Pass 0 is the set-up, which counts
    // as powered.
    FlightOutcome expected;
    std::size_t rows_before;
  };
  FlightParameters no_full = worked_example();
  no_full.mass_full = single(0);
  // Zero thrust over zero mass is 0 / 0, which the program reports as overflow and not as division
  // by zero.
  FlightParameters no_full_no_thrust = no_full;
  no_full_no_thrust.thrust = single(0);
  FlightParameters no_empty = worked_example();
  no_empty.mass_empty = single(0);
  FlightParameters huge_area = worked_example();
  huge_area.diameter = single(1e30f);
  // One gram is 0.001 kg, so the first acceleration would be 1e38 / 0.001 = 1e41, past the
  // binary32 limit of about 3.4e38.
  FlightParameters huge_thrust = worked_example();
  huge_thrust.thrust = single(1e38f);
  huge_thrust.mass_full = single(1);
  // At 1 kg the acceleration is 1e38. The time step is 10 / 1000 s, so after 100 passes the
  // velocity is about 1e38 m/s, which fits, but times 3.6 it does not. Pass 100 is also the first
  // with a row, so the fault falls inside that row.
  const FlightParameters fast_row{single(10),    single(1000), single(1000),
                                  single(1e38f), single(25),   single(0)};
  const Case cases[] = {
      {"full mass 0", no_full, {11, FlightPhase::powered, 1, false, false}, 0},
      {"full mass 0, no thrust", no_full_no_thrust, {6, FlightPhase::powered, 1, false, false}, 0},
      {"empty mass 0", no_empty, {11, FlightPhase::coasting, 1, false, false}, 10},
      {"area factor beyond binary32", huge_area, {6, FlightPhase::powered, 0, false, false}, 0},
      {"acceleration beyond binary32", huge_thrust, {6, FlightPhase::powered, 1, false, false}, 0},
      {"velocity in km/h beyond binary32",
       fast_row,
       {6, FlightPhase::powered, 100, true, false},
       0},
  };
  for (ArithmeticKind kind : kinds()) {
    for (const Case& c : cases) {
      // An observer without steps has its faults tested only once a row, yet the outcome must
      // still name the exact pass.
      for (bool with_steps : {false, true}) {
        Collector seen;
        RowsOnly rows_only;
        const FlightOutcome got =
            with_steps ? simulate_flight(c.p, kind, seen) : simulate_flight(c.p, kind, rows_only);
        EXPECT_EQ(got.error_number, c.expected.error_number) << c.what;
        EXPECT_EQ(got.phase, c.expected.phase) << c.what;
        EXPECT_EQ(got.pass, c.expected.pass) << c.what;
        EXPECT_EQ(got.in_row, c.expected.in_row) << c.what;
        EXPECT_EQ(got.final_row, c.expected.final_row) << c.what;
        EXPECT_EQ(with_steps ? seen.rows.size() : rows_only.rows.size(), c.rows_before) << c.what;
        if (with_steps) {
          EXPECT_EQ(seen.final_rows, 0) << c.what;
          // The faulting pass is not shown, every pass before it is.
          const int shown = c.expected.phase == FlightPhase::powered
                                ? c.expected.pass - 1 + (c.expected.in_row ? 1 : 0)
                                : 1000 + c.expected.pass - 1;
          // Velocity overflow in the row of pass 100: the pass itself was complete, so 99 + 1 =
          // 100 steps. Empty mass 0: 1000 + 1 - 1 = 1000. For a fault in the set-up the formula
          // would give -1, hence the separate 0.
          EXPECT_EQ(seen.steps, c.expected.pass == 0 ? 0 : shown) << c.what;
        }
      }
      // The program ends with the same error.
      EXPECT_EQ(fly(c.p, kind == ArithmeticKind::software).status, c.expected.error_number)
          << c.what;
    }
  }
}

// Flights on several threads at once, on both arithmetics, faulting ones
// among them, give what they give one after another.
TEST(SimulateFlight, ManyThreadsAtOnce) {
  std::vector<FlightParameters> flights;
  for (int i = 0; i < 64; ++i) {
    FlightParameters p = worked_example();
    p.thrust = single(2.0f + static_cast<float>(i));
    p.burn_time = single(0.25f + 0.05f * static_cast<float>(i));
    // With the next line this gives 15 of the 64 flights a zero mass: ten multiples of 7 and six
    // of 11, with flight 0 in both.
    if (i % 7 == 0) p.mass_empty = single(0);
    if (i % 11 == 0) p.mass_full = single(0);
    flights.push_back(p);
  }
  struct Result {
    int error_number = 0;
    int pass = 0;
    std::vector<std::uint32_t> state;
  };
  auto fly_all = [&](ArithmeticKind kind) {
    std::vector<Result> results;
    for (const FlightParameters& p : flights) {
      Collector seen;
      const FlightOutcome outcome = simulate_flight(p, kind, seen);
      results.push_back({outcome.error_number, outcome.pass, bits_of(seen.final_state)});
    }
    return results;
  };
  auto same = [](const std::vector<Result>& a, const std::vector<Result>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].error_number != b[i].error_number || a[i].pass != b[i].pass ||
          a[i].state != b[i].state) {
        return false;
      }
    }
    return true;
  };
  // Software first, coprocessor second: the threads below choose their arithmetic by t % 2 in the
  // same order, so thread t is checked against entry t % 2.
  const std::vector<Result> one_by_one[2] = {fly_all(ArithmeticKind::software),
                                             fly_all(ArithmeticKind::coprocessor)};
  // Sized before any thread starts and never resized, so each thread writes its own element
  // without a lock.
  std::vector<std::vector<Result>> at_once(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < at_once.size(); ++t) {
    // t is captured by value, because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      at_once[t] = fly_all(t % 2 == 0 ? ArithmeticKind::software : ArithmeticKind::coprocessor);
    });
  }
  // The results may be read only after every join; a std::thread destroyed while still joinable
  // would also end the process.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < at_once.size(); ++t) {
    EXPECT_TRUE(same(at_once[t], one_by_one[t % 2])) << "thread " << t;
  }
  EXPECT_TRUE(same(one_by_one[0], one_by_one[1])) << "both arithmetics agree";
}

#ifdef VOLO_X87_FLIGHT_ARITHMETIC
TEST(SimulateFlight, LeavesTheCallersArithmeticSettingsAlone) {
  // Differs from the standard 0x037F, so a flight that left the standard word behind instead of
  // the caller's would be noticed.
  std::uint16_t before = 0x027F;  // 53-bit precision, every exception masked
  __asm__ volatile("fldcw %0" : : "m"(before));
  FlightParameters no_full = worked_example();
  no_full.mass_full = single(0);
  // An EXPECT and not an ASSERT: a fatal failure would return here and leave this thread at 53-bit
  // precision for the tests after it.
  EXPECT_EQ(simulate_flight(no_full, ArithmeticKind::coprocessor).error_number, 11);
  std::uint16_t after = 0;
  std::uint16_t status = 0;
  // The fn forms read the registers without first raising a pending exception. Bits 0, 2 and 3 of
  // the status word, the mask 0x0D below, are invalid operation, division by zero and overflow.
  __asm__ volatile("fnstcw %0\n\tfnstsw %1" : "=m"(after), "=m"(status));
  const std::uint16_t standard = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(standard));
  EXPECT_EQ(after, before);
  EXPECT_EQ(status & 0x0D, 0) << "no fault flag of the flight is left behind";
}
#endif

}  // namespace
}  // namespace volo::testing
