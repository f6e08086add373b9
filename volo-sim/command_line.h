// The command line of volo-sim: one CLI11 application with a subcommand per
// command. Each command is added by its own add_<command>_command function
// (commands.h), which declares its options and sets its callback; the
// options that several commands share are added by the helpers below.
#pragma once

#include <optional>
#include <string>

#include "volo-sim/output.h"

namespace CLI {
class App;
}

namespace volo::vsim {

inline constexpr const char* program_name = "volo-sim";
inline constexpr const char* program_version = "1.0";

// The options shared by the commands, as given.
struct CommonOptions {
  std::optional<OutputFormat> format;
  std::optional<unsigned> jobs;

  // --format as given, else table on a terminal (or when the command's
  // default is table), else csv.
  OutputFormat format_or(bool table_by_default) const;
  // --jobs as given, else the number of cores.
  unsigned threads() const;
};

// --format table|csv|json; the help names the command's default.
void add_format_option(CLI::App& command, CommonOptions& options, bool table_by_default = false);
// --jobs N (1 or more).
void add_jobs_option(CLI::App& command, CommonOptions& options);

// Parses the arguments and runs the command; gives the exit status. Every
// failure is one line on standard error beginning "volo-sim: ".
int run_command_line(int argc, char** argv);

}  // namespace volo::vsim
