#include "physical/drag_curve.h"

#include <algorithm>

namespace volo::physical {

double DragCoefficient::at(double mach) const {
  if (curve_.empty()) return constant_;
  // Below the first point, and for a Mach number that is not a number (the
  // flight then ends on its non-finite state), the first point's value.
  if (!(mach > curve_.front().mach)) return curve_.front().cd;
  if (mach >= curve_.back().mach) return curve_.back().cd;
  // The first point at or above `mach`, by bisection: a curve may be long.
  const auto above = std::lower_bound(curve_.begin() + 1, curve_.end(), mach,
                                      [](const MachPoint& p, double m) { return p.mach < m; });
  const MachPoint& a = *(above - 1);
  const MachPoint& b = *above;
  return a.cd + (b.cd - a.cd) * ((mach - a.mach) / (b.mach - a.mach));
}

}  // namespace volo::physical
