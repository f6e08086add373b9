// A rocket's design as volo-sim reads it: the file (a .ork or the project's
// TOML), read once per process and shared, since every row of a batch may
// name the same one; the configuration a command chooses by name or through
// a stored simulation; and the motor of each place of that configuration,
// from the motor folders by the name the design gives it, or the one the
// command line names in its place.
//
// Nothing here throws: what is wrong comes back as a Problem, whose status
// is that of a file (a design that cannot be read, a motor that does not fit
// the design's mount) or of the command line (a configuration, simulation or
// motor named that does not exist), and whose message is one line naming the
// file and the part.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/mass.h"
#include "design/model.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/failure.h"

namespace volo::vsim {

// The design at `path`, laid out, read at the first call and kept with the
// problem of a file that cannot be read. Only a regular file is opened: a
// folder, a pipe or a device is refused before anything waits on it.
Read<std::shared_ptr<const design::Design>> read_design_file(const std::string& path);

// Which of the design's configurations flies, and the stored simulation it
// came from, if one was named.
struct DesignChoice {
  // None: the design has no configuration (its mounts hold no motor).
  const design::Configuration* configuration = nullptr;
  const design::Simulation* simulation = nullptr;
  std::string configuration_name;  // "[C6-5]", as the design program shows it
};

// `config` names a configuration (as the design program shows it, or by its
// id), `simulation` a stored simulation, whose configuration flies unless
// `config` names another; neither: the design's default. An unknown name
// is a usage problem that lists the names the design has.
Read<DesignChoice> choose_configuration(const design::Design& design,
                                        const std::optional<std::string>& config,
                                        const std::optional<std::string>& simulation);

// The motor file's motor as the design library takes it: sizes in metres,
// masses in kilograms, the burn time, the thrust curve and, where the file
// gives them, the propellant left and the motor's CG against time.
design::Motor design_motor(const Motor& motor);

// The motors of a configuration's places, each found in the motor folders
// by the maker and designation the design gives it, or `replacement` for
// every place when the command line names one. Each must fit its mount: a motor wider than the
// mount's tube or longer than the tube and its overhang is a problem giving both sizes.
struct PlaceMotors {
  std::vector<design::Motor> motors;                // by place
  std::vector<std::shared_ptr<const Motor>> files;  // the motor file's, by place
};
Read<PlaceMotors> place_motors(const design::Design& design,
                               const std::vector<design::MotorPlace>& places,
                               const std::shared_ptr<const Motor>& replacement);

}  // namespace volo::vsim
