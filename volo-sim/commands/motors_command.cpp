// motors: the motors of the motor folders, one row each, kept by a name or
// a maker, an impulse class, a diameter or an impulse range.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "volo-sim/commands/commands.h"
#include "volo-sim/input/decimal.h"
#include "volo-sim/input/motor_catalogue.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

// A motor file's diameter is written to the millimetre or so (17.9, 18,
// 24.0): a diameter asked for matches within half a millimetre.
constexpr double diameter_tolerance_mm = 0.5;

struct MotorsOptions {
  std::optional<std::string> query;
  std::optional<std::string> class_range;
  std::optional<std::string> diameter;
  std::optional<std::string> impulse;
};

// A range of values, either end open.
struct Range {
  double low = -INFINITY;
  double high = INFINITY;
  bool holds(double x) const { return x >= low && x <= high; }
};

// "FROM:TO" (either end may be empty), or with `single_tolerance` one value
// meaning that value give or take the tolerance.
Range read_range(const std::string& option, const std::string& text, std::string_view expected,
                 std::optional<double> single_tolerance = std::nullopt) {
  const auto bad = [&](std::string_view why) {
    fail_usage("--" + option + " '" + text + "' " + std::string(why) + "; expected " +
               std::string(expected));
  };
  const std::size_t colon = text.find(':');
  const auto end = [&](std::string_view part, double open) {
    if (is_blank(part)) return open;
    const DecimalReading value = read_decimal(part);
    if (!value) bad(decimal_problem_text(value.problem));
    return value.value;
  };
  Range range;
  if (colon == std::string::npos) {
    if (!single_tolerance) bad("is no range");
    const DecimalReading value = read_decimal(text);
    if (!value) bad(decimal_problem_text(value.problem));
    range = {value.value - *single_tolerance, value.value + *single_tolerance};
  } else {
    range = {end(std::string_view(text).substr(0, colon), -INFINITY),
             end(std::string_view(text).substr(colon + 1), INFINITY)};
    if (std::isinf(range.low) && std::isinf(range.high)) bad("gives neither end");
  }
  if (range.low > range.high) bad("runs backwards");
  return range;
}

// The classes in order of impulse: 1/8A, 1/4A, 1/2A, A, B, ...
std::optional<int> class_rank(std::string_view text) {
  const std::string name = lower_trimmed(text);
  if (name == "1/8a") return 0;
  if (name == "1/4a") return 1;
  if (name == "1/2a") return 2;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 3 + (name[0] - 'a');
  return std::nullopt;
}

struct ClassRange {
  int low = 0;
  int high = std::numeric_limits<int>::max();
};

ClassRange read_class_range(const std::string& text) {
  // The dash between two classes; a class's own text has none.
  const std::size_t dash = text.find('-');
  const std::optional<int> low = class_rank(text.substr(0, dash));
  const std::optional<int> high =
      dash == std::string::npos ? low : class_rank(std::string_view(text).substr(dash + 1));
  if (!low || !high || *low > *high) {
    fail_usage("--class '" + text +
               "' is no impulse class or range of them; expected a class such as C or 1/2A, "
               "or two joined by a dash, the lower first, such as B-D");
  }
  return {*low, *high};
}

// Whether a query names a maker alone rather than a motor: a maker known by
// that name, or one that a motor of the folders has.
bool names_a_maker(std::string_view query, const std::vector<CatalogueMotor>& motors) {
  if (query.find_first_of(" \t") != std::string_view::npos) return false;
  if (is_known_manufacturer(query)) return true;
  return std::any_of(motors.begin(), motors.end(), [&](const CatalogueMotor& m) {
    return same_manufacturer(m.manufacturer, query);
  });
}

void add_motor_fields(Record& record, const CatalogueMotor& m, const std::string& delays,
                      const std::string& motor_class) {
  const Motor& motor = *m.motor;
  record.text("designation", motor.name)
      .text("manufacturer", m.manufacturer)
      .real("diameter_mm", motor.diameter_mm)
      .real("length_mm", motor.length_mm)
      .real("total_impulse_ns", motor.total_impulse_ns())
      .text("class", motor_class)
      .real("average_thrust_n", motor.average_thrust_n())
      .real("burn_time_s", motor.burn_time_s())
      .text("delays", delays)
      .real("propellant_mass_g", motor.propellant_g)
      .real("total_mass_g", motor.loaded_g)
      .text("file", m.file);
}

