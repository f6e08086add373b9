#include "volo-sim/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <map>

#include "platform/standard_streams.h"
#include "volo-sim/commands.h"
#include "volo-sim/failure.h"
#include "volo-sim/flight_record.h"
#include "volo-sim/job_runner.h"

namespace volo::vsim {
namespace {

constexpr const char* description =
    "volo-sim flies volo's model rocket from the command line: the same six quantities, the "
    "same flight and the same arithmetic, so every figure is bit for bit the one volo computes. "
    "Its output is a table to read or CSV and JSON for scripts and spreadsheets.";

constexpr const char* examples =
    "Examples:\n"
    "  volo-sim fly 1 60 50 5 25 .75\n"
    "  volo-sim fly --burn 1 --full 60 --empty 50 --thrust 5 --diameter 25 --drag .75 "
    "--format csv\n"
    "  volo-sim fly --motor C6.eng --rocket 35 --diameter 25 --drag .75\n"
    "  volo-sim batch flights.csv --format json > results.json\n"
    "  volo-sim sweep 1 60 50 5 25 --vary drag=0.3:1.2:0.05\n"
    "  volo-sim fit-drag 1 60 50 5 25 --apogee 170\n"
    "  volo-sim disperse 1 60 50 5 25 .75 --spread thrust=5% --spread drag=10% --chart\n"
    "\n"
    "Exit status: 0 when everything ran (a flight's own error is a result), 1 when a row, a file\n"
    "or the output could not be read or written, 2 for a usage error.\n"
    "Run 'volo-sim COMMAND --help' for the options of a command.\n";

// One line on standard error.
void report(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
}

// CLI11's own messages, as one line that names what was wrong.
std::string usage_message(const CLI::ParseError& error) {
  std::string message = error.what();
  for (char& c : message) {
    if (c == '\n') c = ' ';
  }
  while (!message.empty() && message.back() == ' ') message.pop_back();
  if (message.empty()) message = "the arguments cannot be read";
  return message + " (see volo-sim --help)";
}

}  // namespace

OutputFormat CommonOptions::format_or(bool table_by_default) const {
  if (format) return *format;
  return table_by_default || standard_output_is_terminal() ? OutputFormat::table
                                                           : OutputFormat::csv;
}

unsigned CommonOptions::threads() const { return jobs ? *jobs : default_thread_count(); }

void add_format_option(CLI::App& command, CommonOptions& options, bool table_by_default) {
  static const std::map<std::string, OutputFormat> names{
      {"table", OutputFormat::table}, {"csv", OutputFormat::csv}, {"json", OutputFormat::json}};
  command
      .add_option_function<std::string>(
          "--format",
          [&options](const std::string& name) { options.format = names.at(name); },
          table_by_default ? "table, csv or json (default: table)"
                           : "table, csv or json (default: table on a terminal, else csv)")
      ->check(CLI::IsMember({"table", "csv", "json"}))
      ->option_text("table|csv|json");
}

void add_jobs_option(CLI::App& command, CommonOptions& options) {
  command
      .add_option_function<unsigned>(
          "--jobs", [&options](unsigned jobs) { options.jobs = jobs; },
          "threads to run on (default: the number of cores); the results never depend on it")
      ->check(CLI::Range(1u, 4096u))
      ->option_text("N");
}

int run_command_line(int argc, char** argv) {
  standard_output();  // sets the output's buffer before anything is written
  flight_arithmetic();
  CLI::App app(description, program_name);
  app.footer(examples);
  app.set_version_flag("--version", std::string(program_name) + " " + program_version);
  app.require_subcommand(0, 1);
  CommonOptions common;
  add_fly_command(app, common);
  add_batch_command(app, common);
  add_sweep_command(app, common);
  add_fit_drag_command(app, common);
  add_disperse_command(app, common);

  try {
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      std::fputs(app.help().c_str(), stdout);
      standard_output().flush();
      return 0;
    } catch (const CLI::CallForVersion&) {
      std::printf("%s %s\n", program_name, program_version);
      standard_output().flush();
      return 0;
    } catch (const CLI::CallForAllHelp&) {
      std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
      standard_output().flush();
      return 0;
    } catch (const CLI::ParseError& error) {
      report(usage_message(error));
      return static_cast<int>(ExitStatus::usage);
    }
    if (app.get_subcommands().empty()) {
      std::string names;
      for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + command->get_name();
      }
      fail_usage("expected a command: " + names + " (see volo-sim --help)");
    }
    standard_output().flush();
  } catch (const Failure& failure) {
    report(failure.what());
    return static_cast<int>(failure.status());
  } catch (const std::bad_alloc&) {
    report("out of memory");
    return static_cast<int>(ExitStatus::input_output);
  } catch (const std::exception& error) {
    report(error.what());
    return static_cast<int>(ExitStatus::input_output);
  }
  return 0;
}

}  // namespace volo::vsim
