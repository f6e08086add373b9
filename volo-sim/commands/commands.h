// One function per command: declares its options on a new subcommand of
// `app` and sets its callback. The callbacks throw a Failure for anything
// that stops them.
#pragma once

#include "volo-sim/commands/command_line.h"

namespace volo::vsim {

void add_fly_command(CLI::App& app, CommonOptions& common);
void add_batch_command(CLI::App& app, CommonOptions& common);
void add_sweep_command(CLI::App& app, CommonOptions& common);
void add_fit_drag_command(CLI::App& app, CommonOptions& common);
void add_disperse_command(CLI::App& app, CommonOptions& common);
void add_motors_command(CLI::App& app, CommonOptions& common);
void add_design_command(CLI::App& app, CommonOptions& common);

}  // namespace volo::vsim
