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
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/pictures/chart.h"
#include "volo-sim/pictures/picture_options.h"
#include "volo-sim/pictures/rocket_view.h"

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
  PictureOptions pictures;
};

// The side view in the terminal is at most this many rows high (a long
// rocket's fins would otherwise take a screen of their own).
constexpr int chart_rows = 24;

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

// The design described, and the motors that made its figures.
struct Described {
  DescribedDesign text;
  std::vector<design::MotorPlace> places;
  std::vector<design::Motor> motors;
};

// The design described in its configuration, with the motors found for it.
Described describe(const design::Design& design, const DesignOptions& options) {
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
  std::vector<design::MotorPlace> places =
      choice.configuration != nullptr ? design::motor_places(design, choice.configuration->id)
                                      : std::vector<design::MotorPlace>();
  PlaceMotors motors = place_motors(design, places, replacement).take();
  try {
    described.description = design::describe_design(
        design, choice.configuration != nullptr ? choice.configuration->id : "", motors.motors,
        how);
  } catch (const std::invalid_argument& error) {
    fail_input_output(design.source + ": " + error.what());
  }
  return {std::move(described), std::move(places), std::move(motors.motors)};
}

std::string rounded(double value) { return human_real(value, Measure::plain, Units::metric); }

// What the pictures say under the rocket's name: where the CG and CP are
// and the margins between them.
std::string picture_caption(const DescribedDesign& d) {
  const design::Description& figures = d.description;
  std::string text = d.configuration.empty() ? "" : d.configuration + ": ";
  text += "CG " + rounded(figures.masses.loaded.cg_m * 1000) + " mm, CP " +
          rounded(figures.cp_m * 1000) + " mm from the nose tip (Mach " + rounded(d.mach) +
          "); stability margin " + rounded(figures.stability_margin_cal) + " calibers, " +
          rounded(figures.burnout_stability_margin_cal) + " burnt out";
  return text;
}

void draw_pictures(const Described& described, const PictureOptions& pictures, std::string& text) {
  if (!pictures.plot && !pictures.chart) return;
  const DescribedDesign& d = described.text;
  const RocketView view = rocket_view(*d.design, described.places, described.motors,
                                      d.description.masses.loaded.cg_m, d.description.cp_m);
  const std::string caption = picture_caption(d);
  if (pictures.chart) {
    std::vector<std::string> chart =
        outline_chart(view.outlines, view.marks, view.length_mm, view.height_mm,
                      chart_width(pictures), chart_rows, chart_glyphs());
    chart.push_back(caption);
    append_chart(text, chart);
  }
  write_plot(pictures, [&](const std::string& file, PlotSize size) {
    plot_rocket(file, view.outlines, view.marks, d.description.name + ": side view\n" + caption,
                size);
  });
}

void run_design(const DesignOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(true);
  if (options.toml && (options.pictures.plot || options.pictures.chart)) {
    fail_usage("--format toml writes the design alone; draw it with another format");
  }
  check_picture_options(options.pictures, format == OutputFormat::table);
  const std::shared_ptr<const design::Design> design = read_design_file(options.file).take();
  if (options.toml) {
    standard_output().write(design::write_toml(*design));
    standard_output().flush();
    return;
  }
  const Described described = describe(*design, options);
  if (options.drag_curve_out) {
    write_whole_file(*options.drag_curve_out, drag_curve_text(described.text.description));
  }
  std::string text = design_description_text(described.text, format);
  draw_pictures(described, options.pictures, text);
  standard_output().write(text);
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
  line.picture_options(options->pictures);
  line.app().callback([options, &common] { run_design(*options, common); });
}

}  // namespace volo::vsim
