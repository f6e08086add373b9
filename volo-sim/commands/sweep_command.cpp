// sweep: a flight for every value of one or two varied quantities, one
// summary row each, or for two in table format a grid of apogees.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "volo-sim/commands/commands.h"
#include "volo-sim/input/quantities.h"
#include "volo-sim/models/physical_options.h"
#include "volo-sim/models/physical_output.h"
#include "volo-sim/models/volo_flight.h"
#include "volo-sim/models/volo_summary_format.h"
#include "volo-sim/output/failure.h"
#include "volo-sim/output/number_format.h"
#include "volo-sim/output/record_writer.h"
#include "volo-sim/pictures/picture_options.h"
#include "volo-sim/studies/job_runner.h"
#include "volo-sim/studies/sweep.h"

namespace volo::vsim {
namespace {

struct SweepOptions {
  QuantityTexts quantities;
  std::vector<std::string> vary;
  PictureOptions pictures;
  PhysicalTexts physical;
};

struct SweepResult {
  std::string text;
  // NaN: no apogee (an error, no liftoff); at the coasting limit the height
  // there, which the apogee is at least.
  double apogee_m = NAN;
  bool coast_limit = false;
  PointStatus status = PointStatus::apogee;  // its marker on a plot
};

// The figures in the table of a sweep of one quantity.
constexpr std::string_view table_figures[] = {
    "apogee_m",         "apogee_time_s",         "burnout_velocity_m_s",
    "max_velocity_m_s", "max_acceleration_m_s2", "ejection_delay_s"};
// The grid's cells are this wide, at least.
constexpr std::size_t grid_column_width = 14;
// Most flights of one sweep: about 15 minutes on 15 cores.
constexpr std::uint64_t sweep_flight_limit = 1'000'000'000;

// A cell of the grid, at least one blank after it unless it is the last.
void append_grid_cell(std::string& out, std::string_view cell, bool last) {
  out += cell;
  if (!last) out.append(cell.size() < grid_column_width ? grid_column_width - cell.size() : 1, ' ');
}

// An apogee in a grid, rounded for reading; "+" after the height where the
// flight was still climbing when the coasting limit ended it (the apogee is
// then at least this).
std::string grid_cell(const VoloSummary& s, Units units) {
  if (s.status == VoloStatus::error) return "error";
  if (s.apogee_m) return human_number(*s.apogee_m, Measure::height, units);
  if (s.end == VoloEnd::coast_limit)
    return human_number(s.end_height_m, Measure::height, units) + "+";
  return "none";
}

class SweepWriter {
 public:
  SweepWriter(const SweepSetup& setup, OutputFormat format, Units units, ArithmeticKind kind)
      : setup_(setup),
        format_(format),
        units_(units),
        kind_(kind),
        writer_(make_writer(format, options(units))) {}

  bool grid() const { return format_ == OutputFormat::table && setup_.varied.size() == 2; }

  std::string header() const {
    std::string out;
    const VariedQuantity& first = setup_.varied.front();
    if (grid()) {
      const VariedQuantity& second = setup_.varied.back();
      out += "Apogee in " + std::string(unit_symbol(Measure::height, units_)) + ", " +
             quantity_label(*first.quantity) + " down, " + quantity_label(*second.quantity) +
             " across; " + fixed_quantities_text(setup_) + "\n";
      const std::string corner =
          std::string(first.quantity->key) + "\\" + std::string(second.quantity->key);
      append_grid_cell(out, corner, false);
      for (std::size_t j = 0; j < second.values.size(); ++j) {
        append_grid_cell(out, number_string(second.values[j].value), j + 1 == second.values.size());
      }
      out += '\n';
      return out;
    }
    if (format_ == OutputFormat::table) {
      out += "Sweep of " + quantity_label(*first.quantity) + "; " + fixed_quantities_text(setup_) +
             "\n";
    }
    Record columns;
    add_fields(columns, setup_.base, VoloSummary{}, "");
    writer_->header(out, columns);
    return out;
  }

  std::string footer() const {
    std::string out;
    if (grid()) {
      if (any_coast_limit_) {
        out +=
            "+: still climbing when the coasting limit of 20 s ended the flight; the apogee is "
            "at least this\n";
      }
      return out;
    }
    writer_->footer(out);
    return out;
  }

  // The results of a block of flights, flown together.
  void flights(std::span<const std::uint64_t> indices, std::vector<SweepResult>& results) const {
    std::vector<Quantities> points;
    points.reserve(indices.size());
    for (std::uint64_t index : indices) points.push_back(sweep_point(setup_, index));
    std::vector<VoloSummary> summaries(points.size());
    summarize_flights(points, kind_, summaries);
    for (std::size_t i = 0; i < points.size(); ++i) {
      results.push_back(result(indices[i], points[i], summaries[i]));
    }
  }

