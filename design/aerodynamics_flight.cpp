#include "design/aerodynamics_flight.h"

#include <utility>

namespace volo::design {

FlightAerodynamics::FlightAerodynamics(std::shared_ptr<const AerodynamicTable> table, double factor)
    : table_(std::move(table)), factor_(factor) {}

double FlightAerodynamics::cd(const physical::DragConditions& at) const {
  return factor_ * table_->drag_coefficient({at.mach, at.reynolds_per_m, at.exhaust_area_m2});
}

double FlightAerodynamics::cp_m(double mach, double alpha_rad) const {
  return table_->normal_force(mach, incidence(alpha_rad)).cp_m;
}

physical::LiftSlope FlightAerodynamics::lift(double mach) const {
  const Lift lift = table_->lift(mach);
  return {lift.cn_alpha, lift.x_m};
}

}  // namespace volo::design
