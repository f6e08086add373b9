// Where within a step a function of the motion falls through zero, found on
// the step's continuous solution: the events of the flight (the rail's end,
// the apogee, a height, the ground) are the zeros of such functions.
#pragma once

namespace volo::physical {

// Events are placed to a nanosecond: far below the millimetre of height and
// the millisecond of time a row shows, and still well above the time's own
// rounding (1e-16 of a flight's hour is 4e-13 s).
inline constexpr double event_time_tolerance_s = 1e-9;

// The root finder's iterations are bounded, so that a function that is not
// continuous (a NaN, say) cannot keep it going; the Illinois method reaches
// the tolerance from a step's length in a few dozen.
inline constexpr int crossing_iteration_limit = 200;

// The first theta in (0, 1] past the zero of g, which is not zero at theta 0
// (g0) and of the other sign or zero at theta 1 (g1), over a step of step_s
// seconds; past the zero means where g has left g0's side (for a negative g0:
// where g is above zero). By
// regula falsi with the Illinois modification (the value kept at an end that
// stays put twice is halved, so that the bracket closes from both sides at
// a superlinear rate instead of creeping from one), ending when the bracket is
// shorter than event_time_tolerance_s. A secant point outside the bracket
// (the values so close that it is lost to rounding) is replaced by the middle.
template <class G>
double crossing(G&& g, double g0, double g1, double step_s) {
  double a = 0, b = 1, ga = g0, gb = g1;
  int side = 0;
  for (int i = 0; i < crossing_iteration_limit && (b - a) * step_s > event_time_tolerance_s; ++i) {
    double c = (a * gb - b * ga) / (gb - ga);
    if (!(c > a && c < b)) c = 0.5 * (a + b);
    const double gc = g(c);
    if ((gc > 0) == (g0 > 0)) {
      a = c;
      ga = gc;
      if (side == -1) gb *= 0.5;
      side = -1;
    } else {
      b = c;
      gb = gc;
      if (side == 1) ga *= 0.5;
      side = 1;
    }
  }
  return b;
}

}  // namespace volo::physical
