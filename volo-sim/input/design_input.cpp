#include "volo-sim/input/design_input.h"

#include <map>
#include <mutex>

#include "design/configuration.h"
#include "design/error.h"
#include "design/layout.h"
#include "design/read.h"
#include "volo-sim/input/input_file.h"
#include "volo-sim/input/motor_catalogue.h"

namespace volo::vsim {
namespace {

using design::DesignError;

// A design read, or why it could not be: what a path gives every time.
using DesignRead = Read<std::shared_ptr<const design::Design>>;

DesignRead read_now(const std::string& path) {
  const PathKind kind = path_kind(path);
  if (kind != PathKind::regular && kind != PathKind::missing) {
    return Problem::input_output(path + ": " + path_kind_problem(kind, "a design file"));
  }
  try {
    return std::shared_ptr<const design::Design>(
        std::make_shared<const design::Design>(design::read_design(path)));
  } catch (const DesignError& error) {
    return Problem::input_output(error.what());
  } catch (const std::bad_alloc&) {
    return Problem::input_output(path + ": too large to read into memory");
  }
}

// The name a design gives a place's motor, as the motor folders are asked
// for it: the maker and the designation, without the delay (the design's
// own delay is flown whatever delays the motor's file lists).
std::string lookup_name(const design::MotorChoice& choice) {
  if (choice.manufacturer.empty()) return choice.designation;
  return choice.manufacturer + " " + choice.designation;
}

}  // namespace

DesignRead read_design_file(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, DesignRead, std::less<>> read;
  std::lock_guard lock(mutex);
  if (const auto it = read.find(path); it != read.end()) return it->second;
  return read.emplace(path, read_now(path)).first->second;
}

Read<DesignChoice> choose_configuration(const design::Design& design,
                                        const std::optional<std::string>& config,
                                        const std::optional<std::string>& simulation) {
  DesignChoice choice;
  try {
    if (simulation) {
      choice.simulation = &design::find_simulation(design, *simulation);
      if (!config) choice.configuration = &design::configuration_of(design, *choice.simulation);
    }
    if (config) {
      choice.configuration = &design::find_configuration(design, *config);
    } else if (!simulation) {
      choice.configuration = design::default_configuration(design);
    }
  } catch (const DesignError& error) {
    return Problem::usage(error.what());
  }
  if (choice.configuration != nullptr) {
    choice.configuration_name = design::configuration_name(design, *choice.configuration);
  }
  return choice;
}

design::Motor design_motor(const Motor& motor) {
  design::Motor out;
  out.manufacturer = motor.manufacturer;
  out.designation = motor.name;
  out.diameter_m = motor.diameter_mm / 1000;
  out.length_m = motor.length_mm / 1000;
  out.loaded_mass_kg = motor.loaded_g / 1000;
  out.propellant_mass_kg = motor.propellant_g / 1000;
  out.burn_time_s = motor.burn_time_s();
  for (const ThrustPoint& p : motor.curve) out.thrust_curve.push_back({p.time_s, p.thrust_n});
  // A CG against time needs both the propellant left and the CG at each
  // point; the curve's implied start holds all the propellant.
  const std::size_t points = motor.curve.size();
  if (points > 0 && motor.propellant_left_g.size() == points && motor.cg_mm.size() == points) {
    if (motor.curve.front().time_s > 0) {
      out.mass_curve.push_back({0, out.propellant_mass_kg, motor.cg_mm.front() / 1000});
    }
    for (std::size_t i = 0; i < points; ++i) {
      out.mass_curve.push_back(
          {motor.curve[i].time_s, motor.propellant_left_g[i] / 1000, motor.cg_mm[i] / 1000});
    }
  }
  return out;
}

Read<PlaceMotors> place_motors(const design::Design& design,
                               const std::vector<design::MotorPlace>& places,
                               const std::shared_ptr<const Motor>& replacement) {
  PlaceMotors out;
  for (const design::MotorPlace& place : places) {
    std::shared_ptr<const Motor> file = replacement;
    if (!file) {
      try {
        file = find_motor(lookup_name(*place.choice));
      } catch (const Failure& failure) {
        return Problem{failure.status(), design.source + ": the motor of " +
                                             design::part_label(*place.mount) + ": " +
                                             failure.what()};
      }
    }
    design::Motor motor = design_motor(*file);
    try {
      design::check_motor_fits(design, place, motor);
    } catch (const DesignError& error) {
      // The command line's motor is the user's choice; the design's own is
      // the file's.
      return replacement ? Problem::usage(error.what()) : Problem::input_output(error.what());
    }
    out.motors.push_back(std::move(motor));
    out.files.push_back(std::move(file));
  }
  return out;
}

}  // namespace volo::vsim
