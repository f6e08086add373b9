// The size of the integrator's steps, from the error estimate of the
// embedded pair: a step whose estimate is within the tolerance (at most 1, the
// estimate being scaled by it) is accepted, a larger one is tried again
// shorter, and either way the next size is the one the estimate predicts
// would just meet the tolerance, with a margin.
#pragma once

#include <algorithm>
#include <cmath>

#include "physical/powers.h"
#include "physical/rosenbrock.h"

namespace volo::physical {

// The first step tried: short beside any motor's rise to thrust, so the
// control starts from an accepted step and grows it.
inline constexpr double first_step_s = 1e-3;
// Aiming at 90% of the size the estimate predicts would just meet the
// tolerance makes the next step likely to be accepted.
inline constexpr double step_safety = 0.9;
// No more than five times longer, nor five times shorter, from one step to
// the next: the estimate is only a guide far from the size it was made at.
inline constexpr double step_growth_limit = 5;
inline constexpr double step_shrink_limit = 0.2;

// The factor from a step's size to the next one's. An estimate that grows
// as h^p would be exactly 1 at h error^(-1/p): p is 5 for the Dormand-Prince
// pair, 4 for the Rosenbrock pair (its root from two square roots).
inline double error_root(double error, int error_order) {
  if (error_order == rosenbrock_error_order) return 1 / std::sqrt(std::sqrt(error));
  return inverse_fifth_root(error);
}
inline double step_factor(double error, int error_order) {
  if (error == 0) return step_growth_limit;
  return std::min(step_growth_limit,
                  std::max(step_shrink_limit, step_safety * error_root(error, error_order)));
}

// The first step under a parachute just opened, as a share of the time its
// drag takes to relax the speed: about the size the descent's tolerance
// takes in the opening's transient (the trials of the tests' rockets take
// the fewest steps with it, of 0.1 to 0.5), so that the step planned for the
// climb is not tried there and rejected several times.
inline constexpr double opening_step_share = 0.5;

// A flight the model is meant for takes a few hundred steps beyond those
// that end on its thrust curve's points (under a parachute, where the drag
// makes the motion stiff, the Rosenbrock pair's steps are not held short by
// it). The limit leaves a wide margin and still ends a climb too stiff for
// the explicit pair (a drag thousands of times too big) in about a tenth of
// a second of computing, where its steps would otherwise shrink to
// microseconds for an hour of flight.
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
  void rejected(double tried, double error, int error_order) {
    ++attempts_;
    h_ = tried * step_factor(error, error_order);
    rejected_ = true;
  }
  // After an accepted step, the size is also held to what the last two
  // whole steps' estimates predict (Gustafsson's controller: an estimate
  // that grows from one step to the next is taken to go on growing), and it
  // does not grow right after a rejection; both spare steps tried in vain
  // where the error changes quickly along the flight (the stiff descent
  // nearing the ground, where the wind's profile is steepest).
  void accepted(double tried, double error, int error_order) {
    ++attempts_;
    double next = tried * step_factor(error, error_order);
    // A step cut short by a limit keeps the size it had been planned with,
    // so the limits do not hold the steps after them back.
    const bool whole = tried >= h_;
    if (whole && last_.error_order == error_order && error > 0 && last_.error > 0) {
      next = std::min(next, tried * predicted_factor(tried, error));
    }
    if (rejected_) next = std::min(next, tried);
    h_ = whole ? next : std::max(h_, next);
    if (whole) last_ = {tried, error, error_order};
    rejected_ = false;
  }
  // A new motion from here on (a parachute opened): the next step no longer
  // than `h`, and the estimates' growth so far forgotten.
  void restart(double h) {
    h_ = std::min(h_, h);
    last_ = {};
    rejected_ = false;
  }
  // The steps tried so far, accepted or rejected.
  long attempts() const { return attempts_; }

 private:
  // h (err_last / err)^(1/p) / h_last times the usual factor: the estimate's
  // growth from the last whole step to this one, carried on.
  double predicted_factor(double tried, double error) const {
    const double root = error_root(error, last_.error_order);
    const double last_root = error_root(last_.error, last_.error_order);
    return std::min(
        step_growth_limit,
        std::max(step_shrink_limit, step_safety * (root * root / last_root) * (tried / last_.h)));
  }
  struct Last {  // the last whole step accepted
    double h = 0;
    double error = 0;
    int error_order = 0;
  };
  double h_ = first_step_s;
  long attempts_ = 0;
  bool rejected_ = false;
  Last last_;
};

}  // namespace volo::physical
