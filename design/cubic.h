// The cubic of Hermite on [0, 1]: from y0 to y1, leaving y0 with slope d0 and
// meeting y1 with slope d1 (slopes per unit of t: a slope in x times the
// interval's width). The one way the aerodynamics joins two estimates, or
// fills a table's cells, with no kink. Kept as its polynomial's
// coefficients, evaluated in Estrin's order: four products and three sums.
#pragma once

namespace volo::design {

struct Cubic {
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0;

  static Cubic hermite(double y0, double d0, double y1, double d1) {
    return {y0, d0, 3 * (y1 - y0) - 2 * d0 - d1, 2 * (y0 - y1) + d0 + d1};
  }
  double at(double t) const {
    // Estrin's order, two halves at once: a flight waits on the table's
    // cubics at every evaluation, and Horner's rule chains all six steps.
    return (c0 + t * c1) + (t * t) * (c2 + t * c3);
  }
};

inline double cubic_hermite(double t, double y0, double d0, double y1, double d1) {
  return Cubic::hermite(y0, d0, y1, d1).at(t);
}

}  // namespace volo::design
