// What `volo-sim design` tells of a design in one configuration: its parts
// with their place, length, mass and CG; its length and reference diameter;
// its mass and CG without motors, with them full and burnt out; its CP and
// stability margin; its drag coefficient and the parts of it against Mach;
// and the warnings a rocketeer checks before a launch.
#pragma once

#include <string>
#include <vector>

#include "design/mass.h"
#include "design/model.h"
#include "physical/atmosphere.h"
#include "physical/vehicle.h"

namespace volo::design {

// The margins below which a rocket is unstable or marginal, as the flight
// warns of them.
using physical::marginal_below_cal;
using physical::unstable_below_cal;

struct DescriptionOptions {
  double mach = 0.3;  // of the CP and the margins
  double drag_from_mach = 0.05;
  double drag_to_mach = 2;
  double mach_step = 0.05;
  physical::LaunchSite site;  // whose ground air gives the Reynolds numbers
};

struct PartFigures {
  const Part* part = nullptr;
  int stage = 0;
  double top_m = 0;
  double length_m = 0;
  MassProperties mass;  // the part and what it holds where an override covers them
};

struct DragRow {
  double mach = 0;
  double cd = 0;
  double friction_cd = 0;
  double pressure_cd = 0;
  double base_cd = 0;
};

struct Description {
  std::string name;
  double length_m = 0;
  double reference_diameter_m = 0;
  std::vector<PartFigures> parts;
  MassSummary masses;
  double cp_m = 0;  // at the options' Mach, from the nose tip
  double cn_alpha = 0;
  double stability_margin_cal = 0;  // motors full
  double burnout_stability_margin_cal = 0;
  std::vector<DragRow> drag;  // coasting: no motor fills the base
  // "unstable", "marginal_stability", then the design's own warnings.
  std::vector<std::string> warnings;
};

// `motors` holds the motor of each of the configuration's places
// (motor_places), in their order. Throws DesignError for a motor that does
// not fit its mount, std::invalid_argument for an outside that cannot fly.
Description describe_design(const Design& design, const std::string& configuration_id,
                            const std::vector<Motor>& motors,
                            const DescriptionOptions& options = {});

}  // namespace volo::design
