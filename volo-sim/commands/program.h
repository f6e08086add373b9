// volo-sim as a whole: the commands on one command line.
#pragma once

#include <optional>
#include <string_view>

namespace volo::vsim {

// The command nearest to a mistyped name, if one is near enough.
std::optional<std::string_view> nearest_command(std::string_view name);

// Parses the arguments and runs the command; gives the exit status. Every
// failure is one line on standard error beginning "volo-sim: ".
int run_command_line(int argc, char** argv);

}  // namespace volo::vsim