  SweepResult result(std::uint64_t index, const Quantities& q, const VoloSummary& s) const {
    SweepResult result;
    if (s.apogee_m) {
      result.apogee_m = to_float(*s.apogee_m);
    } else if (s.status != VoloStatus::error && s.end == VoloEnd::coast_limit) {
      result.apogee_m = to_float(s.end_height_m);
    }
    result.coast_limit = s.status != VoloStatus::error && s.end == VoloEnd::coast_limit;
    result.status = point_status(s);
    std::string& out = result.text;
    if (grid()) {
      const std::size_t inner = setup_.varied.back().values.size();
      const std::size_t j = static_cast<std::size_t>(index % inner);
      if (j == 0) {
        append_grid_cell(out, number_string(quantity_value(q, *setup_.varied.front().quantity)),
                         false);
      }
      append_grid_cell(out, grid_cell(s, units_), j + 1 == inner);
      if (j + 1 == inner) out += '\n';
      return result;
    }
    std::string status(volo_status_name(s.status));
    if (s.status == VoloStatus::error) {
      status += " " + std::to_string(s.error_number) + " " + std::string(s.error_text);
    }
    Record record;
    add_fields(record, q, s, status);
    writer_->format(out, record);
    return result;
  }

  // The result's text made the next in order.
  void place(SweepResult& result) {
    any_coast_limit_ = any_coast_limit_ || result.coast_limit;
    if (!grid()) writer_->place(result.text);
  }

 private:
  static WriterOptions options(Units units) {
    WriterOptions o;
    o.units = units;
    o.column_width = 12;
    return o;
  }

  // A row: in table format the varied quantity, some figures and the status
  // with its error; else the quantities and the whole summary.
  void add_fields(Record& record, const Quantities& q, const VoloSummary& s,
                  std::string_view status) const {
    if (format_ != OutputFormat::table) {
      add_quantity_fields(record, &q);
      add_summary_fields(record, &s);
      return;
    }
    const QuantityInfo& varied = *setup_.varied.front().quantity;
    const bool mass = varied.name == QuantityName::full || varied.name == QuantityName::empty ||
                      varied.name == QuantityName::rocket;
    record.entered(varied.key, quantity_value(q, varied), mass ? Measure::mass : Measure::plain);
    for (std::string_view figure : table_figures) {
      for (const SummaryFigure& f : summary_figures()) {
        if (f.column != figure) continue;
        record.number(f.column, s.status != VoloStatus::error ? f.value(s) : std::nullopt,
                      f.measure);
      }
    }
    record.text("status", status);
  }

