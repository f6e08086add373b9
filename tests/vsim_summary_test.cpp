// The summary of a flight against the flight's own steps: the apogee is the
// greatest height of any step, its time that step's, the burnout state that
// of the last powered step; the statuses, warnings and the recommended delay.
#include "volo-sim/models/volo_flight.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

#include "sim/flight_observer.h"
#include "tests/support/flights.h"
#include "tests/support/values.h"
#include "volo-sim/models/volo_summary_format.h"

namespace volo::testing {
namespace {

using vsim::Quantities;
using vsim::VoloStatus;
using vsim::VoloSummary;

float f(Single s) { return std::bit_cast<float>(s.bits()); }
// The bits of a figure a flight may lack.
std::optional<std::uint32_t> bits(std::optional<Single> s) {
  return s ? std::optional<std::uint32_t>(s->bits()) : std::nullopt;
}

Quantities quantities(float burn, float full, float empty, float thrust, float diameter,
                      float drag) {
  Quantities q;
  q.entered = {single(burn),   single(full),     single(empty),
               single(thrust), single(diameter), single(drag)};
  return q;
}

// Every step the flight shows.
struct Steps {
  struct Step {
    FlightPhase phase;
    int pass;
    FlightState state;
  };
  std::vector<Step> steps;
  FlightState final;
  void step(FlightPhase phase, int pass, const FlightParameters&, const FlightState& s) {
    steps.push_back({phase, pass, s});
  }
  void final_row(const FlightParameters&, const FlightState& s) { final = s; }
};

std::vector<ArithmeticKind> kinds() {
  std::vector<ArithmeticKind> all{ArithmeticKind::software};
  if (coprocessor_available()) all.push_back(ArithmeticKind::coprocessor);
  return all;
}

class SummaryOfFlight : public ::testing::TestWithParam<ArithmeticKind> {};

// Flights that reach an apogee, each checked against its own steps.
TEST_P(SummaryOfFlight, FiguresAreThoseOfTheSteps) {
  const std::vector<Quantities> flights{
      quantities(1, 60, 50, 5, 25, 0.75f),
      quantities(2.5f, 120, 95, 6.2f, 0, 0.85f),
      quantities(0.3f, 40, 38, 12, 18, 1.1f),
  };
  for (const Quantities& q : flights) {
    Steps seen;
    ASSERT_EQ(simulate_flight(q.entered, GetParam(), seen).error_number, 0);
    const VoloSummary s = vsim::summarize_flight(q, GetParam());
    ASSERT_EQ(s.status, VoloStatus::ok);

    const Steps::Step* highest = &seen.steps.front();
    float fastest = f(highest->state.velocity);
    float hardest = f(highest->state.acceleration);
    for (const Steps::Step& step : seen.steps) {
      if (f(step.state.height) > f(highest->state.height)) highest = &step;
      fastest = std::max(fastest, f(step.state.velocity));
      hardest = std::max(hardest, f(step.state.acceleration));
    }
    const Steps::Step& burnout = seen.steps[999];
    ASSERT_EQ(burnout.phase, FlightPhase::powered);
    ASSERT_EQ(burnout.pass, 1000);

    EXPECT_EQ(s.apogee_m->bits(), highest->state.height.bits());
    EXPECT_EQ(s.apogee_time_s->bits(), highest->state.elapsed.bits());
    EXPECT_EQ(s.burnout_time_s.bits(), burnout.state.elapsed.bits());
    EXPECT_EQ(s.burnout_height_m.bits(), burnout.state.height.bits());
    EXPECT_EQ(s.burnout_velocity_m_s.bits(), burnout.state.velocity.bits());
    EXPECT_EQ(f(s.max_velocity_m_s), fastest);
    EXPECT_EQ(f(s.max_acceleration_m_s2), hardest);
    // Both differences are exact in double; one rounding to binary32.
    EXPECT_EQ(f(s.ejection_delay_s.value()),
              static_cast<float>(static_cast<double>(f(s.apogee_time_s.value())) -
                                 static_cast<double>(f(q.entered.burn_time))));
    // thrust / (full mass in kg x 9.8), in double-extended, then stored.
    const long double full_kg = f(q.entered.mass_full) / 1000.0f;
    EXPECT_EQ(f(s.liftoff_thrust_to_weight),
              static_cast<float>(static_cast<long double>(f(q.entered.thrust)) /
                                 (full_kg * static_cast<long double>(9.8f))));
  }
}

// The worked example by hand: apogee 178.67 m at 5.84 s, a second after
// burnout at 37.5 m and 73.8 m/s, a thrust-to-weight of 5 / (0.06 x 9.8).
TEST_P(SummaryOfFlight, WorkedExample) {
  const VoloSummary s = vsim::summarize_flight(quantities(1, 60, 50, 5, 25, 0.75f), GetParam());
  EXPECT_EQ(s.status, VoloStatus::ok);
  EXPECT_NEAR(f(s.apogee_m.value()), 178.666, 0.001);
  EXPECT_NEAR(f(s.apogee_time_s.value()), 5.84, 0.0001);
  EXPECT_NEAR(f(s.burnout_time_s), 1.0, 0.0001);
  EXPECT_NEAR(f(s.burnout_height_m), 37.476, 0.001);
  EXPECT_NEAR(f(s.burnout_velocity_m_s), 73.789, 0.001);
  EXPECT_EQ(s.max_velocity_m_s.bits(), s.burnout_velocity_m_s.bits());
  EXPECT_NEAR(f(s.liftoff_thrust_to_weight), 5 / (0.06 * 9.8), 1e-4);
  EXPECT_NEAR(f(s.ejection_delay_s.value()), 4.84, 0.0001);
  EXPECT_FALSE(s.recommended_delay_s);
  EXPECT_FALSE(s.warn_low_thrust_to_weight);
  EXPECT_FALSE(s.warn_empty_above_full);
}

TEST_P(SummaryOfFlight, StatusesAndErrors) {
  struct Case {
    const char* what;
    Quantities q;
    VoloStatus status;
    int error_number;
    std::string_view error_text;
  };
  const std::vector<Case> cases{
      {"thrust below the weight", quantities(1, 60, 50, 0.5f, 25, 0.75f), VoloStatus::no_liftoff, 0,
       ""},
      {"thrust equal to nothing", quantities(1, 60, 50, 0, 25, 0.75f), VoloStatus::no_liftoff, 0,
       ""},
      {"still climbing after 20 s", quantities(1, 60, 50, 100, 25, 0), VoloStatus::coast_limit, 0,
       ""},
      {"full mass 0", quantities(1, 0, 50, 10, 25, 0.75f), VoloStatus::error, 11,
       "Division by zero"},
      {"full mass 0, thrust 0", quantities(1, 0, 50, 0, 25, 0.75f), VoloStatus::error, 6,
       "Overflow"},
      {"empty mass 0", quantities(1, 60, 0, 5, 25, 0.75f), VoloStatus::error, 11,
       "Division by zero"},
      {"all zero", quantities(0, 0, 0, 0, 0, 0), VoloStatus::error, 6, "Overflow"},
      {"a row's velocity x 3.6 overflows", quantities(1, 1000, 1000, 1e38f, 25, 0),
       VoloStatus::error, 6, "Overflow"},
  };
  for (const Case& c : cases) {
    const VoloSummary s = vsim::summarize_flight(c.q, GetParam());
    EXPECT_EQ(s.status, c.status) << c.what;
    EXPECT_EQ(s.error_number, c.error_number) << c.what;
    EXPECT_EQ(s.error_text, c.error_text) << c.what;
    if (c.status == VoloStatus::error) {
      EXPECT_FALSE(s.recommended_delay_s) << c.what;
    }
  }
}

// Flights without an apogee: one that sinks from the first step, and one
// still climbing when the coasting steps run out. They have no apogee, no
// ejection delay and no recommended delay; their end is the final step's.
TEST_P(SummaryOfFlight, FlightsWithoutAnApogee) {
  struct Case {
    const char* what;
    Quantities q;
    VoloStatus status;
    vsim::VoloEnd end;
    float end_time_s;
  };
  const Case cases[] = {
      {"no liftoff", quantities(1, 60, 50, 0.5f, 25, 0.75f), VoloStatus::no_liftoff,
       vsim::VoloEnd::no_liftoff, 1},
      {"coast limit", quantities(1, 60, 50, 100, 25, 0), VoloStatus::coast_limit,
       vsim::VoloEnd::coast_limit, 21},
  };
  for (const Case& c : cases) {
    Quantities q = c.q;
    q.delays_s = {single(3), single(5)};
    Steps seen;
    simulate_flight(q.entered, GetParam(), seen);
    const VoloSummary s = vsim::summarize_flight(q, GetParam());
    EXPECT_EQ(s.status, c.status) << c.what;
    EXPECT_EQ(s.end, c.end) << c.what;
    EXPECT_FALSE(s.apogee_m || s.apogee_time_s || s.ejection_delay_s || s.recommended_delay_s)
        << c.what;
    EXPECT_EQ(s.end_height_m.bits(), seen.final.height.bits()) << c.what;
    EXPECT_EQ(s.end_time_s.bits(), seen.final.elapsed.bits()) << c.what;
    EXPECT_NEAR(f(s.end_time_s), c.end_time_s, 1e-3) << c.what;
  }
}

// The maxima take the final step too: with a thrust against the climb, the
// final step, at the empty mass without thrust, has the greatest
// acceleration.
TEST_P(SummaryOfFlight, MaximaIncludeTheFinalStep) {
  const Quantities q = quantities(1, 60, 50, -5, 25, 0.75f);
  Steps seen;
  simulate_flight(q.entered, GetParam(), seen);
  float hardest = f(seen.steps.front().state.acceleration);
  for (const Steps::Step& step : seen.steps)
    hardest = std::max(hardest, f(step.state.acceleration));
  ASSERT_GT(f(seen.final.acceleration), hardest);
  const VoloSummary s = vsim::summarize_flight(q, GetParam());
  EXPECT_EQ(s.max_acceleration_m_s2.bits(), seen.final.acceleration.bits());
}

// Quantities that cannot happen are flown, with their figures, but the
// status is invalid and a warning says why.
TEST_P(SummaryOfFlight, ImpossibleQuantitiesAreInvalid) {
  struct Case {
    Quantities q;
    std::string_view warnings;
  };
  const Case cases[] = {
      {quantities(-1, 60, 50, 5, 25, 0.75f), "nonpositive_burn"},
      {quantities(0, 60, 50, 5, 25, 0.75f), "nonpositive_burn"},
      {quantities(-0.0f, 60, 50, 5, 25, 0.75f), "nonpositive_burn"},
      {quantities(1, 60, 50, 5, -25, 0.75f), "negative_quantity"},
      {quantities(1, 60, 50, 5, 25, -0.75f), "negative_quantity"},
      {quantities(1, 60, -50, 5, 25, 0.75f), "negative_quantity"},
      {quantities(1, 50, 60, 5, 25, 0.75f), "empty_above_full"},
      {quantities(1, 60, 50, -5, 25, 0.75f), "low_thrust_to_weight;negative_quantity"},
      {quantities(1, 60, 50, 5, -0.0f, 0.75f), ""},  // -0 is not below 0
  };
  for (const Case& c : cases) {
    const VoloSummary s = vsim::summarize_flight(c.q, GetParam());
    EXPECT_EQ(vsim::warnings_text(s), c.warnings) << describe(c.q.entered);
    if (c.warnings.empty()) {
      EXPECT_EQ(s.status, VoloStatus::ok) << describe(c.q.entered);
    } else if (s.status != VoloStatus::error) {
      EXPECT_EQ(s.status, VoloStatus::invalid) << describe(c.q.entered);
      EXPECT_GT(f(s.burnout_time_s) + 1, 0) << "figures kept: " << describe(c.q.entered);
    }
  }
  // The burn time of -1 s: volo flies it backwards in time.
  const VoloSummary backwards =
      vsim::summarize_flight(quantities(-1, 60, 50, 5, 25, 0.75f), GetParam());
  ASSERT_EQ(backwards.status, VoloStatus::invalid);
  EXPECT_LT(f(backwards.burnout_time_s), 0);
}

TEST_P(SummaryOfFlight, Warnings) {
  const VoloSummary heavy =
      vsim::summarize_flight(quantities(1, 100, 50, 4.8f, 25, 0.75f), GetParam());
  EXPECT_TRUE(heavy.warn_low_thrust_to_weight);  // 4.8 / 0.98 = 4.9
  EXPECT_FALSE(heavy.warn_empty_above_full);
  const VoloSummary light =
      vsim::summarize_flight(quantities(1, 100, 50, 4.95f, 25, 0.75f), GetParam());
  EXPECT_FALSE(light.warn_low_thrust_to_weight);  // 5.05
  const VoloSummary odd = vsim::summarize_flight(quantities(1, 50, 60, 5, 25, 0.75f), GetParam());
  EXPECT_TRUE(odd.warn_empty_above_full);
}

// The listed delay nearest to the ejection delay (4.84 s in the worked
// example); of two as near, the shorter; none for a plugged motor.
TEST_P(SummaryOfFlight, RecommendedDelay) {
  // The worked example's ejection delay is 4.84 s.
  struct Case {
    std::vector<float> delays;
    bool plugged;
    std::optional<float> recommended;
    bool far = false;  // more than 2 s from the apogee
  };
  const std::vector<Case> cases{
      {{3, 5, 7}, false, 5},
      {{7, 3}, false, 3},
      {{6, 3}, false, 3},  // 6 ejects 1.16 s after the apogee: too late
      {{5.5f, 3.5f}, false, 5.5f},
      {{0}, false, 0, true},  // a booster only when nothing else is listed
      {{0, 4}, false, 4},
      {{1}, false, 1, true},
      {{}, true, std::nullopt},
      {{}, false, std::nullopt},
      {{10, 6}, false, 6},  // every one too late: the least late
      {{10, 8}, false, 8, true},
  };
  for (const Case& c : cases) {
    Quantities q = quantities(1, 60, 50, 5, 25, 0.75f);
    for (float d : c.delays) q.delays_s.push_back(single(d));
    q.plugged = c.plugged;
    const VoloSummary s = vsim::summarize_flight(q, GetParam());
    ASSERT_EQ(s.recommended_delay_s.has_value(), c.recommended.has_value());
    if (c.recommended) {
      EXPECT_EQ(f(*s.recommended_delay_s), *c.recommended);
    }
    EXPECT_EQ(s.warn_delay_far, c.far) << (c.recommended ? *c.recommended : -1);
  }
  // A tie: two delays exactly as far above and below the ejection delay.
  Quantities q = quantities(1, 60, 50, 5, 25, 0.75f);
  const float ejection = f(vsim::summarize_flight(q, GetParam()).ejection_delay_s.value());
  const float later = ejection + 1;
  const float earlier = ejection - 1;
  ASSERT_EQ(double{later} - ejection, ejection - double{earlier});
  q.delays_s = {single(later), single(earlier)};
  const VoloSummary tie = vsim::summarize_flight(q, GetParam());
  ASSERT_TRUE(tie.recommended_delay_s);
  EXPECT_EQ(f(*tie.recommended_delay_s), ejection - 1);
}

// The same bits on both arithmetics.
TEST(SummaryArithmetics, SameBits) {
  if (!coprocessor_available()) GTEST_SKIP() << "no coprocessor arithmetic here";
  for (const Quantities& q :
       {quantities(1, 60, 50, 5, 25, 0.75f), quantities(3.45f, 1500, 1100, 48, 66, 0.6f),
        quantities(1, 60, 50, 100, 25, 0)}) {
    const VoloSummary a = vsim::summarize_flight(q, ArithmeticKind::software);
    const VoloSummary b = vsim::summarize_flight(q, ArithmeticKind::coprocessor);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(bits(a.apogee_m), bits(b.apogee_m));
    EXPECT_EQ(bits(a.apogee_time_s), bits(b.apogee_time_s));
    EXPECT_EQ(a.liftoff_thrust_to_weight.bits(), b.liftoff_thrust_to_weight.bits());
    EXPECT_EQ(bits(a.ejection_delay_s), bits(b.ejection_delay_s));
    EXPECT_EQ(a.max_velocity_m_s.bits(), b.max_velocity_m_s.bits());
  }
}

// Each of `together` is the summary of the same flight flown alone.
void expect_each_flights_summary(const std::vector<Quantities>& many,
                                 const std::vector<VoloSummary>& together, ArithmeticKind kind,
                                 const char* level) {
  int errors = 0;
  for (std::size_t i = 0; i < many.size(); ++i) {
    const VoloSummary a = vsim::summarize_flight(many[i], kind);
    const VoloSummary& b = together[i];
    errors += a.status == VoloStatus::error;
    const auto figures = [](const VoloSummary& s) {
      std::vector<std::optional<double>> all;
      for (std::size_t f = 0; f < vsim::volo_summary_fields().size(); ++f) {
        all.push_back(vsim::volo_figure(s, f));
      }
      return all;
    };
    EXPECT_EQ(a.status, b.status) << level << ": " << describe(many[i].entered);
    EXPECT_EQ(a.error_number, b.error_number) << level << ": " << describe(many[i].entered);
    EXPECT_EQ(figures(a), figures(b)) << level << ": " << describe(many[i].entered);
    EXPECT_EQ(a.recommended_delay_s.has_value(), b.recommended_delay_s.has_value()) << level;
    if (a.recommended_delay_s && b.recommended_delay_s) {
      EXPECT_EQ(a.recommended_delay_s->bits(), b.recommended_delay_s->bits()) << level;
    }
    EXPECT_EQ(a.warn_low_thrust_to_weight, b.warn_low_thrust_to_weight) << level;
    EXPECT_EQ(vsim::warnings_text(a), vsim::warnings_text(b)) << level;
  }
  EXPECT_GT(errors, 50) << "the set holds faulting flights";
}

// Many flights summed up together give each flight's own summary, bit for
// bit, at every level of the lanes (the vector unit's lanes take the steps
// of all lanes at once): random flights (faulting ones among them, coasting
// phases of every length), flights near equilibrium (flown again alone
// when the lanes cannot tell a store), a motor's delays, an odd number of
// flights. (A level this processor lacks is the best one below it.)
TEST_P(SummaryOfFlight, ManyFlightsAtOnceGiveEachFlightsSummary) {
  std::vector<Quantities> many;
  for (std::uint64_t i = 0; i < 1001; ++i) {
    Quantities q;
    q.entered = i % 5 == 4 ? near_equilibrium_flight(i) : random_flight(40000 + i);
    if (i % 7 == 0) q.delays_s = {single(3), single(5), single(7)};
    q.plugged = i % 49 == 0;
    many.push_back(q);
  }
  for (const char* level : {"avx512", "avx2", "x87"}) {
    setenv("VOLO_VECTOR", level, 1);
    std::vector<VoloSummary> together(many.size());
    vsim::summarize_flights(many, GetParam(), together);
    unsetenv("VOLO_VECTOR");
    expect_each_flights_summary(many, together, GetParam(), level);
  }
}

INSTANTIATE_TEST_SUITE_P(Arithmetics, SummaryOfFlight, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<ArithmeticKind>& info) {
                           return info.param == ArithmeticKind::software ? "software"
                                                                         : "coprocessor";
                         });

}  // namespace
}  // namespace volo::testing
