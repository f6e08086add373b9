// The rocket's drag coefficient: a constant, or a curve against the Mach
// number, straight lines between its points and constant beyond its ends.
#pragma once

#include <vector>

namespace volo::physical {

struct MachPoint {
  double mach;
  double cd;
};

class DragCoefficient {
 public:
  explicit DragCoefficient(double constant = 0) : constant_(constant) {}
  // Mach numbers rising; at least one point.
  explicit DragCoefficient(std::vector<MachPoint> curve) : curve_(std::move(curve)) {}

  bool is_constant() const { return curve_.empty(); }
  double at(double mach) const;

 private:
  double constant_ = 0;
  std::vector<MachPoint> curve_;
};

}  // namespace volo::physical