  const SweepSetup& setup_;
  OutputFormat format_;
  Units units_;
  ArithmeticKind kind_;
  std::unique_ptr<RecordWriter> writer_;
  bool any_coast_limit_ = false;
};

// Every check of the options, before any flight: the quantities, the
// varied values (their count first, so that a sweep too large is refused
// before its values are made) and the pictures.
SweepSetup sweep_setup(const SweepOptions& options, OutputFormat format) {
  if (options.vary.empty() || options.vary.size() > 2) {
    fail_usage("sweep varies one or two quantities: give --vary once or twice");
  }
  std::vector<VariedPlan> plans;
  std::vector<StudiedQuantity> studied;
  std::uint64_t total = 1;
  for (const std::string& argument : options.vary) {
    plans.push_back(plan_varied_quantity(argument));
    const QuantityInfo& quantity = *plans.back().quantity;
    if (plans.size() == 2 && plans.front().quantity == &quantity) {
      fail_usage("--vary names " + std::string(quantity.key) +
                 " twice; vary two different quantities");
    }
    studied.push_back({quantity.name, "--vary " + std::string(quantity.key) + " varies"});
    total *= plans.back().count;  // each count is at most range_value_limit
  }
  if (total > sweep_flight_limit) {
    fail_usage("the sweep gives " + std::to_string(total) + " flights, more than " +
               std::to_string(sweep_flight_limit) + "; use fewer values");
  }
  SweepSetup setup;
  setup.base = read_quantities(options.quantities, QuantitySource::command_line, studied);
  for (const VariedPlan& plan : plans) {
    setup.varied.push_back(make_varied_quantity(plan));
    const VariedQuantity& varied = setup.varied.back();
    if (varied.quantity->field != nullptr) continue;
    // The rocket's masses on the motor, for every value.
    Quantities q = setup.base;
    for (const StudyValue& value : varied.values) {
      if (!set_quantity(q, *varied.quantity, value.value)) {
        fail_usage("the masses of the rocket of --vary rocket value '" + value.text +
                   "' on the motor are beyond the binary32 range");
      }
    }
  }
  check_picture_options(options.pictures, format == OutputFormat::table);
  return setup;
}

// The figures in the table of a physical sweep.
constexpr std::string_view physical_table_figures[] = {"apogee_m",
                                                       "apogee_time_s",
                                                       "max_velocity_m_s",
                                                       "rail_exit_velocity_m_s",
                                                       "ejection_velocity_m_s",
                                                       "descent_rate_m_s",
                                                       "landing_distance_m"};

// A physical option varied by a sweep: its column name and the values' texts.
struct VariedOption {
  const PhysicalOptionInfo* option = nullptr;
  std::vector<std::string> texts;
};

// NAME=FROM:TO:STEP or NAME=V1,V2,... for a physical option; none when NAME
// is not one (a quantity, then).
std::optional<VariedOption> varied_option(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  const PhysicalOptionInfo* option =
      equals == std::string::npos ? nullptr : find_physical_option(argument.substr(0, equals));
  if (option == nullptr || option->name == PhysicalName::drag_curve) return std::nullopt;
  VariedOption varied{option, {}};
  const std::string values = argument.substr(equals + 1);
  const std::size_t colon = values.find(':');
  if (colon != std::string::npos) {
    const std::size_t second = values.find(':', colon + 1);
    if (second == std::string::npos) {
      fail_usage("--vary '" + argument + "': expected NAME=FROM:TO:STEP or NAME=V1,V2,...");
    }
    varied.texts =
        decimal_range(values.substr(0, colon), values.substr(colon + 1, second - colon - 1),
                      values.substr(second + 1));
  } else {
    std::size_t at = 0;
    while (at <= values.size()) {
      const std::size_t comma = std::min(values.find(',', at), values.size());
      varied.texts.push_back(values.substr(at, comma - at));
      at = comma + 1;
    }
  }
  return varied;
}

// The axis label of a physical option: "wind (m/s)", "chute diameter (mm)".
std::string option_label(const PhysicalOptionInfo& option) {
  std::string label(option.column);
  std::replace(label.begin(), label.end(), '_', ' ');
  static constexpr std::pair<std::string_view, std::string_view> units[] = {
      {"M", "m"},     {"DEG", "deg"}, {"C", "\u00b0C"}, {"HPA", "hPa"},
      {"M/S", "m/s"}, {"S", "s"},     {"MM", "mm"}};
  for (const auto& [placeholder, unit] : units) {
    if (option.placeholder == placeholder) return label + " (" + std::string(unit) + ")";
  }
  return label;
}

// A physical flight's point on a plot: its apogee; for a flight the time
// limit ended still in the air, the height there; none for a flight that
// could not be flown.
void physical_point(const physical::FlightSummary* s, double& value, PointStatus& status) {
  value = NAN;
  status = PointStatus::failed;
  if (s == nullptr) return;
  if (s->apogee_m) {
    value = *s->apogee_m;
    status = PointStatus::apogee;
  } else if (s->status == physical::FlightStatus::no_liftoff) {
    status = PointStatus::no_liftoff;
  } else if (s->status == physical::FlightStatus::time_limit) {
    value = s->end_height_m;
    status = PointStatus::coast_limit;
  }
}

// A physical flight for every point, one row each: in the table the varied
// values and some figures, in CSV and JSON the quantities, the physical
// inputs and the whole summary. The quantities and the physical model's
// options (wind, angle, delay, chute_diameter, ...) may be varied, two at
// most, the quantities outermost. With a motor's curve a varied thrust
// scales the curve.
void run_physical_sweep(const SweepOptions& options, const CommonOptions& common,
                        OutputFormat format) {
  SweepOptions quantity_options = options;
  quantity_options.vary.clear();
  std::vector<VariedOption> varied_options;
  for (const std::string& argument : options.vary) {
    if (std::optional<VariedOption> v = varied_option(argument)) {
      varied_options.push_back(std::move(*v));
    } else {
      quantity_options.vary.push_back(argument);
    }
  }
  if (options.vary.empty() || options.vary.size() > 2) {
    fail_usage("sweep varies one or two quantities or options: give --vary once or twice");
  }
  SweepSetup setup;
  if (quantity_options.vary.empty()) {
    setup.base = read_quantities(options.quantities, QuantitySource::command_line);
    check_picture_options(options.pictures, format == OutputFormat::table);
  } else {
    setup = sweep_setup(quantity_options, format);
  }
  const bool curve = options.quantities.motor && !constant_thrust_given(options.quantities);
  for (const VariedQuantity& v : setup.varied) {
    if (curve && v.quantity->name == QuantityName::burn) {
      fail_usage(
          "--vary burn: the physical model flies the motor's thrust curve; vary thrust to "
          "scale it, or give --burn and --thrust for a constant thrust");
    }
  }
  // The physical inputs of every combination of the options' values, each
  // read and checked before any flight, from the first point's quantities.
  const Quantities first = sweep_point(setup, 0);
  std::uint64_t option_points = 1;
  for (const VariedOption& v : varied_options) option_points *= v.texts.size();
  std::vector<PhysicalFlightInput> inputs;
  for (std::uint64_t k = 0; k < option_points; ++k) {
    PhysicalTexts texts = options.physical;
    std::uint64_t index = k;
    for (auto v = varied_options.rbegin(); v != varied_options.rend(); ++v) {
      texts[v->option->name] = v->texts[static_cast<std::size_t>(index % v->texts.size())];
      index /= v->texts.size();
    }
    inputs.push_back(physical_input(first, options.quantities.motor, !curve, texts, "--vary "));
  }
  const std::uint64_t total = sweep_size(setup) * option_points;
  WriterOptions writer_options;
  writer_options.units = common.units;
  writer_options.column_width = 12;
  const std::unique_ptr<RecordWriter> writer = make_writer(format, writer_options);
  const auto fields = [&](Record& record, const Quantities& q, std::uint64_t option_index,
                          const physical::FlightSummary* s, const std::string& warnings) {
    const PhysicalFlightInput& input = inputs[static_cast<std::size_t>(option_index)];
    if (format != OutputFormat::table) {
      add_quantity_fields(record, &q);
      add_physical_input_fields(record, input);
      if (s) {
        add_physical_summary_fields(record, *s, warnings);
      } else {
        add_no_physical_summary_fields(record, "invalid");
      }
      return;
    }
    for (const VariedQuantity& v : setup.varied) {
      record.entered(v.quantity->key, quantity_value(q, *v.quantity));
    }
    std::uint64_t index = option_index;
    std::vector<std::string_view> texts(varied_options.size());
    for (std::size_t i = varied_options.size(); i-- > 0;) {
      texts[i] =
          varied_options[i].texts[static_cast<std::size_t>(index % varied_options[i].texts.size())];
      index /= varied_options[i].texts.size();
    }
    for (std::size_t i = 0; i < varied_options.size(); ++i) {
      record.text(varied_options[i].option->column, texts[i]);
    }
    for (std::string_view figure : physical_table_figures) {
      record.real(figure, s ? physical_figure(*s, figure) : std::nullopt,
                  figure.ends_with("_m")     ? Measure::height
                  : figure.ends_with("_m_s") ? Measure::velocity
                                             : Measure::plain);
    }
    record.text("status", s ? physical::status_name(s->status) : "invalid");
  };
  StandardOutput& output = standard_output();
  std::string out;
  if (format == OutputFormat::table) {
    std::string varied;
    for (const VariedQuantity& v : setup.varied) {
      varied += (varied.empty() ? "" : " and ") + quantity_label(*v.quantity);
    }
    for (const VariedOption& v : varied_options) {
      varied += (varied.empty() ? "" : " and ") + std::string(v.option->column);
    }
    out = "Sweep of " + varied + " (physical model); " + fixed_quantities_text(setup) + "\n";
  }
  Record columns;
  fields(columns, first, 0, nullptr, "");
  writer->header(out, columns);
  output.write(out);
  struct Point {
    std::string text;
    double apogee_m = NAN;
    PointStatus status = PointStatus::failed;
  };
  const bool plotted = options.pictures.plot.has_value();
  std::vector<double> apogees;
  std::vector<PointStatus> statuses;
  if (plotted) {
    apogees.reserve(static_cast<std::size_t>(total));
    statuses.reserve(static_cast<std::size_t>(total));
  }
  JobRunOptions run;
  run.threads = common.threads();
  run_numbered_jobs<Point>(
      total,
      [&](std::span<std::uint64_t> indices, std::vector<Point>& points) {
        for (std::uint64_t index : indices) {
          const Quantities q = sweep_point(setup, index / option_points);
          const std::uint64_t option_index = index % option_points;
          const std::optional<physical::FlightSetup> flight =
              physical_setup_with(inputs[static_cast<std::size_t>(option_index)], first, q);
          std::optional<physical::FlightSummary> summary;
          if (flight) summary = physical::fly(*flight);
          const std::string warnings = summary ? physical::warning_names(summary->warnings) : "";
          Record record;
          fields(record, q, option_index, summary ? &*summary : nullptr, warnings);
          Point point;
          writer->format(point.text, record);
          physical_point(summary ? &*summary : nullptr, point.apogee_m, point.status);
          points.push_back(std::move(point));
        }
      },
      [&](Point& point) {
        writer->place(point.text);
        output.write(point.text);
        if (plotted) {
          apogees.push_back(point.apogee_m);
          statuses.push_back(point.status);
        }
      },
      run);
  out.clear();
  writer->footer(out);
  output.write(out);
  output.flush();

  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    // The axes in the order of the points: the quantities, then the options.
    std::vector<std::string> labels;
    std::vector<std::vector<double>> axes;
    for (const VariedQuantity& v : setup.varied) {
      labels.push_back(quantity_label(*v.quantity));
      std::vector<double>& x = axes.emplace_back();
      for (const StudyValue& value : v.values) x.push_back(to_float(value.value));
    }
    for (const VariedOption& v : varied_options) {
      labels.push_back(option_label(*v.option));
      std::vector<double>& x = axes.emplace_back();
      for (const std::string& text : v.texts) x.push_back(std::strtod(text.c_str(), nullptr));
    }
    std::string title = "Apogee by " + labels.front();
    if (labels.size() == 2) title += " and " + labels.back();
    title += "\nphysical model; " + fixed_quantities_text(setup);
    if (axes.size() == 1) {
      plot_sweep(file, labels.front(), axes.front(), apogees, title, size, statuses);
    } else {
      plot_sweep_map(file, labels.front(), labels.back(), axes.front(), axes.back(), apogees, title,
                     size, statuses);
    }
  });
}