// What keeps a motor in the list: the query (a name, or a maker alone), the
// classes, the diameters and the impulses; without an option, every motor is
// within it.
struct MotorFilter {
  std::string query;
  bool maker_only = false;
  MotorName name;
  ClassRange classes;
  Range diameter;
  Range impulse;

  MotorFilter(const MotorsOptions& options, const MotorCatalogue& catalogue) {
    if (options.class_range) classes = read_class_range(*options.class_range);
    if (options.diameter) {
      diameter = read_range("diameter", *options.diameter, "MM or FROM:TO in millimetres",
                            diameter_tolerance_mm);
    }
    if (options.impulse) {
      impulse = read_range("impulse", *options.impulse, "FROM:TO in newton seconds");
    }
    query = options.query ? std::string(trimmed(*options.query)) : "";
    maker_only = !query.empty() && names_a_maker(query, catalogue.motors);
    name = split_motor_name(query);
  }

  bool keeps(const CatalogueMotor& m, std::string_view motor_class) const {
    if (maker_only && !same_manufacturer(m.manufacturer, query)) return false;
    if (!maker_only && !query.empty() && !match_motor(*m.motor, m.manufacturer, name).matches) {
      return false;
    }
    const int rank = *class_rank(motor_class);
    return rank >= classes.low && rank <= classes.high && diameter.holds(m.motor->diameter_mm) &&
           impulse.holds(m.motor->total_impulse_ns());
  }
};

// A motor kept, with the texts that its record points to.
struct Row {
  const CatalogueMotor* motor;
  std::string delays;
  std::string motor_class;
};

std::string motors_output(const std::vector<Row>& rows, OutputFormat format) {
  std::vector<Record> records(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    add_motor_fields(records[i], *rows[i].motor, rows[i].delays, rows[i].motor_class);
  }
  WriterOptions options;
  Record columns;
  if (format == OutputFormat::table) {
    // Short names over the columns, so that a row of a few motors reads on
    // one line.
    for (const char* column : {"motor", "maker", "dia mm", "len mm", "N s", "class", "avg N",
                               "burn s", "delays", "prop g", "total g", "file"}) {
      columns.null(column);
      options.widths.push_back(std::string_view(column).size());
    }
    options.column_width = 0;
    options.widths = fitted_table_widths(records, options);
  } else {
    for (const char* column : {"designation", "manufacturer", "diameter_mm", "length_mm",
                               "total_impulse_ns", "class", "average_thrust_n", "burn_time_s",
                               "delays", "propellant_mass_g", "total_mass_g", "file"}) {
      columns.null(column);
    }
  }
  const std::unique_ptr<RecordWriter> writer = make_writer(format, options);
  std::string out;
  writer->header(out, columns);
  for (const Record& record : records) writer->record(out, record);
  writer->footer(out);
  if (format == OutputFormat::table && rows.empty()) out += "(no motor found)\n";
  return out;
}

void run_motors(const MotorsOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(false);
  const MotorCatalogue& catalogue = motor_catalogue();
  if (catalogue.folders.empty()) {
    fail_usage(
        "no motor folder to list; expected --motor-dir DIR, or VOLO_MOTORS naming "
        "folders of motor files");
  }
  const MotorFilter filter(options, catalogue);
  std::vector<Row> rows;
  for (const CatalogueMotor& m : catalogue.motors) {
    std::string motor_class = impulse_class(m.motor->total_impulse_ns());
    if (filter.keeps(m, motor_class)) rows.push_back({&m, delays_text(*m.motor), motor_class});
  }
  standard_output().write(motors_output(rows, format));
  standard_output().flush();

  // The files passed over, each on a line of its own, after the list.
  for (const std::string& problem : catalogue.problems) {
    std::fprintf(stderr, "%s: %s; passed over\n", program_name, problem.c_str());
  }
  if (!catalogue.problems.empty()) {
    fail_input_output(std::to_string(catalogue.problems.size()) + " motor file" +
                      (catalogue.problems.size() == 1 ? "" : "s") +
                      " could not be read; the others are listed");
  }
}

}  // namespace

void add_motors_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<MotorsOptions>();
  CommandLine line(app, Command::motors, common);
  line.text("query", options->query);
  line.motor_folders();
  line.text("class", options->class_range);
  line.text("diameter", options->diameter);
  line.text("impulse", options->impulse);
  line.format_option();
  line.app().callback([options, &common] { run_motors(*options, common); });
}

}  // namespace volo::vsim
