// Motor configurations and stored simulations, chosen by name. A
// configuration is named as the design program shows it: by the name its
// designer gave it, else by its motors in brackets, mount by mount from the
// nose ("[C6-5]", "[D12-0; C6-7]", a cluster "[3xC6-5]", a plugged motor
// "C6-P").
#pragma once

#include <string>
#include <string_view>

#include "design/model.h"

namespace volo::design {

std::string configuration_name(const Design& design, const Configuration& configuration);
// A mount's motors as the name shows them: "C6-5", "3xC6-5", "C6-P".
std::string motor_name(const MotorChoice& motor, int count);

// The configuration marked as the default, else the first; none when the
// design has no configuration.
const Configuration* default_configuration(const Design& design);

// By its name as shown (letter case and the brackets aside) or by its id.
// An unknown or ambiguous name is a DesignError that lists the names the
// design has.
const Configuration& find_configuration(const Design& design, std::string_view name);

// By its name, letter case aside; an unknown name lists the design's.
const Simulation& find_simulation(const Design& design, std::string_view name);

// The configuration a stored simulation flies.
const Configuration& configuration_of(const Design& design, const Simulation& simulation);

}  // namespace volo::design