void run_sweep(const SweepOptions& options, const CommonOptions& common) {
  const OutputFormat format = common.format_or(false);
  if (flight_model(options.physical) == FlightModel::physical) {
    run_physical_sweep(options, common, format);
    return;
  }
  const SweepSetup setup = sweep_setup(options, format);
  const QuantityInfo& first = *setup.varied.front().quantity;
  const std::uint64_t total = sweep_size(setup);
  const ArithmeticKind kind = common.arithmetic;
  SweepWriter writer(setup, format, common.units, kind);
  StandardOutput& output = standard_output();
  output.write(writer.header());
  std::vector<double> apogees;
  std::vector<PointStatus> statuses;
  if (options.pictures.plot) {
    apogees.reserve(static_cast<std::size_t>(total));
    statuses.reserve(static_cast<std::size_t>(total));
  }
  JobRunOptions run;
  run.threads = common.threads();
  run_numbered_jobs<SweepResult>(
      total,
      [&writer](std::span<std::uint64_t> indices, std::vector<SweepResult>& results) {
        writer.flights(indices, results);
      },
      [&](SweepResult& result) {
        writer.place(result);
        output.write(result.text);
        if (options.pictures.plot) {
          apogees.push_back(result.apogee_m);
          statuses.push_back(result.status);
        }
      },
      run);
  output.write(writer.footer());
  output.flush();

  write_plot(options.pictures, [&](const std::string& file, PlotSize size) {
    const auto values = [](const VariedQuantity& v) {
      std::vector<double> x;
      for (const StudyValue& value : v.values) x.push_back(to_float(value.value));
      return x;
    };
    const std::string title =
        "Apogee by " + quantity_label(first) +
        (setup.varied.size() == 2 ? " and " + quantity_label(*setup.varied.back().quantity) : "") +
        "\n" + fixed_quantities_text(setup);
    if (setup.varied.size() == 1) {
      plot_sweep(file, quantity_label(first), values(setup.varied.front()), apogees, title, size,
                 statuses);
    } else {
      plot_sweep_map(file, quantity_label(first), quantity_label(*setup.varied.back().quantity),
                     values(setup.varied.front()), values(setup.varied.back()), apogees, title,
                     size, statuses);
    }
  });
}

}  // namespace

void add_sweep_command(CLI::App& app, CommonOptions& common) {
  auto options = std::make_shared<SweepOptions>();
  CommandLine line(app, Command::sweep, common);
  line.quantities(options->quantities);
  line.texts("vary", options->vary)->required();
  line.picture_options(options->pictures);
  line.physical_options(options->physical);
  line.common_options();
  line.app().callback([options, &common] { run_sweep(*options, common); });
}

}  // namespace volo::vsim
