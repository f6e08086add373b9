#include "design/aerodynamics_flight.h"

#include <cmath>
#include <utility>

#include "physical/constants.h"

namespace volo::design {
namespace {

// gamma R / M of air (the 1976 standard's constants): a^2 = k T.
constexpr double sound_squared_per_kelvin = physical::air_heat_capacity_ratio *
                                            physical::gas_constant_j_mol_k /
                                            physical::air_molar_mass_kg_mol;

}  // namespace

DesignDrag::DesignDrag(std::shared_ptr<const AerodynamicTable> table, double motor_area_m2,
                       double filling_thrust_n, double factor)
    : table_(std::move(table)),
      motor_area_m2_(motor_area_m2),
      filling_thrust_n_(filling_thrust_n),
      factor_(factor),
      root_k_over_beta_(std::sqrt(sound_squared_per_kelvin) / sutherland_beta) {}

// With mu = beta T^1.5 / (T + S) and v / sqrt(T) = M sqrt(k): rho v / mu =
// (rho M sqrt(k) / beta) (1 + S / T), T = v^2 / (M^2 k); one division.
double DesignDrag::unit_reynolds_number(const physical::DragConditions& at) const {
  if (!(at.mach > 0)) return 0;
  const double m = at.mach, v = at.airspeed_m_s;
  const double s_over_t = sutherland_constant_k * sound_squared_per_kelvin * m * m / (v * v);
  return at.density_kg_m3 * m * root_k_over_beta_ * (1 + s_over_t);
}

double DesignDrag::cd(const physical::DragConditions& at) const {
  double filled = 0;
  if (at.thrust_n > 0) {
    filled = at.thrust_n >= filling_thrust_n_ ? motor_area_m2_
                                              : motor_area_m2_ * (at.thrust_n / filling_thrust_n_);
  }
  return factor_ * table_->drag_coefficient({at.mach, unit_reynolds_number(at), filled});
}

}  // namespace volo::design
