// The Rosenbrock pair that steps the descent under parachutes: its order on
// a problem with a known solution, and the drag-and-gravity fall it is made
// for against the closed form, in steps far longer than an explicit pair's
// stability allows.
#include <gtest/gtest.h>

#include <cmath>

#include "physical/constants.h"
#include "physical/rosenbrock.h"
#include "physical/step_control.h"

namespace volo::physical {
namespace {

using Pair = Vector<2>;

// (I / (gamma h) - J)^-1 r for a 2x2 Jacobian, by Cramer's rule.
struct System2 {
  double m11, m12, m21, m22;
  Pair solve(const Pair& r) const {
    const double det = m11 * m22 - m12 * m21;
    return {(r[0] * m22 - m12 * r[1]) / det, (m11 * r[1] - m21 * r[0]) / det};
  }
};
System2 system(double j11, double j12, double j21, double j22, double h) {
  const double a = 1 / (rosenbrock_gamma * h);
  return {a - j11, -j12, -j21, a - j22};
}

// y1' = -y1^2, y2' = y1 y2 from (1, 1): y1 = 1 / (1 + t), y2 = 1 + t.
Pair slope(const Pair& y) { return {-y[0] * y[0], y[0] * y[1]}; }

TEST(PhysicalDescent, TheRosenbrockPairIsOfOrderFourWithItsEstimateOfOrderThree) {
  const Tolerance loose{1, 1};
  double last_error = 0, last_estimate = 0, last_middle = 0;
  for (int steps : {10, 20, 40, 80}) {
    const double h = 2.0 / steps;
    Pair y{1, 1};
    double middle = 0;  // the continuous solution's error halfway through each step
    double estimate = 0;
    for (int n = 0; n < steps; ++n) {
      const System2 s = system(-2 * y[0], 0, y[1], y[0], h);
      const StepResult<2> step = rosenbrock_step<2>([](double, const Pair& v) { return slope(v); },
                                                    [&](const Pair& r) { return s.solve(r); },
                                                    n * h, y, slope(y), h, loose);
      const Pair half = step.dense.at(0.5);
      const double t = (n + 0.5) * h;
      middle = std::max(middle, std::fabs(half[0] - 1 / (1 + t)) + std::fabs(half[1] - (1 + t)));
      if (n == 0) estimate = step.error;
      y = step.y;
    }
    const double error = std::fabs(y[0] - 1.0 / 3) + std::fabs(y[1] - 3);
    if (last_error > 0) {
      SCOPED_TRACE(steps);
      EXPECT_GT(std::log2(last_error / error), 3.7) << "the solution, of order four";
      EXPECT_GT(std::log2(last_estimate / estimate), 3.5) << "the local estimate, as h^4";
      EXPECT_GT(std::log2(last_middle / middle), 3.3) << "the continuous solution";
    }
    last_error = error;
    last_estimate = estimate;
    last_middle = middle;
  }
}

// A body falling with a drag c v^2 (c per metre) in air of a fixed density:
// faster than its terminal speed v_t = sqrt(g / c) it slows to it as
// v(t) = -v_t coth(g t / v_t + b), coth b = |v0| / v_t, its height falling by
// (v_t^2 / g) ln(sinh(g t / v_t + b) / sinh b): an exponential approach to
// v_t at the rate 2 g / v_t.
TEST(PhysicalDescent, AFastDescentSlowsToItsTerminalSpeedAsTheClosedForm) {
  const double g = standard_gravity_m_s2;
  const double c = 0.6;  // a 57 g rocket under a 300 mm parachute at sea level
  const double vt = std::sqrt(g / c);
  const double v0 = -30;  // a fast ejection, straight down
  const double b = std::atanh(vt / -v0);
  const auto closed_form = [&](double t) -> Pair {
    const double s = g * t / vt + b;
    return {-(vt * vt / g) * std::log(std::sinh(s) / std::sinh(b)), -vt / std::tanh(s)};
  };
  // The state is (height, vertical velocity).
  const auto f = [&](double, const Pair& y) -> Pair {
    return {y[1], -c * std::fabs(y[1]) * y[1] - g};
  };
  Pair y{0, v0};
  Pair k = f(0, y);
  double t = 0, longest = 0, worst = 0;
  StepControl control;
  const Tolerance tolerance{1e-6, 1e-6};
  while (t < 30) {
    const StepControl::Trial trial = control.trial(t, 30);
    const System2 s = system(0, 1, 0, -2 * c * std::fabs(y[1]), trial.h);
    const StepResult<2> step = rosenbrock_step<2>(
        f, [&](const Pair& r) { return s.solve(r); }, t, y, k, trial.h, tolerance);
    if (step.error > 1) {
      control.rejected(trial.h, step.error, step.error_order);
      continue;
    }
    control.accepted(trial.h, step.error, step.error_order);
    for (double theta : {0.25, 0.5, 0.75, 1.0}) {
      const Pair want = closed_form(t + theta * trial.h);
      const Pair got = step.dense.at(theta);
      worst = std::max(worst, std::fabs(got[1] - want[1]) / vt);
      worst = std::max(worst, std::fabs(got[0] - want[0]) / (1 + std::fabs(want[0])));
    }
    longest = std::max(longest, trial.h);
    t += trial.h;
    y = step.y;
    k = step.slope;
  }
  EXPECT_LT(worst, 1e-5);
  // Where the speed has relaxed the steps are many times the relaxation
  // time v_t / (2 g), beyond which an explicit pair would be unstable.
  EXPECT_GT(longest, 20 * vt / (2 * g));
}

}  // namespace
}  // namespace volo::physical
