// A design's aerodynamics as the physical flight asks for them: its drag
// (physical::BodyDrag) from the fast path at each instant's Mach and
// Reynolds number, the base less the part the thrusting motors' exhaust
// fills, times a factor (a study's cd_factor); and its lift
// (physical::BodyLift), the normal force's slope and CP at a vanishing angle
// of attack and the CP at an angle, for the stability margin. The flight's reference diameter must
// be the design's.
#pragma once

#include <memory>

#include "design/aerodynamics_table.h"
#include "physical/drag_curve.h"
#include "physical/vehicle.h"

namespace volo::design {

class FlightAerodynamics final : public physical::BodyDrag, public physical::BodyLift {
 public:
  // The table is shared: one per rocket's shape, built once, for any number
  // of flights and threads.
  explicit FlightAerodynamics(std::shared_ptr<const AerodynamicTable> table, double factor = 1);

  double cd(const physical::DragConditions& at) const override;
  bool depends_on_mach() const override { return true; }
  bool depends_on_reynolds() const override { return true; }
  physical::LiftSlope lift(double mach) const override;
  double cp_m(double mach, double alpha_rad) const override;

  const std::shared_ptr<const AerodynamicTable>& table() const { return table_; }
  double factor() const { return factor_; }

 private:
  std::shared_ptr<const AerodynamicTable> table_;
  double factor_;
};

}  // namespace volo::design
