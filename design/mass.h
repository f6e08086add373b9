// The masses of a design: each part's from its shape and material (or the
// designer's override), the stages' and the rocket's, and the motors' full
// and burnt out. Each mass comes with its CG from the nose tip and its
// longitudinal moment of inertia, about a diameter through that CG: the
// inertia a turning flight needs.
//
// Bodies are shells of revolution integrated over their outline; fins are
// flat plates of their outline's area; tubes, rings and discs are hollow
// cylinders; packed items are solid cylinders of their packed size. A part
// beside the axis (fins, lugs, a cluster's tubes) is counted at its mean
// square distance over the directions of the pitch axis: half the square of
// its distance from the axis.
#pragma once

#include <string_view>
#include <vector>

#include "design/model.h"

namespace volo::design {

struct MassProperties {
  double mass_kg = 0;
  double cg_m = 0;           // from the nose tip
  double inertia_kg_m2 = 0;  // about a diameter through the CG

  // The two together, the inertia moved to their common CG.
  MassProperties& operator+=(const MassProperties& other);
};

// A uniform solid or hollow cylinder from `top_m` to `top_m + length_m`,
// its axis `offset_m` from the rocket's.
MassProperties cylinder_mass(double mass_kg, double top_m, double length_m, double outer_m,
                             double inner_m, double offset_m = 0);

// A part's own mass (its overrides applied) and that of the part with
// everything inside it (an override covering the children replaces the
// latter).
struct PartMass {
  const Part* part = nullptr;
  int stage = 0;
  MassProperties own;
  MassProperties assembly;
};

// Every part, in the order of for_each_part.
std::vector<PartMass> part_masses(const Design& design);

// A stage's parts with its overrides, and the whole rocket without motors.
MassProperties stage_mass(const Design& design, int stage);
MassProperties dry_mass(const Design& design);

// Where a configuration puts a motor: the mount's part and stage, the motor
// it names, how many of it the cluster holds, the aft end of the motors from
// the nose tip (the mount's aft end plus its overhang) and their mean square
// distance from the rocket's axis.
struct MotorPlace {
  const Part* mount = nullptr;
  int stage = 0;
  const MotorChoice* choice = nullptr;
  Ignition ignition;
  int count = 1;
  double aft_m = 0;
  double offset_squared_m2 = 0;
};

// The motors of configuration `configuration_id`, mount by mount from the
// nose.
std::vector<MotorPlace> motor_places(const Design& design, std::string_view configuration_id);

// A motor wider than its mount's tube, or longer than the tube and its
// overhang, is a DesignError that gives both sizes.
void check_motor_fits(const Design& design, const MotorPlace& place, const Motor& motor);

// The mount's motors (all of the cluster) with `propellant_kg` left in each:
// the case at its mass with the propellant burnt, both spread along the
// motor's length (the CG from the motor's mass curve where it has one).
MassProperties motor_mass(const MotorPlace& place, const Motor& motor, double propellant_kg);

// The rocket's mass without motors, with them full and burnt out.
struct MassSummary {
  MassProperties dry;
  MassProperties loaded;
  MassProperties burnt_out;
};
// `motors` holds the motor of each place, in the same order.
MassSummary mass_summary(const Design& design, const std::vector<MotorPlace>& places,
                         const std::vector<Motor>& motors);

}  // namespace volo::design
