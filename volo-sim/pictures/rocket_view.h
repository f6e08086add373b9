// A rocket's side view, to scale, from its design: the outline of its nose
// cones, body tubes and transitions, its fins above and below the body, its
// launch guides on top, its motors inside, and its CG and CP on the axis. The
// same view is drawn in a picture file and in the terminal.
#pragma once

#include <string>
#include <vector>

#include "design/mass.h"
#include "design/model.h"
#include "volo-sim/pictures/plot_request.h"

namespace volo::vsim {

struct RocketView {
  std::vector<PartOutline> outlines;  // bodies first, then fins, guides and motors
  std::vector<AxisMark> marks;
  double length_mm = 0;  // to the aftmost point (a motor may stand out of the tail)
  double height_mm = 0;  // the highest point above the axis (the view is as deep below it)
};

// The view of the modelled parts of a laid-out design, with `motors` in
// their `places`, and the CG and CP (from the nose tip) marked.
RocketView rocket_view(const design::Design& design, const std::vector<design::MotorPlace>& places,
                       const std::vector<design::Motor>& motors, double cg_m, double cp_m);

}  // namespace volo::vsim
