// The drag search on model apogee functions: it finds the nearest binary32
// (or binary64) drag factor, its neighbours, and refuses apogees no drag
// factor reaches.
#include "volo-sim/studies/fit_drag.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "support/values.h"
#include "volo-sim/models/volo_model.h"

namespace volo::vsim {
namespace {

using testing::single;

std::uint32_t bits32(double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); }
std::uint64_t bits64(double v) { return std::bit_cast<std::uint64_t>(v); }

// A falling apogee with plateaus (float rounding), failing beyond 1e30 as a
// flight with an enormous drag does.
std::optional<double> model_apogee(double drag) {
  const float d = static_cast<float>(drag);
  if (d > 1e30f) return std::nullopt;
  return 200.0f / (1.0f + d * d);
}

DragFit fit32(double measured, const ApogeeOfDrag& apogee_of, unsigned threads = 1) {
  return fit_drag(measured, apogee_of, true, threads);
}

double distance(const DragPoint& p, double measured) { return std::fabs(*p.apogee_m - measured); }

TEST(FitDrag, FindsBackTheDragOfAnApogee) {
  for (float drag : {0.0f, 1e-6f, 0.3f, 0.75f, 1.0f, 2.5f, 100.0f}) {
    const double measured = *model_apogee(drag);
    const DragFit fit = fit32(measured, model_apogee);
    ASSERT_TRUE(fit.best.apogee_m);
    EXPECT_EQ(*fit.best.apogee_m, measured) << drag;
    EXPECT_LE(bits32(fit.run_first), bits32(drag));
    EXPECT_GE(bits32(fit.run_last), bits32(drag));
    // Neighbours one binary32 step outside the run, no nearer to the measurement.
    if (fit.lower) {
      EXPECT_EQ(bits32(fit.lower->drag_factor) + 1, bits32(fit.run_first));
      EXPECT_GT(distance(*fit.lower, measured), distance(fit.best, measured));
    }
    ASSERT_TRUE(fit.upper);
    EXPECT_EQ(bits32(fit.upper->drag_factor), bits32(fit.run_last) + 1);
    EXPECT_GT(distance(*fit.upper, measured), distance(fit.best, measured));
    // The apogee without drag is answered with no drag.
    if (drag == 0.0f) {
      EXPECT_EQ(bits32(fit.best.drag_factor), 0u);
    }
    EXPECT_LE(fit.flights, 80);
  }
}

TEST(FitDrag, PicksTheNearerOfTheTwoSides) {
  // Between two representable apogees the nearer side wins.
  for (float measured : {150.3f, 99.99f, 12.345f, 0.001f}) {
    const DragFit fit = fit32(measured, model_apogee);
    const double best = distance(fit.best, measured);
    if (fit.lower && fit.lower->apogee_m) {
      EXPECT_LE(best, distance(*fit.lower, measured));
    }
    if (fit.upper && fit.upper->apogee_m) {
      EXPECT_LE(best, distance(*fit.upper, measured));
    }
    // The answer's apogee is within a hair of the measurement: the model is smooth.
    EXPECT_NEAR(*fit.best.apogee_m, measured, measured * 1e-5f);
  }
}

// Steps of equal apogees: 100 m below a drag factor of 1, 50 m up to 2, then 25 m.
std::optional<double> stepped_apogee(double drag) {
  return drag < 1 ? 100.0 : drag < 2 ? 50.0 : 25.0;
}

TEST(FitDrag, AnswersTheMiddleOfARunOfEqualApogees) {
  struct Case {
    float measured;
    float apogee;
    float run_first;
    float run_last;
  };
  const Case cases[] = {
      {100, 100, 0, std::nextafter(1.0f, 0.0f)},
      {60, 50, 1, std::nextafter(2.0f, 0.0f)},
      {75, 100, 0, std::nextafter(1.0f, 0.0f)},  // halfway: the smaller drag
      {50, 50, 1, std::nextafter(2.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    const DragFit fit = fit32(c.measured, stepped_apogee);
    EXPECT_EQ(*fit.best.apogee_m, c.apogee) << c.measured;
    EXPECT_EQ(fit.run_first, c.run_first) << c.measured;
    EXPECT_EQ(fit.run_last, c.run_last) << c.measured;
    // The middle of the run, or 0 for the run of the flight without drag.
    const std::uint32_t middle = (bits32(fit.run_first) + bits32(fit.run_last)) / 2;
    EXPECT_EQ(bits32(fit.best.drag_factor), c.run_first == 0 ? 0 : middle) << c.measured;
    EXPECT_LE(fit.flights, 80);
  }
}

TEST(FitDrag, FindsBackTheDragOfFlights) {
  struct Case {
    float burn, full, empty, thrust, diameter, drag;
  };
  const Case cases[] = {
      {1, 60, 50, 5, 25, 0.75f},     // the worked example
      {1, 60, 50, 5, 25, 0.3f},      //
      {1, 60, 50, 5, 25, 1.5f},      //
      {1, 60, 50, 5, 25, 1e-3f},     // nearly no drag
      {1.6f, 95, 70, 10, 33, 0.6f},  // a heavier rocket
      {0.3f, 30, 25, 12, 18, 2.2f},  // a short, hard kick
      {1, 60, 50, 100, 25, 0.8f},    // climbing past the coasting steps
  };
  for (const Case& c : cases) {
    Quantities q;
    q.entered = {single(c.burn),   single(c.full),     single(c.empty),
                 single(c.thrust), single(c.diameter), single(c.drag)};
    for (ArithmeticKind kind : {ArithmeticKind::coprocessor, ArithmeticKind::software}) {
      if (kind == ArithmeticKind::coprocessor && !coprocessor_available()) continue;
      const VoloModel model(kind);
      // The volo model's flight with each drag factor, as fit-drag flies it.
      const ApogeeOfDrag apogee_of = [&](double drag) {
        const Quantities flown = model.with_drag(q, drag);
        VoloSummary summary[1];
        model.fly_many(std::span(&flown, 1), summary);
        return model.apogee(summary[0]);
      };
      const VoloSummary flown = summarize_flight(q, kind);
      ASSERT_NE(flown.status, VoloStatus::error);
      const double apogee = *model.apogee(flown);
      const DragFit fit = fit32(apogee, apogee_of);
      EXPECT_EQ(*fit.best.apogee_m, apogee) << c.drag;
      // The flight's drag factor lies in the run of those with its apogee.
      EXPECT_LE(bits32(fit.run_first), bits32(c.drag)) << c.drag;
      EXPECT_GE(bits32(fit.run_last), bits32(c.drag)) << c.drag;
      EXPECT_NEAR(fit.best.drag_factor, c.drag, c.drag * 1e-3f) << c.drag;
      ASSERT_TRUE(fit.lower && fit.upper);
      EXPECT_EQ(bits32(fit.lower->drag_factor) + 1, bits32(fit.run_first));
      EXPECT_EQ(bits32(fit.upper->drag_factor), bits32(fit.run_last) + 1);
      // Side by side, the same answer.
      const DragFit threaded = fit32(apogee, apogee_of, 4);
      EXPECT_EQ(threaded.best.drag_factor, fit.best.drag_factor);
      EXPECT_EQ(threaded.upper->drag_factor, fit.upper->drag_factor);
    }
  }
}

TEST(FitDrag, RefusesApogeesNoDragReaches) {
  struct Case {
    float measured;
    const char* message_part;
  };
  const Case cases[] = {
      {0.0f, "must be above 0 m"},
      {-5.0f, "must be above 0 m"},
      {200.5f, "above the apogee without drag (200 m)"},
  };
  for (const Case& c : cases) {
    try {
      fit32(c.measured, model_apogee);
      ADD_FAILURE() << c.measured << " was accepted";
    } catch (const FitDragError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
  const ApogeeOfDrag failing = [](double) { return std::optional<double>(); };
  EXPECT_THROW(fit32(10, failing), FitDragError);
}

// Flights that fail beyond a drag factor of 10: an apogee below the lowest
// they reach before is refused, the lowest itself is answered with the
// failing flight as its upper neighbour.
TEST(FitDrag, RefusesApogeesBelowTheLowestBeforeTheFlightsFail) {
  const ApogeeOfDrag failing_beyond_10 = [](double drag) -> std::optional<double> {
    const float d = static_cast<float>(drag);
    if (d > 10.0f) return std::nullopt;
    return 200.0f / (1.0f + d * d);
  };
  const double lowest = *failing_beyond_10(10.0);
  try {
    fit32(1.0, failing_beyond_10);
    ADD_FAILURE() << "an apogee below the lowest was accepted";
  } catch (const FitDragError& e) {
    EXPECT_NE(std::string(e.what()).find("below 1.980198 m"), std::string::npos) << e.what();
  }
  const DragFit fit = fit32(lowest, failing_beyond_10);
  EXPECT_EQ(*fit.best.apogee_m, lowest);
  ASSERT_TRUE(fit.upper);
  EXPECT_FALSE(fit.upper->apogee_m);
}

// In binary64, as the physical model searches its Cd: the nearest value to
// the last bit, its neighbours one binary64 step outside its run.
TEST(FitDrag, SearchesBinary64ValuesToTheLastBit) {
  const ApogeeOfDrag smooth = [](double drag) -> std::optional<double> {
    if (drag > 1e300) return std::nullopt;
    return 300 / (1 + drag);
  };
  for (const double drag : {0.0, 0.3, 0.75, 1015.0}) {
    const double measured = *smooth(drag);
    const DragFit fit = fit_drag(measured, smooth, false);
    EXPECT_EQ(*fit.best.apogee_m, measured) << drag;
    EXPECT_LE(bits64(fit.run_first), bits64(drag)) << drag;
    EXPECT_GE(bits64(fit.run_last), bits64(drag)) << drag;
    ASSERT_TRUE(fit.upper);
    EXPECT_EQ(bits64(fit.upper->drag_factor), bits64(fit.run_last) + 1) << drag;
    EXPECT_LE(fit.flights, 200) << drag;
  }
}

}  // namespace
}  // namespace volo::vsim
