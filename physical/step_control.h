// The size of the integrator's steps, from the error estimate of the
// embedded pair: a step whose estimate is within the tolerance (at most 1, the
// estimate being scaled by it) is accepted, a larger one is tried again
// shorter, and either way the next size is the one the estimate predicts
// would just meet the tolerance, with a margin.
#pragma once

#include <algorithm>

#include "physical/powers.h"

namespace volo::physical {

// The first step tried: short beside any motor's rise to thrust, so the
// control starts from an accepted step and grows it.
inline constexpr double first_step_s = 1e-3;
// The local error of the fourth-order solution grows as h^5, so the size
// that would give an estimate of exactly 1 is h error^(-1/5).
// Aiming at 90% of that size makes the next step likely to be accepted.
inline constexpr double step_safety = 0.9;
// No more than five times longer, nor five times shorter, from one step to
// the next: the estimate is only a guide far from the size it was made at.
inline constexpr double step_growth_limit = 5;
inline constexpr double step_shrink_limit = 0.2;

// The factor from a step's size to the next one's.
inline double step_factor(double error) {
  if (error == 0) return step_growth_limit;
  return std::min(step_growth_limit,
                  std::max(step_shrink_limit, step_safety * inverse_fifth_root(error)));
}

// A flight the model is meant for takes a few hundred steps beyond those
// that end on its thrust curve's points; a 57 g rocket drifting down for 13
// minutes under a 3 m parachute, whose drag makes the descent stiff, takes
// 12000. The limit leaves a wide margin and still ends the stiffest descent
// (a parachute thousands of times too big) in about a tenth of a second of
// computing, where its steps would otherwise shrink to microseconds for an
// hour of flight.
inline constexpr long step_limit = 250000;

class StepControl {
 public:
  // The size to try from t: the planned one, or what is left to `limit`
  // when the planned one would reach it (then the step ends on the limit).
  struct Trial {
    double h;
    bool to_limit;
  };
  Trial trial(double t, double limit) const {
    const bool to_limit = t + h_ >= limit;
    return {to_limit ? limit - t : h_, to_limit};
  }
  // After a step of `tried` seconds with this error estimate, accepted or not.
  void rejected(double tried, double error) {
    ++attempts_;
    h_ = tried * step_factor(error);
  }
  void accepted(double tried, double error) {
    ++attempts_;
    // A step cut short by a limit keeps the size it had been planned with,
    // so the limits do not hold the steps after them back.
    const double next = tried * step_factor(error);
    h_ = tried < h_ ? std::max(h_, next) : next;
  }
  // The steps tried so far, accepted or rejected.
  long attempts() const { return attempts_; }

 private:
  double h_ = first_step_s;
  long attempts_ = 0;
};

}  // namespace volo::physical
