// design: a rocket's design described (its parts, masses, CG, CP, margins
// and drag), written in the project's own design format, or its drag curve
// written for --drag-curve.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "design/configuration.h"
#include "design/description.h"
#include "design/toml_format.h"
#include "physical/constants.h"
#include "volo-sim/commands/commands.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/design_input.h"
#include "volo-sim/input/motor_file.h"
#include "volo-sim/output/design_description.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {
namespace {

// The Mach numbers the aerodynamics are given for: the drag table's end.
constexpr double highest_mach = 2;
// The drag table's step: at least a thousandth (some two thousand rows), at
// most the table's whole span (two rows).
constexpr double least_mach_step = 0.001;
constexpr double largest_mach_step = 1.95;

struct DesignOptions {
  std::string file;
  std::optional<std::string> config;
  std::optional<std::string> simulation;
  std::optional<std::string> motor;
  std::optional<std::string> mach;
  std::optional<std::string> mach_step;
  std::optional<std::string> drag_curve_out;
  bool toml = false;
};

// An option's decimal within [low, high].
double read_bounded(const std::string& option, const std::optional<std::string>& text,
                    double fallback, double low, double high, std::string_view range) {
  if (!text) return fallback;
  const DecimalReading value = read_decimal(*text);
  const std::string named = "--" + option + " '" + *text + "'";
  if (!value) {
    fail_usage(named + " " + std::string(decimal_problem_text(value.problem)) + "; expected " +
               std::string(range));
  }
  if (!(value.value >= low && value.value <= high)) {
    fail_usage(named + " is out of range; expected " + std::string(range));
  }
  return value.value;
}

// The whole text into `path`, or the file removed and a Failure naming it:
// nothing is left half-written.
void write_whole_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail_input_output(path + ": cannot be opened for writing: " + std::strerror(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      ::unlink(path.c_str());
      fail_input_output(path + ": cannot be written: " + why);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(path.c_str());
    fail_input_output(path + ": cannot be written: " + why);
  }
}

// The design described in its configuration, with the motors found for it.
DescribedDesign describe(const design::Design& design, const DesignOptions& options) {
  const DesignChoice choice =
      choose_configuration(design, options.config, options.simulation).take();
  DescribedDesign described;
  described.design = &design;
  described.configuration = choice.configuration_name;
  described.mach = read_bounded("mach", options.mach, described.mach, 0, highest_mach,
                                "a Mach number from 0 to 2");
  design::DescriptionOptions how;
  how.mach = described.mach;
  how.mach_step = read_bounded("mach-step", options.mach_step, how.mach_step, least_mach_step,
                               largest_mach_step, "a step from 0.001 to 1.95");
  if (choice.simulation != nullptr) {
    const design::LaunchConditions& c = choice.simulation->conditions;
    how.site.altitude_m = c.launch_altitude_m;
    if (c.temperature_k) how.site.temperature_c = *c.temperature_k - physical::celsius_zero_k;
    if (c.pressure_pa) how.site.pressure_hpa = *c.pressure_pa / 100;
  }
  std::shared_ptr<const Motor> replacement;
  if (options.motor) {
    replacement = load_motor(*options.motor);
    described.motors = replacement->name;
  }
  const std::vector<design::MotorPlace> places =
      choice.configuration != nullptr ? design::motor_places(design, choice.configuration->id)
                                      : std::vector<design::MotorPlace>();
  const PlaceMotors motors = place_motors(design, places, replacement).take();
  try {
    described.description = design::describe_design(
        design, choice.configuration != nullptr ? choice.configuration->id : "", motors.motors,
        how);
  } catch (const std::invalid_argument& error) {
    fail_input_output(design.source + ": " + error.what());
  }
  return described;
}

void run_design(const DesignOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
  const std::shared_ptr<const design::Design> design = read_design_file(options.file).take();
  if (options.toml) {
    standard_output().write(design::write_toml(*design));
    standard_output().flush();
    return;
  }
  const DescribedDesign described = describe(*design, options);
  if (options.drag_curve_out) {
    write_whole_file(*options.drag_curve_out, drag_curve_text(described.description));
  }
  standard_output().write(design_description_text(described, format));
  standard_output().flush();
}

}  // namespace

void add_design_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<DesignOptions>();
  CommandLine line(app, Command::design, common);
  line.text("design-file", options->file)->required();
  line.text("config", options->config);
  line.text("simulation", options->simulation);
  line.text("motor", options->motor);
  line.motor_folders();
  line.text("mach", options->mach);
  line.text("mach-step", options->mach_step);
  line.text("drag-curve-out", options->drag_curve_out);
  // The lambda outlives the command line: it holds the options themselves.
  CommonOptions& shared = common;
  line.option("format", [&shared, options](const std::string& name) {
    options->toml = name == "toml";
    shared.format = name == "json"  ? OutputFormat::json
                    : name == "csv" ? OutputFormat::csv
                                    : OutputFormat::table;
  });
  line.app().callback([options, &common] { run_design(*options, common); });
}

}  // namespace volo::vsim
