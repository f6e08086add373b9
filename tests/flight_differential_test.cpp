// The fast flight against the checked one, on random flights: every variable
// after every pass bit for bit, the rows, and for a faulting flight the same
// error at the same point. The checked flight here is the recording
// arithmetic, which runs the operation tables of the checked arithmetic.
//
// The suite flies 10,000 flights in shards. For a longer run by hand:
//   VOLO_FLIGHTS=1000000 VOLO_FIRST_FLIGHT=0 flight_differential_test --gtest_filter='*ByHand*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sim/flight_observer.h"
#include "tests/support/flights.h"
#include "tests/support/values.h"

namespace volo::testing {
namespace {

// The bits of the records after a point of the flight.
using Snapshot = std::array<std::uint32_t, 19>;

Snapshot snapshot(const FlightParameters& p, const FlightState& s) {
  return {p.burn_time.bits(),   p.mass_full.bits(),
          p.mass_empty.bits(),  p.thrust.bits(),
          p.diameter.bits(),    p.drag_factor.bits(),
          s.area_factor.bits(), s.time_step.bits(),
          s.mass_step.bits(),   s.mass_spent.bits(),
          s.drag.bits(),        s.acceleration.bits(),
          s.velocity.bits(),    s.velocity_previous.bits(),
          s.height.bits(),      s.height_previous.bits(),
          s.elapsed.bits(),     s.row_counter.bits(),
          s.step_counter.bits()};
}

// One flight as its observer saw it, kept as bit patterns so that two traces compare exactly. With
// a RowTracer, points stays empty and just rows and outcome are filled.
struct Trace {
  std::vector<Snapshot> points;  // the set-up, then every pass
  std::vector<std::array<std::uint32_t, 5>> rows;
  FlightOutcome outcome;
};

struct Tracer {
  Trace& trace;
  void setup(const FlightParameters& p, const FlightState& s) {
    trace.points.push_back(snapshot(p, s));
  }
  void step(FlightPhase, int, const FlightParameters& p, const FlightState& s) {
    trace.points.push_back(snapshot(p, s));
  }
  void table_row(const FlightParameters&, const FlightState&, const TableRowValues& v) {
    std::array<std::uint32_t, 5> row;
    for (int i = 0; i < 5; ++i) row[i] = v.printed[i].bits();
    trace.rows.push_back(row);
  }
};

// Rows only: the fast flight then tests its faults once a row.
struct RowTracer {
  Trace& trace;
  void table_row(const FlightParameters&, const FlightState&, const TableRowValues& v) {
    std::array<std::uint32_t, 5> row;
    for (int i = 0; i < 5; ++i) row[i] = v.printed[i].bits();
    trace.rows.push_back(row);
  }
};

// Flies the parameters with every number on the recording backend and gives back the trace that
// the fast flights are measured against. The hooks fill points and rows during the flight; the
// outcome is copied in at the end.
template <ArithmeticKind Kind>
Trace checked_trace(FlightParameters p) {
  using Checked = Number<RecordingBackend<Kind>>;
  Trace trace;
  Tracer tracer{trace};
  ObserverEffects<Tracer> effects{tracer, Kind, {}};
  // The backend's record is reached through static calls, not through an object of this flight, so
  // it is emptied before the first operation; otherwise an earlier flight's fault could be read
  // below.
  RecordingBackend<Kind>::clear();
  auto cp = same_records<BasicFlightParameters<Checked>>(p);
  BasicFlightState<Checked> cs;
  DirectSink<Checked, ObserverEffects<Tracer>> sink{effects, {}};
  fly(FlightStage::set_up, cp, cs, sink);
  // The sink knows the phase and pass of a fault it found, the backend knows its number, and the
  // outcome is put together from both. If the sink found none, the outcome stays as the effects
  // left it.
  if (sink.fault.found) {
    effects.outcome = {RecordingBackend<Kind>::fault_number(), sink.fault.phase, sink.fault.pass,
                       false, false};
  }
  trace.outcome = effects.outcome;
  return trace;
}

bool same_outcome(const FlightOutcome& a, const FlightOutcome& b) {
  return a.error_number == b.error_number && a.phase == b.phase && a.pass == b.pass &&
         a.in_row == b.in_row && a.final_row == b.final_row;
}

// Fast against checked for one flight on one arithmetic; an empty text when
// they agree.
template <ArithmeticKind Kind>
std::string compare_flight(const FlightParameters& p) {
  const Trace checked = checked_trace<Kind>(p);
  Trace each_pass;
  Tracer tracer{each_pass};
  each_pass.outcome = simulate_flight(p, Kind, tracer);
  Trace rows_only;
  RowTracer row_tracer{rows_only};
  rows_only.outcome = simulate_flight(p, Kind, row_tracer);

  if (each_pass.points.size() != checked.points.size()) {
    return "points: fast " + std::to_string(each_pass.points.size()) + ", checked " +
           std::to_string(checked.points.size());
  }
  for (std::size_t i = 0; i < checked.points.size(); ++i) {
    if (each_pass.points[i] != checked.points[i])
      return "records differ at point " + std::to_string(i);
  }
  if (each_pass.rows != checked.rows) return "rows differ (tested each pass)";
  if (rows_only.rows != checked.rows) return "rows differ (tested each row)";
  if (!same_outcome(each_pass.outcome, checked.outcome))
    return "outcome differs (tested each pass)";
  if (!same_outcome(rows_only.outcome, checked.outcome)) return "outcome differs (tested each row)";
  return "";
}

struct Tally {
  long flights = 0;
  long faulted = 0;
  long mismatches = 0;
};

void compare_flights(std::uint64_t first, std::uint64_t count, Tally& tally,
                     FlightParameters (*flight)(std::uint64_t) = random_flight) {
  for (std::uint64_t i = first; i < first + count; ++i) {
    const FlightParameters p = flight(i);
    for (ArithmeticKind kind : {ArithmeticKind::software, ArithmeticKind::coprocessor}) {
      const std::string difference = kind == ArithmeticKind::software
                                         ? compare_flight<ArithmeticKind::software>(p)
                                         : compare_flight<ArithmeticKind::coprocessor>(p);
      if (!difference.empty() && ++tally.mismatches <= 8) {
        ADD_FAILURE() << "flight " << i << " (" << describe(p) << ") on "
                      << (kind == ArithmeticKind::software ? "software" : "coprocessor") << ": "
                      << difference;
      }
    }
    ++tally.flights;
    if (simulate_flight(p, ArithmeticKind::software).error_number != 0) ++tally.faulted;
  }
}

// Shard n starts at flight n * 1250: shard 3 flies 3750 to 4999, and the eight shards 0 to 7 end
// at 9999 without gap or overlap.
constexpr std::uint64_t kShardFlights = 1250;

class Differential : public ::testing::TestWithParam<int> {};

TEST_P(Differential, FastFlightsMatchCheckedOnes) {
  Tally tally;
  compare_flights(static_cast<std::uint64_t>(GetParam()) * kShardFlights, kShardFlights, tally);
  EXPECT_EQ(tally.mismatches, 0);
  // 1250 / 50 is 25, so a shard needs at least 26 faulting flights; without them the fault paths
  // would hardly be compared.
  EXPECT_GT(tally.faulted, kShardFlights / 50) << "the set holds faulting flights";
}

INSTANTIATE_TEST_SUITE_P(TenThousandFlights, Differential, ::testing::Range(0, 8));

// Flights near equilibrium, whose intermediate values often sit on binary32
// midpoints, where the software arithmetic must round as the coprocessor
// does.
TEST(Differential, NearEquilibriumFlightsMatchCheckedOnes) {
  Tally tally;
  compare_flights(0, 500, tally, near_equilibrium_flight);
  EXPECT_EQ(tally.mismatches, 0);
}

TEST(Differential, WorkedExampleMatches) {
  EXPECT_EQ(compare_flight<ArithmeticKind::software>(worked_example()), "");
  EXPECT_EQ(compare_flight<ArithmeticKind::coprocessor>(worked_example()), "");
}

// A faulting flight reports the same bytes, place included, whether the
// program runs it fast or checked.
TEST(Differential, FaultingFlightsReportTheSameInTheProgram) {
  int faulting = 0;
  for (std::uint64_t i = 0; faulting < 60 && i < 20000; ++i) {
    const FlightParameters p = random_flight(i);
    if (simulate_flight(p, ArithmeticKind::software).error_number == 0) continue;
    ++faulting;
    for (bool software : {false, true}) {
      EXPECT_EQ(fly(p, software, FlightPath::fast).output,
                fly(p, software, FlightPath::checked).output)
          << "flight " << i << " software " << software;
    }
  }
  EXPECT_EQ(faulting, 60);
}

TEST(Differential, ByHand) {
  // Without VOLO_FLIGHTS the test is skipped, so an ordinary run of the suite does not fly it;
  // without VOLO_FIRST_FLIGHT it starts at flight 0.
  const char* count = std::getenv("VOLO_FLIGHTS");
  if (count == nullptr) GTEST_SKIP() << "VOLO_FLIGHTS not set";
  const char* first = std::getenv("VOLO_FIRST_FLIGHT");
  Tally tally;
  compare_flights(first ? std::strtoull(first, nullptr, 10) : 0, std::strtoull(count, nullptr, 10),
                  tally);
  std::printf("%ld flights, %ld faulting, %ld mismatches\n", tally.flights, tally.faulted,
              tally.mismatches);
  EXPECT_EQ(tally.mismatches, 0);
}

}  // namespace
}  // namespace volo::testing
