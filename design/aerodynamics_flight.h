// A design's aerodynamics as the physical flight asks for them: its drag
// (physical::BodyDrag) from the fast path at each instant's Mach and
// Reynolds number, the base less the part the thrusting motors' exhaust
// fills, times a factor (a study's cd_factor); and its lift
// (physical::BodyLift), the normal force's slope and CP at a vanishing angle
// of attack and the CP at an angle, for the stability margin; and what
// turns the rocket (physical::Airframe): the normal force and CP at the
// angle of attack, the axial drag's growth with it, the pitch damping of the
// body and the fins, where the exhaust leaves and where the rail's last
// guide is. The flight's reference diameter must be the design's.
#pragma once

#include <memory>

#include "design/aerodynamics_table.h"
#include "physical/drag_curve.h"
#include "physical/airframe.h"
#include "physical/vehicle.h"

namespace volo::design {

class FlightAerodynamics final : public physical::BodyDrag,
                                 public physical::BodyLift,
                                 public physical::Airframe {
 public:
  // The table is shared: one per rocket's shape, built once, for any number
  // of flights and threads. `nozzle_m` and `guides` are for the turning
  // flight (from the nose tip).
  explicit FlightAerodynamics(std::shared_ptr<const AerodynamicTable> table, double factor = 1,
                              double nozzle_m = 0, physical::RailGuides guides = {});

  double cd(const physical::DragConditions& at) const override;
  bool depends_on_mach() const override { return true; }
  bool depends_on_reynolds() const override { return true; }
  physical::LiftSlope lift(double mach) const override;
  double cp_m(double mach, double alpha_rad) const override;

  physical::NormalForceAt normal_force(double mach, double alpha_rad,
                                       double sin_alpha) const override;
  double axial_drag_factor(double alpha_rad) const override;
  double damping_moment_n_m(double pitch_rate_rad_s, double airspeed_m_s, double density_kg_m3,
                            double cg_m, double mach) const override;
  double nozzle_m() const override { return nozzle_m_; }
  physical::RailGuides rail_guides() const override { return guides_; }

  const std::shared_ptr<const AerodynamicTable>& table() const { return table_; }
  double factor() const { return factor_; }

 private:
  std::shared_ptr<const AerodynamicTable> table_;
  double factor_;
  double nozzle_m_;
  physical::RailGuides guides_;
};

}  // namespace volo::design
