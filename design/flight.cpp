/*
 * Converts a design, its chosen motors and optional launch conditions into the setup the physical
 * flight runs on. Stages are numbered from the nose, 0 being the top one, and index k of the
 * tables and stack places describes the rocket while stage k is its lowest. The constructor fills
 * the base vehicle, the tables and the stack places, and only then calls vehicle(), which reads
 * all of them. Later calls to varied() copy that stored state and share the tables, so they never
 * rebuild the aerodynamics.
 */
#include "design/flight.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "design/aerodynamics_shape.h"
#include "design/configuration.h"
#include "design/error.h"
#include "design/layout.h"
#include "physical/constants.h"
#include "physical/propulsion.h"

namespace volo::design {
namespace {

using physical::Trigger;
using physical::TriggerKind;

physical::MassMoments moments(const MassProperties& mass) {
  return physical::moments_of(mass.mass_kg, mass.cg_m, mass.inertia_kg_m2);
}

// All three moments are proportional to mass, so one factor keeps the CG: 2 kg with a moment of 1
// kg m has its CG at 0.5 m, and scaled by 1.5 it is 3 kg and 1.5 kg m, still 0.5 m.
physical::MassMoments scaled(const physical::MassMoments& m, double factor) {
  return {m.mass_kg * factor, m.moment_kg_m * factor, m.second_kg_m2 * factor};
}

// A mount's ignition in stage `stage` of `stages`: the events of the stage
// below it, which burns before it; the lowest stage has none below.
Trigger ignition_trigger(const Design& design, const MotorPlace& place, int stages) {
  const Ignition& ignition = place.ignition;
  const std::string& event = ignition.event;
  // In a two-stage rocket a mount in stage 0 watches stage 1, while one in stage 1 gets 2, which
  // is no stage and marks it as the lowest.
  const int below = place.stage + 1;
  const bool lowest = below >= stages;
  Trigger trigger;
  trigger.delay_s = ignition.delay_s;
  // For the lowest stage this index is one past the end, but the branches below never give that
  // stage an ejection or burnout trigger.
  trigger.stage = below;
  if (event == "launch" || (event == "automatic" && lowest)) {
    trigger.kind = TriggerKind::launch;
  } else if (event == "automatic" || event == "ejection") {
    // An automatic event reaches this line only for an upper stage; the lowest stage gets here
    // only with an explicit ejection, which has no stage below to come from.
    trigger.kind = lowest ? TriggerKind::never : TriggerKind::ejection;
  } else if (event == "burnout") {
    trigger.kind = lowest ? TriggerKind::never : TriggerKind::burnout;
  } else if (event == "altitude") {
    trigger.kind = TriggerKind::altitude;
    trigger.altitude_m = ignition.altitude_m;
  } else if (event == "never") {
    trigger.kind = TriggerKind::never;
  } else {
    throw DesignError(design.source + ": " + part_label(*place.mount) + ": ignition event '" +
                      event +
                      "' is unknown; expected automatic, launch, ejection, burnout, altitude or "
                      "never");
  }
  return trigger;
}

// A stage's separation from the stage above it.
Trigger separation_trigger(const Design& design, int stage, const std::string& configuration_id) {
  Trigger trigger;
  // The top stage has nothing above it to separate from, and returning here also keeps stage - 1
  // below from going negative.
  if (stage == 0) {
    trigger.kind = TriggerKind::never;
    return trigger;
  }
  const Separation separation = design.stages[stage].separation_for(configuration_id);
  const std::string& event = separation.event;
  trigger.delay_s = separation.delay_s;
  // The events refer to the stage's own motors unless upperignition redirects them to the stage
  // above.
  trigger.stage = stage;
  if (event == "upperignition") {
    trigger.kind = TriggerKind::ignition;
    trigger.stage = stage - 1;
  } else if (event == "ignition") {
    trigger.kind = TriggerKind::ignition;
  } else if (event == "burnout") {
    trigger.kind = TriggerKind::burnout;
  } else if (event == "ejection") {
    trigger.kind = TriggerKind::ejection;
  } else if (event == "launch") {
    trigger.kind = TriggerKind::launch;
  } else if (event == "never") {
    trigger.kind = TriggerKind::never;
  } else {
    throw DesignError(design.source + ": stage '" + design.stages[stage].name +
                      "': separation event '" + event +
                      "' is unknown; expected upperignition, ignition, burnout, ejection, launch "
                      "or never");
  }
  return trigger;
}

physical::VehicleMotor vehicle_motor(const Design& design, const MotorPlace& place,
                                     const Motor& motor, int stages) {
  // Checked before anything is built, so a misfit motor throws rather than yielding a vehicle.
  check_motor_fits(design, place, motor);
  physical::VehicleMotor out;
  std::vector<physical::CurvePoint> points;
  for (const MotorThrustPoint& p : motor.thrust_curve) points.push_back({p.time_s, p.thrust_n});
  out.thrust = physical::ThrustCurve::from_points(points);
  out.count = place.count;
  // The same motor is weighed twice, with its full propellant and with none, which gives the two
  // ends of its burn.
  out.loaded = moments(motor_mass(place, motor, motor.propellant_mass_kg));
  out.burnt = moments(motor_mass(place, motor, 0));
  const double radius = motor.diameter_m / 2;
  // The full circle of the motor's diameter, for each motor in the cluster: three of 18 mm give 3
  // x pi x 0.009^2, about 7.6e-4 m^2.
  out.exhaust_area_m2 = place.count * (physical::pi * radius * radius);
  out.stage = place.stage;
  out.ignition = ignition_trigger(design, place, stages);
  out.ejection_delay_s = place.choice->delay_s;
  return out;
}

// A parachute, or a streamer as the parachute of its drag area.
physical::RecoveryDevice recovery_device(const Part& part, const std::string& configuration_id) {
  const Recovery& recovery = part.as<Recovery>();
  physical::RecoveryDevice device;
  if (part.kind == PartKind::parachute) {
    device.parachute = {recovery.diameter_m, recovery.cd.value_or(parachute_cd)};
  } else {
    const double strip_m2 = recovery.strip_length_m * recovery.strip_width_m;
    // The diameter of the disc whose area equals the strip's: 1 m by 0.05 m is 0.05 m^2, so the
    // disc is about 0.252 m across. The streamer's coefficient then applies to the strip's true
    // area.
    device.parachute = {std::sqrt(4 * strip_m2 / physical::pi), recovery.cd.value_or(streamer_cd)};
  }
  const Deployment deployment = recovery.deployment_for(configuration_id);
  device.delay_s = deployment.delay_s;
  switch (deployment.event) {
    case DeployEvent::ejection:
      device.deploy = physical::Deploy::ejection;
      break;
    case DeployEvent::apogee:
      device.deploy = physical::Deploy::apogee;
      break;
    case DeployEvent::altitude:
      // The design program opens it on the way down whatever the charge.
      device.deploy = physical::Deploy::altitude;
      // This is the one event that carries a height over; the others leave the device's altitude
      // at its default.
      device.altitude_m = deployment.altitude_m;
      device.after_ejection = false;
      break;
    case DeployEvent::never:
      device.deploy = physical::Deploy::never;
      break;
  }
  return device;
}

void add_devices(const std::vector<Part>& parts, const std::string& configuration_id,
                 std::vector<physical::RecoveryDevice>& devices) {
  for (const Part& part : parts) {
    // Skipping a part also skips everything inside it, so a parachute within an unmodelled part is
    // not flown.
    if (!part.modelled) continue;
    if (part.kind == PartKind::parachute || part.kind == PartKind::streamer) {
      devices.push_back(recovery_device(part, configuration_id));
    }
    // Recovery devices usually sit inside other parts, so the whole tree is walked, a parent
    // before its children.
    add_devices(part.children, configuration_id, devices);
  }
}

// The stored simulation's launch: its rail leaning into the wind, as the
// design program launches, and its average wind the same at every height.
void launch_conditions(const LaunchConditions& c, physical::FlightSetup& setup) {
  setup.rail_m = c.rod_length_m;
  setup.wind_m_s = c.wind_average_m_s;
  setup.wind_exponent = 0;
  // 0 - angle, so that a rail standing upright is +0 (no "-0" written).
  setup.angle_deg = c.wind_average_m_s > 0 ? 0 - c.rod_angle_deg : c.rod_angle_deg;
  setup.site.altitude_m = c.launch_altitude_m;
  // Temperature and pressure are replaced only where the stored simulation gives them; otherwise
  // the site keeps its defaults.
  if (c.temperature_k) setup.site.temperature_c = *c.temperature_k - physical::celsius_zero_k;
  // Pascals become hectopascals: 101325 becomes 1013.25.
  if (c.pressure_pa) setup.site.pressure_hpa = *c.pressure_pa / physical::pascals_per_hectopascal;
}

// The exhaust of the stack whose lowest stage is `lowest` leaves at the aft
// end of that stage's motors (of the stack's lowest motors where that stage
// has none); its last guide is the aftmost edge of the guides' last
// instances, and without guides its aft end, which stands at the rail's
// foot.
DesignFlight::StackPlace stack_place(const Aerodynamics& stack,
                                     const std::vector<MotorPlace>& places, int lowest) {
  DesignFlight::StackPlace out;
  const double aft_end = stack.front_m() + stack.length_m();
  // Lower than any stage number, so the first motor at or above the lowest stage is accepted.
  int nozzle_stage = -1;
  for (const MotorPlace& p : places) {
    // Passes over motors in stages already dropped from this stack, and motors higher up than the
    // lowest motored stage found so far.
    if (p.stage > lowest || p.stage < nozzle_stage) continue;
    // A motor in a lower stage discards the position found higher up, so that the maximum is taken
    // within one stage only. With lowest = 1, aft ends of 0.5 in stage 0 and then 0.9 and 0.95 in
    // stage 1 give 0.5, 0.9 and finally 0.95.
    if (p.stage > nozzle_stage) out.nozzle_m = p.aft_m;
    nozzle_stage = p.stage;
    out.nozzle_m = std::max(out.nozzle_m, p.aft_m);
  }
  if (nozzle_stage < 0) out.nozzle_m = aft_end;
  out.guides = {aft_end, aft_end};
  bool guided = false;
  for (const LaunchGuide& g : stack.shape().guides) {
    // The aft edge of the guide's last instance: two lugs 0.03 long, the first at 0.4 and spaced
    // 0.3 apart, end at 0.4 + 0.3 + 0.03 = 0.73.
    const double edge = g.position_m + (g.count - 1) * g.separation_m + g.length_m;
    // The first guide replaces the aft end instead of being compared with it; otherwise a guide
    // farther forward would never count.
    out.guides.last_guide_m = guided ? std::max(out.guides.last_guide_m, edge) : edge;
    guided = true;
  }
  return out;
}

std::string configuration_text(const Design& design, const std::string& id) {
  for (const Configuration& configuration : design.configurations) {
    if (configuration.id == id) return configuration_name(design, configuration);
  }
  // An id the design does not list still gets a name, so the error messages that call this can be
  // written for it.
  Configuration unnamed;
  unnamed.id = id;
  return configuration_name(design, unnamed);
}

}  // namespace

DesignFlight::DesignFlight(const Design& design, const FlightRequest& request) {
  const int stages = static_cast<int>(design.stages.size());
  // Must come first: the code below reads stages[0] and the last table without further checks.
  if (stages == 0) throw DesignError(design.source + ": the design has no stage");
  const std::vector<MotorPlace> places = motor_places(design, request.configuration_id);
  if (places.empty()) {
    throw DesignError(design.source + ": configuration " +
                      configuration_text(design, request.configuration_id) +
                      " puts no motor in any mount");
  }
  // The loop below indexes both lists together, so their lengths must agree before it starts.
  if (request.motors.size() != places.size()) {
    throw DesignError(design.source + ": configuration " +
                      configuration_text(design, request.configuration_id) + " has " +
                      std::to_string(places.size()) + " motor mounts, and " +
                      std::to_string(request.motors.size()) + " motors were given");
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    base_.motors.push_back(vehicle_motor(design, places[i], request.motors[i], stages));
    figures_.motors.push_back(motor_name(*places[i].choice, places[i].count));
  }
  for (int k = 0; k < stages; ++k) {
    physical::VehicleStage stage;
    stage.airframe = moments(stage_mass(design, k));
    // Summed over all stages here because vehicle() divides by it to turn a requested dry mass
    // into a factor.
    dry_mass_kg_ += stage.airframe.mass_kg;
    stage.separation = separation_trigger(design, k, request.configuration_id);
    base_.stages.push_back(stage);
    // Built from the top k + 1 stages. A three-stage rocket gets tables for one, two and three
    // stages, and the last one is the whole rocket at launch.
    tables_.push_back(
        std::make_shared<const AerodynamicTable>(Aerodynamics(aerodynamic_shape(design, k + 1))));
    stack_places_.push_back(stack_place(tables_.back()->direct(), places, k));
  }
  // Must be set before the call to vehicle() below, which attaches the turning model according to
  // it.
  turning_ = request.turning;

  setup_.diameter_m = reference_diameter_m(design);
  // Only the top stage's recovery devices are flown; those of lower stages are left out.
  add_devices(design.stages[0].parts, request.configuration_id, setup_.recovery);
  if (request.conditions) launch_conditions(*request.conditions, setup_);
  setup_.vehicle = vehicle(request.cd_factor, request.dry_mass_kg);
  const physical::Propulsion propulsion(setup_.vehicle);
  // Taken from the finished vehicle rather than from the mass summary, so that a requested dry
  // mass is included.
  setup_.full_mass_kg = propulsion.mass_kg(0, 0);
  setup_.empty_mass_kg = propulsion.final_mass_kg();

  FlightFigures& f = figures_;
  f.name = design.name;
  f.configuration = configuration_text(design, request.configuration_id);
  f.stages = stages;
  f.length_m = design.length_m;
  f.reference_diameter_m = setup_.diameter_m;
  // The figures describe the design as drawn: the requested dry mass and drag factor change the
  // flight's setup but not these masses, the CP or the margins.
  f.masses = mass_summary(design, places, request.motors);
  const Aerodynamics& whole = tables_.back()->direct();
  f.cp_m = whole.lift(description_mach).x_m;
  f.stability_margin_cal = whole.stability_margin_cal(description_mach, f.masses.loaded.cg_m);
  f.burnout_stability_margin_cal =
      whole.stability_margin_cal(description_mach, f.masses.burnt_out.cg_m);
  f.warnings = design.warnings;
}

std::shared_ptr<const physical::Vehicle> DesignFlight::vehicle(
    double cd_factor, std::optional<double> dry_mass_kg) const {
  // Works on a copy, so base_ keeps the design's own masses and repeated calls do not compound
  // their factors.
  auto vehicle = std::make_shared<physical::Vehicle>(base_);
  // A design of 0.5 kg asked to weigh 0.6 kg gets 1.2. With no request, or a design without mass,
  // the factor is 1, which also avoids a division by zero.
  const double mass_factor = dry_mass_kg && dry_mass_kg_ > 0 ? *dry_mass_kg / dry_mass_kg_ : 1.0;
  for (std::size_t k = 0; k < vehicle->stages.size(); ++k) {
    physical::VehicleStage& stage = vehicle->stages[k];
    // Only the airframes are scaled; the motors keep the masses from their files.
    if (mass_factor != 1) stage.airframe = scaled(stage.airframe, mass_factor);
    // One object answers for drag, lift and turning, and it holds the stage's shared table, so
    // each variation adds only this small wrapper.
    const auto aerodynamics = std::make_shared<const FlightAerodynamics>(
        tables_[k], cd_factor, stack_places_[k].nozzle_m, stack_places_[k].guides);
    stage.drag = aerodynamics;
    stage.lift = aerodynamics;
    // Left unset, the stage has no turning model and flies as a point mass.
    if (turning_) stage.turning = aerodynamics;
  }
  return vehicle;
}

physical::FlightSetup DesignFlight::varied(double cd_factor,
                                           std::optional<double> dry_mass_kg) const {
  // Rail, wind, site and recovery devices carry over from the first setup; only the vehicle and
  // the two masses derived from it are replaced.
  physical::FlightSetup setup = setup_;
  // Without a dry mass this goes back to the design's own, even where the original request had set
  // another.
  setup.vehicle = vehicle(cd_factor, dry_mass_kg);
  const physical::Propulsion propulsion(setup.vehicle);
  setup.full_mass_kg = propulsion.mass_kg(0, 0);
  setup.empty_mass_kg = propulsion.final_mass_kg();
  return setup;
}

}  // namespace volo::design
