/*
 * Turns a request for a design into a flight and keeps the answer for the life of the process.
 * design_source looks the request up by its four fields and, on a miss, has make_source read the
 * design, choose the configuration, place the motors and build the flight, stopping at the first
 * step that fails. A problem is stored just as a success is, so a repeated request gets the same
 * answer without reading the files again.
 */
#include "volo-sim/models/design_source.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "design/error.h"
#include "volo-sim/input/motor_file.h"

namespace volo::vsim {
namespace {

using SourceRead = Read<std::shared_ptr<const DesignSource>>;

SourceRead make_source(const DesignRequest& request) {
  Read<std::shared_ptr<const design::Design>> read = read_design_file(request.file);
  if (!read) return read.problem();
  auto source = std::make_shared<DesignSource>();
  source->file = request.file;
  source->design = *read;
  const design::Design& design = **read;
  Read<DesignChoice> choice = choose_configuration(design, request.config, request.simulation);
  if (!choice) return choice.problem();
  source->choice = *choice;
  if (choice->configuration == nullptr) {
    return Problem::input_output(design.source +
                                 ": the design has no motor configuration; expected a mount "
                                 "with a motor in one");
  }
  std::shared_ptr<const Motor> replacement;
  if (request.motor) {
    try {
      // load_motor reports a bad file by throwing; the status is carried over into the Problem so
      // that callers meet one kind of error.
      replacement = load_motor(*request.motor);
    } catch (const Failure& failure) {
      return Problem{failure.status(), failure.what()};
    }
    source->motor_replaced = replacement->name;
  }
  design::FlightRequest flight;
  flight.configuration_id = choice->configuration->id;
  const std::vector<design::MotorPlace> places =
      design::motor_places(design, flight.configuration_id);
  Read<PlaceMotors> motors = place_motors(design, places, replacement);
  if (!motors) return motors.problem();
  flight.motors = std::move(motors->motors);
  if (choice->simulation != nullptr) flight.conditions = choice->simulation->conditions;
  try {
    source->flight = std::make_shared<const design::DesignFlight>(design, flight);
  } catch (const design::DesignError& error) {
    return Problem::input_output(error.what());
  } catch (const std::invalid_argument& error) {
    return Problem::input_output(design.source + ": " + error.what());
  }
  return std::shared_ptr<const DesignSource>(std::move(source));
}

}  // namespace

std::string DesignSource::motors() const {
  std::string text;
  for (const std::string& motor : flight->figures().motors) {
    text += (text.empty() ? "" : "; ") + motor;
  }
  return text;
}

const design::LaunchConditions* DesignSource::conditions() const {
  return choice.simulation != nullptr ? &choice.simulation->conditions : nullptr;
}

SourceRead design_source(const DesignRequest& request) {
  using Key = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>,
                         std::optional<std::string>>;
  static std::mutex mutex;
  static std::map<Key, SourceRead> made;
  const Key key{request.file, request.config, request.simulation, request.motor};
  // Held while make_source runs as well, so two threads asking for the same design cannot both
  // build it: the second waits and finds it in the map. Requests for other designs wait too.
  std::lock_guard lock(mutex);
  if (const auto it = made.find(key); it != made.end()) return it->second;
  return made.emplace(key, make_source(request)).first->second;
}

}  // namespace volo::vsim
