// The body's drag coefficient. The flight asks for it through BodyDrag, a
// small interface, with the conditions of the instant; DragCoefficient is the
// plain one: a constant, or a curve against the Mach number, straight lines
// between its points and constant beyond its ends.
#pragma once

#include <vector>

namespace volo::physical {

// What the drag coefficient may depend on at one instant.
struct DragConditions {
  double mach;  // 0 when the drag does not depend on it (not computed)
  double airspeed_m_s;
  double density_kg_m3;
  double thrust_n;  // the motors' thrust at the instant, 0 once they have burnt out
  // The Reynolds number per metre of length; 0 when the drag does not
  // depend on it (not computed).
  double reynolds_per_m = 0;
  // The part of the base that the thrusting motors' exhaust fills.
  double exhaust_area_m2 = 0;
};

class BodyDrag {
 public:
  virtual ~BodyDrag() = default;
  virtual double cd(const DragConditions& at) const = 0;
  // Whether cd() reads the Mach number (the speed of sound is found only
  // then), and the Reynolds number (found only then, from the speed of
  // sound too, so only with the Mach number).
  virtual bool depends_on_mach() const = 0;
  virtual bool depends_on_reynolds() const { return false; }
};

struct MachPoint {
  double mach;
  double cd;
};

class DragCoefficient final : public BodyDrag {
 public:
  // No drag: also what a set-up's member is when the set-up is written `{}`.
  DragCoefficient() = default;
  explicit DragCoefficient(double constant) : constant_(constant) {}
  // Mach numbers rising; at least one point.
  explicit DragCoefficient(std::vector<MachPoint> curve) : curve_(std::move(curve)) {}

  bool is_constant() const { return curve_.empty(); }
  double at(double mach) const;

  double cd(const DragConditions& at_instant) const override { return at(at_instant.mach); }
  bool depends_on_mach() const override { return !is_constant(); }

 private:
  double constant_ = 0;
  std::vector<MachPoint> curve_;
};

}  // namespace volo::physical
