/*
 * Looks up the drag coefficient by linear interpolation between neighbouring curve points.
 */
#include "physical/drag_curve.h"

namespace volo::physical {

double DragCoefficient::at(double mach) const {
  if (curve_.empty()) return constant_;
  if (mach <= curve_.front().mach) return curve_.front().cd;
  if (mach >= curve_.back().mach) return curve_.back().cd;
  // The end checks ensure the search stops within the curve, between two different Mach numbers.
  std::size_t i = 1;
  while (curve_[i].mach < mach) ++i;
  const MachPoint& a = curve_[i - 1];
  const MachPoint& b = curve_[i];
  return a.cd + (b.cd - a.cd) * ((mach - a.mach) / (b.mach - a.mach));
}

}  // namespace volo::physical
