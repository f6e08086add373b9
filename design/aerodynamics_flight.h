// A design's drag as the physical flight asks for it (physical::BodyDrag):
// the fast path at each instant's Mach and Reynolds number, the base drag
// less the motors' cross-section while they thrust, times a factor (a
// study's cd_factor). The flight's reference diameter must be the design's.
//
// The exhaust fills the motors' cross-section in proportion to the thrust
// up to `filling_thrust_n` (half the motors' average thrust is a fair
// choice), so that the drag is continuous as the thrust rises at ignition
// and dies at burnout: the flight's step ending at burnout evaluates its
// last stage there, and a jump of the base drag at that point alone would
// have the step control shrink its steps all the way to it. A filling thrust
// of 0 switches at the first newton.
#pragma once

#include <memory>

#include "design/aerodynamics_table.h"
#include "physical/drag_curve.h"

namespace volo::design {

class DesignDrag final : public physical::BodyDrag {
 public:
  // `motor_area_m2`: the cross-section of the motors whose exhaust fills the
  // base while the thrust is on. The table is shared: one per design, built
  // once, for any number of flights and threads.
  DesignDrag(std::shared_ptr<const AerodynamicTable> table, double motor_area_m2,
             double filling_thrust_n, double factor = 1);

  double cd(const physical::DragConditions& at) const override;
  bool depends_on_mach() const override { return true; }

  // The Reynolds number per metre of the instant: rho v / mu, mu by
  // Sutherland's law at the temperature the speed of sound v / M gives.
  double unit_reynolds_number(const physical::DragConditions& at) const;

 private:
  std::shared_ptr<const AerodynamicTable> table_;
  double motor_area_m2_;
  double filling_thrust_n_;
  double factor_;
  double root_k_over_beta_;  // sqrt(gamma R / M) / beta
};

}  // namespace volo::design
