/*
 * Builds the shown names of motor configurations and looks up configurations and simulations by
 * them. Names are not stored but assembled on each call by walking the parts of every stage, and a
 * configuration lookup compares the text asked for with each assembled name. Results point into
 * the Design passed in, so it must outlive them and its lists must not be changed meanwhile. The
 * lookups that return a reference throw DesignError when nothing matches.
 */
#include "design/configuration.h"

#include <cctype>
#include <vector>

#include "design/error.h"
#include "design/text_number.h"

namespace volo::design {

namespace {

std::string folded(std::string_view text) {
  std::string out;
  // The cast matters because tolower() is undefined for negative values, which a plain char can
  // hold for bytes beyond ASCII.
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "[C6-5]" and "c6-5" are the same name.
std::string bare(std::string_view name) {
  // Only one outer pair is removed, and only when both brackets are there. The size is tested
  // first because front() and back() need a non-empty view.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  return folded(name);
}

// Goes depth first, a part's own mount before those of its children. The text carries over from
// stage to stage, so the separator also falls between stages.
void add_motors(const std::vector<Part>& parts, const std::string& id, std::string& text) {
  for (const Part& part : parts) {
    if (part.mount) {
      if (const MotorChoice* motor = part.mount->motor_for(id)) {
        int count = 1;
        // Only an inner tube can hold a cluster; the count is kept to at least 1.
        if (part.kind == PartKind::inner_tube)
          count = std::max(1, cluster_count(part.as<Ring>().cluster.configuration));
        if (!text.empty()) text += "; ";
        text += motor_name(*motor, count);
      }
    }
    add_motors(part.children, id, text);
  }
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + ("'" + name + "'");
  return list.empty() ? "none" : list;
}

}  // namespace

// A delay of zero is still a given delay and is printed as a number; only an absent one becomes P.
std::string motor_name(const MotorChoice& motor, int count) {
  std::string text = count > 1 ? std::to_string(count) + "x" : "";
  text += motor.designation + "-";
  text += motor.delay_s ? format_decimal(*motor.delay_s) : "P";
  return text;
}

std::string configuration_name(const Design& design, const Configuration& configuration) {
  std::string motors;
  for (const Stage& stage : design.stages) add_motors(stage.parts, configuration.id, motors);
  motors = "[" + motors + "]";
  if (configuration.name.empty()) return motors;
  // A designer's name may hold the motors' in its place.
  std::string name = configuration.name;
  const std::string placeholder = "{motors}";
  // The brackets are cut off first, so "Test {motors}" with "[C6-5]" becomes "Test C6-5". Only the
  // first placeholder is replaced.
  if (std::size_t at = name.find(placeholder); at != std::string::npos)
    name.replace(at, placeholder.size(), motors.substr(1, motors.size() - 2));
  return name;
}

const Configuration* default_configuration(const Design& design) {
  for (const Configuration& configuration : design.configurations) {
    if (configuration.is_default) return &configuration;
  }
  return design.configurations.empty() ? nullptr : &design.configurations.front();
}

const Configuration& find_configuration(const Design& design, std::string_view name) {
  std::vector<const Configuration*> found;
  std::vector<std::string> names;
  for (const Configuration& configuration : design.configurations) {
    std::string shown = configuration_name(design, configuration);
    names.push_back(shown);
    // Ids must match exactly, letter case included. All matches are gathered rather than the first
    // returned, so that two configurations with the same motors are reported as ambiguous.
    if (bare(shown) == bare(name) || configuration.id == name) found.push_back(&configuration);
  }
  if (found.size() == 1) return *found.front();
  if (found.empty())
    throw DesignError(design.source + ": configuration '" + std::string(name) +
                      "' is unknown; the design has " + quoted_list(names));
  std::vector<std::string> ids;
  for (const Configuration* configuration : found) ids.push_back(configuration->id);
  throw DesignError(design.source + ": configuration '" + std::string(name) + "' names " +
                    std::to_string(found.size()) +
                    " configurations; give one of their ids: " + quoted_list(ids));
}

const Simulation& find_simulation(const Design& design, std::string_view name) {
  std::vector<std::string> names;
  for (const Simulation& simulation : design.simulations) {
    // Unlike configurations, simulations sharing a name are not reported: the first in the
    // design's order is returned.
    if (folded(simulation.name) == folded(name)) return simulation;
    names.push_back(simulation.name);
  }
  throw DesignError(design.source + ": simulation '" + std::string(name) +
                    "' is unknown; the design has " + quoted_list(names));
}

const Configuration& configuration_of(const Design& design, const Simulation& simulation) {
  for (const Configuration& configuration : design.configurations) {
    if (configuration.id == simulation.configuration_id) return configuration;
  }
  throw DesignError(design.source + ": simulation '" + simulation.name + "' flies configuration '" +
                    simulation.configuration_id + "', which the design does not have");
}

}  // namespace volo::design
