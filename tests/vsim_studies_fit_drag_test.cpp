// The drag search on model apogee functions: it finds the nearest binary32
// drag factor, its neighbours, and refuses apogees no drag factor reaches.
#include "volo-sim/studies/fit_drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/values.h"
#include "volo-sim/models/volo_flight.h"

namespace volo::vsim {
namespace {

using testing::single;

float as_float(Single s) {
  float f;
  const std::uint32_t bits = s.bits();
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A falling apogee with plateaus (float rounding), failing beyond 1e30 as a
// flight with an enormous drag does.
std::optional<Single> model_apogee(Single drag) {
  const float d = as_float(drag);
  if (d > 1e30f) return std::nullopt;
  return single(200.0f / (1.0f + d * d));
}

float distance(const DragPoint& p, float measured) {
  return std::fabs(as_float(*p.apogee_m) - measured);
}

TEST(FitDrag, FindsBackTheDragOfAnApogee) {
  for (float drag : {0.0f, 1e-6f, 0.3f, 0.75f, 1.0f, 2.5f, 100.0f}) {
    const Single measured = *model_apogee(single(drag));
    const DragFit fit = fit_drag(measured, model_apogee);
    ASSERT_TRUE(fit.best.apogee_m);
    EXPECT_EQ(fit.best.apogee_m->bits(), measured.bits()) << drag;
    EXPECT_LE(fit.run_first.bits(), single(drag).bits());
    EXPECT_GE(fit.run_last.bits(), single(drag).bits());
    // Neighbours one binary32 step outside the run, no nearer to the measurement.
    if (fit.lower) {
      EXPECT_EQ(fit.lower->drag_factor.bits() + 1, fit.run_first.bits());
      EXPECT_GT(distance(*fit.lower, as_float(measured)), distance(fit.best, as_float(measured)));
    }
    ASSERT_TRUE(fit.upper);
    EXPECT_EQ(fit.upper->drag_factor.bits(), fit.run_last.bits() + 1);
    EXPECT_GT(distance(*fit.upper, as_float(measured)), distance(fit.best, as_float(measured)));
    // The apogee without drag is answered with no drag.
    if (drag == 0.0f) {
      EXPECT_EQ(fit.best.drag_factor.bits(), 0u);
    }
    EXPECT_LE(fit.flights, 80);
  }
}

TEST(FitDrag, PicksTheNearerOfTheTwoSides) {
  // Between two representable apogees the nearer side wins.
  for (float measured : {150.3f, 99.99f, 12.345f, 0.001f}) {
    const DragFit fit = fit_drag(single(measured), model_apogee);
    const float best = distance(fit.best, measured);
    if (fit.lower && fit.lower->apogee_m) {
      EXPECT_LE(best, distance(*fit.lower, measured));
    }
    if (fit.upper && fit.upper->apogee_m) {
      EXPECT_LE(best, distance(*fit.upper, measured));
    }
    // The answer's apogee is within a hair of the measurement: the model is smooth.
    EXPECT_NEAR(as_float(*fit.best.apogee_m), measured, measured * 1e-5f);
  }
}

// Steps of equal apogees: 100 m below a drag factor of 1, 50 m up to 2, then 25 m.
std::optional<Single> stepped_apogee(Single drag) {
  const float d = as_float(drag);
  return single(d < 1 ? 100.0f : d < 2 ? 50.0f : 25.0f);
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
    const DragFit fit = fit_drag(single(c.measured), stepped_apogee);
    EXPECT_EQ(as_float(*fit.best.apogee_m), c.apogee) << c.measured;
    EXPECT_EQ(as_float(fit.run_first), c.run_first) << c.measured;
    EXPECT_EQ(as_float(fit.run_last), c.run_last) << c.measured;
    // The middle of the run, or 0 for the run of the flight without drag.
    const std::uint32_t middle = (fit.run_first.bits() + fit.run_last.bits()) / 2;
    EXPECT_EQ(fit.best.drag_factor.bits(), c.run_first == 0 ? 0 : middle) << c.measured;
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
      const VoloSummary flown = summarize_flight(q, kind);
      ASSERT_NE(flown.status, VoloStatus::error);
      const DragFit fit = fit_drag(flown.apogee_m.value(), apogee_of_drag(q, kind));
      EXPECT_EQ(fit.best.apogee_m->bits(), flown.apogee_m->bits()) << c.drag;
      // The flight's drag factor lies in the run of those with its apogee.
      EXPECT_LE(fit.run_first.bits(), single(c.drag).bits()) << c.drag;
      EXPECT_GE(fit.run_last.bits(), single(c.drag).bits()) << c.drag;
      EXPECT_NEAR(as_float(fit.best.drag_factor), c.drag, c.drag * 1e-3f) << c.drag;
      ASSERT_TRUE(fit.lower && fit.upper);
      EXPECT_EQ(fit.lower->drag_factor.bits() + 1, fit.run_first.bits());
      EXPECT_EQ(fit.upper->drag_factor.bits(), fit.run_last.bits() + 1);
      // Side by side, the same answer.
      const DragFit threaded = fit_drag(flown.apogee_m.value(), apogee_of_drag(q, kind), 4);
      EXPECT_EQ(threaded.best.drag_factor.bits(), fit.best.drag_factor.bits());
      EXPECT_EQ(threaded.upper->drag_factor.bits(), fit.upper->drag_factor.bits());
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
      fit_drag(single(c.measured), model_apogee);
      ADD_FAILURE() << c.measured << " was accepted";
    } catch (const FitDragError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
  const ApogeeOfDrag failing = [](Single) { return std::optional<Single>(); };
  EXPECT_THROW(fit_drag(single(10), failing), FitDragError);
}

// Flights that fail beyond a drag factor of 10: an apogee below the lowest
// they reach before is refused, the lowest itself is answered with the
// failing flight as its upper neighbour.
TEST(FitDrag, RefusesApogeesBelowTheLowestBeforeTheFlightsFail) {
  const ApogeeOfDrag failing_beyond_10 = [](Single drag) -> std::optional<Single> {
    const float d = as_float(drag);
    if (d > 10.0f) return std::nullopt;
    return single(200.0f / (1.0f + d * d));
  };
  const Single lowest = *failing_beyond_10(single(10.0f));
  try {
    fit_drag(single(1.0f), failing_beyond_10);
    ADD_FAILURE() << "an apogee below the lowest was accepted";
  } catch (const FitDragError& e) {
    EXPECT_NE(std::string(e.what()).find("below 1.980198 m"), std::string::npos) << e.what();
  }
  const DragFit fit = fit_drag(lowest, failing_beyond_10);
  EXPECT_EQ(fit.best.apogee_m->bits(), lowest.bits());
  ASSERT_TRUE(fit.upper);
  EXPECT_FALSE(fit.upper->apogee_m);
}

}  // namespace
}  // namespace volo::vsim
