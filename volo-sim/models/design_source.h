// A design as the source of a physical flight: the design read from its
// file, the configuration chosen (by name, or through a stored simulation),
// its motors found in the motor folders or named on the command line, and
// the flight the design library makes of them, whose aerodynamic tables are
// built once and shared by every flight of a study or a batch made from it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/flight.h"
#include "volo-sim/input/design_input.h"
#include "volo-sim/output/failure.h"

namespace volo::vsim {

struct DesignSource {
  std::string file;  // as given
  std::shared_ptr<const design::Design> design;
  DesignChoice choice;
  // The command line's motor in place of the configuration's, if one was
  // named: its name as its file gives it.
  std::string motor_replaced;
  std::shared_ptr<const design::DesignFlight> flight;

  // "C6-5", "3xC6-5; D12-0": the motors flown, mount by mount from the nose.
  std::string motors() const;
  // The stored simulation's launch conditions, if one was chosen.
  const design::LaunchConditions* conditions() const;
};

// What names a design's flight: the file, a configuration or a stored
// simulation (or neither: the design's default configuration), and a motor
// in place of the configuration's.
struct DesignRequest {
  std::string file;
  std::optional<std::string> config;
  std::optional<std::string> simulation;
  std::optional<std::string> motor;
};

// The flight of the request, made at the first call for it and kept (with
// the problem of one that cannot be made), since the rows of a batch may name
// the same again and again; safe on any thread. A design that cannot be read,
// or whose motor does not fit, is a problem of the file; a configuration,
// simulation or motor named that does not exist, one of the command line.
Read<std::shared_ptr<const DesignSource>> design_source(const DesignRequest& request);

}  // namespace volo::vsim
