/*
 * Adapts an AerodynamicTable to the interfaces the flight calls, repacking arguments and results
 * between the design and physical types. Only the drag coefficient is multiplied by the factor;
 * lift, normal force and damping pass through unscaled.
 */
#include "design/aerodynamics_flight.h"

#include <utility>

namespace volo::design {

// The table is dereferenced without a check on every lookup, so it must not be null.
FlightAerodynamics::FlightAerodynamics(std::shared_ptr<const AerodynamicTable> table,
                                       double factor, double nozzle_m,
                                       physical::RailGuides guides)
    : table_(std::move(table)), factor_(factor), nozzle_m_(nozzle_m), guides_(guides) {}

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

// The caller supplies the sine alongside the angle, and the two must agree: on its grid the table
// computes from the sine alone.
physical::NormalForceAt FlightAerodynamics::normal_force(double mach, double alpha_rad,
                                                         double sin_alpha) const {
  const NormalForce n = table_->normal_force(mach, {alpha_rad, sin_alpha});
  return {n.cn, n.cp_m};
}

// The qualified name is needed: unqualified, the call would find this member and recurse without
// end.
double FlightAerodynamics::axial_drag_factor(double alpha_rad) const {
  return design::axial_drag_factor(alpha_rad);
}

double FlightAerodynamics::damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s,
                                              double density_kg_m3, double cg_m,
                                              double mach) const {
  return table_->pitch_damping_moment_n_m(pitch_rate_rad_s, airspeed_m_s, density_kg_m3, cg_m,
                                          mach);
}

}  // namespace volo::design
