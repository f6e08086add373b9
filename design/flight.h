// A design flown by the physical flight: its stages and the motors of one
// configuration as the flight's vehicle (physical/vehicle.h), each stage's
// airframe with its mass, CG and inertia, each mount's motors with theirs as
// they burn, the drag and lift of the rocket as each lower stage leaves from
// the fast path of its aerodynamics; the top stage's parachutes and
// streamers with their deploy events and delays; and the launch conditions
// of a stored simulation. The tables of the aerodynamics are built once
// here, so that the flights of a study made from it cost no more to set up
// than to copy.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/aerodynamics_flight.h"
#include "design/mass.h"
#include "design/model.h"
#include "physical/flight.h"

namespace volo::design {

// A streamer flutters: its drag is about a fifth of the dynamic pressure on
// its strip's area (a 5 cm by 1 m strip brings a 30 g rocket down at about
// 6 m/s, the rate rocketeers expect of one), where the design does not give
// its own coefficient.
inline constexpr double streamer_cd = 0.2;
// A parachute's coefficient left to the program: the usual flat canopy's.
inline constexpr double parachute_cd = 0.8;

struct FlightRequest {
  std::string configuration_id;
  // The motor of each of the configuration's places (motor_places), in
  // their order, from the motor files: its sizes, masses and thrust curve.
  std::vector<Motor> motors;
  // A stored simulation's launch conditions: its rail, its lean (into the
  // wind), its average wind blowing the same at every height, its site, and
  // its temperature and pressure where given. None: the flight's defaults.
  std::optional<LaunchConditions> conditions;
  double cd_factor = 1;               // on the drag of every stage
  std::optional<double> dry_mass_kg;  // the whole rocket's without motors, in place of the design's
  // The rocket turns, a rigid body in the plane of the wind (physical/
  // turning.h); false: the point mass flying into the relative wind at once.
  bool turning = true;
};

// What the flight is made of, for a program to print beside it.
struct FlightFigures {
  std::string name;
  std::string configuration;  // as the design program names it: "[C6-5]"
  int stages = 1;
  std::vector<std::string> motors;  // a place's "3xC6-5", mount by mount from the nose
  double length_m = 0;
  double reference_diameter_m = 0;
  MassSummary masses;               // without motors, with them loaded, burnt out
  double cp_m = 0;                  // at description_mach, from the nose tip
  double stability_margin_cal = 0;  // loaded, at description_mach
  double burnout_stability_margin_cal = 0;
  std::vector<std::string> warnings;  // the design's own: parts not modelled
};

// The Mach number of the figures' CP and margins, as `volo-sim design`
// gives them by default.
inline constexpr double description_mach = 0.3;

class DesignFlight {
 public:
  // Where a stack of stages (the top one down to its lowest) has its exhaust
  // and its last rail guide, for the turning flight.
  struct StackPlace {
    double nozzle_m = 0;
    physical::RailGuides guides;
  };

  // Throws DesignError for a motor that does not fit its mount or a place
  // without its motor, std::invalid_argument for an outside that cannot fly.
  DesignFlight(const Design& design, const FlightRequest& request);

  const physical::FlightSetup& setup() const { return setup_; }
  const FlightFigures& figures() const { return figures_; }

  // The same flight with another factor on the drag and another dry mass
  // (none: the design's), the masses scaled with their CG kept: a study's
  // point, the tables shared.
  physical::FlightSetup varied(double cd_factor, std::optional<double> dry_mass_kg) const;

 private:
  std::shared_ptr<const physical::Vehicle> vehicle(double cd_factor,
                                                   std::optional<double> dry_mass_kg) const;

  physical::Vehicle base_;  // with the design's dry mass and a factor of 1
  std::vector<StackPlace> stack_places_;
  bool turning_ = true;
  std::vector<std::shared_ptr<const AerodynamicTable>> tables_;  // each stage's stack
  double dry_mass_kg_ = 0;
  physical::FlightSetup setup_;
  FlightFigures figures_;
};

}  // namespace volo::design
